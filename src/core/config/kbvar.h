// The keyboard block of the settings record, filled from [KB] and [KBKEY].
#pragma once
#include "core/base/types.h"

struct ST_KB_VAR {
  WORD VID;
  WORD PID;
  char16_t USBString[30];
};
