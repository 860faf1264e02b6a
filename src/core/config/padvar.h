// The pad block of the settings record, filled from [PAD].
#pragma once
#include "core/base/types.h"

struct ST_PAD_VAR {
  WORD VID;
  WORD PID;
  char16_t USBString[30];
};
