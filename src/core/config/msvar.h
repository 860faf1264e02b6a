// The mouse block of the settings record, filled from [MS] and the sensor sections.
#pragma once
#include "core/base/types.h"

struct ST_MS_VAR {
  WORD VID;
  WORD PID;
  char16_t USBString[30];
};
