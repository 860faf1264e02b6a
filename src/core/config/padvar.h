// The pad block of the settings record, filled from [PAD].
#pragma once
#include "base/types.h"

struct ST_PAD_VAR {
  WORD VID;
  WORD PID;
  POINT ptPadDlg;
  int ShowEffect;
  int LedParam[20];
  POINT ptEft1;
  POINT ptEft2;
  int EftGridW;
  int LedMask;
};
