// The mouse block of the settings record, filled from [MS] and the sensor
// sections of cfg.ini. Held in memory only.
#pragma once
#include "base/types.h"
#include "core/keys/keyinfo.h"

constexpr int SENSOR_CFG_COUNT = 10;  // slots; [SENSOR_1] to [SENSOR_9] fill 0 to 8
constexpr int SENSOR_DPI_LEVELS = 10;
constexpr int MS_LED_OPT_COUNT = 15;
constexpr int MS_LED_COLORS = 8;
constexpr int PICK_COLOR_COUNT = 15;
constexpr int GUN_COUNT = 7;
constexpr int SCOPE_COUNT = 3;
constexpr int GUN_COLOR_COUNT = 10;
constexpr int EXKEY_COUNT = 6;

// One configured sensor ([SENSOR_n]); the fields bear the names of their keys.
struct ST_SENSOR_CFG {
  DWORD Sensor;  // sensor identifier; 0: empty slot
  DWORD DM;      // number of DPI levels, at most 10
  int32_t DEFLEVEL;  // default DPI level, -1 none
  DWORD DPI[SENSOR_DPI_LEVELS];
  COLORREF DC[SENSOR_DPI_LEVELS];
  DWORD DPIH;
  DWORD MDNUM;  // number of mouse modes, 1 to 3
  DWORD KM;     // number of mouse keys, 1 to 21
  KeyInfo Keys[MS_MODE_COUNT][MS_KEY_COUNT];
  DWORD KEYY, KEYH;
  DWORD MOUSEX, MOUSEY;
  DWORD DR, DR_2, DR_3;  // default report rate of modes 1-3, as hex digits (0x500 = 500 Hz)
  DWORD RATE1, RATE2, RATE3, RATE4;
  DWORD KeyMask;
  RECT Mark[MS_KEY_COUNT];
};

// Which controls the mouse lighting panel shows for one effect, and the
// effect's colours in a new profile.
struct ST_MS_LED_OPT {
  DWORD speed;
  DWORD brightness;
  DWORD direction;
  DWORD option;
  DWORD colors;  // number of colour swatches, 0 to 8
  COLORREF defColors[MS_LED_COLORS];
  DWORD reserved;
};
static_assert(sizeof(ST_MS_LED_OPT) == 56);

// One colour of the colour picker with the device's code for it.
struct ST_PICK_COLOR {
  COLORREF clr;
  DWORD code;
};

struct ST_MS_VAR {
  WORD VID;
  WORD PID;
  char16_t USBString[30];
  DWORD nCurSensor;  // the current sensor identifier
  ST_SENSOR_CFG SensorCfg[SENSOR_CFG_COUNT];

  BYTE SnipMenu[28];  // enable, count, level indexes of the DPI lock menu
  int AutoSw;
  int PopByte1;
  int ModeSWBySw;
  int HandOft;
  int KeyCodeHasIndex;
  int LedOffVal;
  int ApplyMode;
  int SyncModeAfterApply;
  BYTE RGBIndex[3];
  int DpiJump;
  int MsMoveSpeed;
  BYTE KeySwVk[3];
  BYTE KeySwVkMatrix[3];
  int KbIC;
  int Pop;
  int LedMask;
  int ShowEffect;
  int LedInd;
  int DpiRGB;
  int ShowDpiColor;
  int ShowDpiCheck;
  int ShowUsbRate;
  int ShowUsbRateForPUBG[4];
  int ShowPUBGMenu;
  int ShowLED[2];
  int nUnused1;
  int ShowXY;
  int RgbSW;
  int ShowOnlyModeString;
  int ShowKeySnip;
  int SpecialAdParam;  // parameter of the last sensor key with function 0xAD
  int nUnused2;
  ST_MS_LED_OPT LedOpt[MS_LED_OPT_COUNT];
  ST_PICK_COLOR PickColor[PICK_COLOR_COUNT];
  int ShowReaction;
  BYTE GunValue[GUN_COUNT * SCOPE_COUNT];  // default amplitude, gun * 3 + scope
  COLORREF GunColor[GUN_COLOR_COUNT];
  COLORREF clrChijiBkg;
  COLORREF clrDpiMark;
  int ShootSpeed;
  int ShootFudu;
  int ShowEx;
  int ExKey[EXKEY_COUNT];
  COLORREF clrEffectTail[7];
  int LedParam[20];
  int LedParam2[20];
  BYTE DpiSW[3];
  BYTE DpiSW2[3];
};
