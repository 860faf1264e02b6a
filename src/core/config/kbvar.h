// The keyboard block of the settings record, filled from [KB] and [KBKEY].
// Held in memory only.
#pragma once
#include "base/types.h"

constexpr int KB_LED_OPT_COUNT = 18;
constexpr int KB_LED_COLORS = 7;
constexpr int KB_UNRECT_POINTS = 24;
constexpr int KB_GAOSHOU_GROUPS = 10;
constexpr int KB_GAOSHOU_KEYS = 150;

// Which controls the keyboard lighting panel shows for one effect.
struct ST_KB_LED_OPT {
  DWORD code;  // the effect's code
  DWORD speed;
  DWORD brightness;
  DWORD direction;
  DWORD colorful;
  DWORD swatches;
  COLORREF defColors[KB_LED_COLORS];
  DWORD reserved;
};
static_assert(sizeof(ST_KB_LED_OPT) == 56);

struct ST_KB_VAR {
  WORD VID;
  WORD PID;
  char16_t USBString[30];
  COLORREF ClrKeyOv;
  COLORREF ClrKeyDn;
  COLORREF ClrKeyHasFunc;
  int KeyNum;  // keys read from [KBKEY]
  RECT rcKB;   // the keyboard picture in the main window
  int ShowGest;
  int ShowEffect;
  int LedMask;
  int SpeedNum;
  int BriNum;
  // The one key that is not a rectangle: its key number and closed outline.
  int UnRectKey;
  int UnRectPtNum;
  POINT UnRectPt[KB_UNRECT_POINTS];
  int MaxEftKeyIndex;
  int FrameKey;
  BYTE RespireType;
  BYTE PaomaType;
  BYTE MinLightEffectOFF;
  BYTE NeonSpeed[5];
  BYTE ColorfulEffect[4];
  BYTE KbLayout;
  int KbDrawType;
  int DefLed[20];
  ST_KB_LED_OPT LedOpt[KB_LED_OPT_COUNT];
  BYTE DefCfg;
  BYTE OurCfg;
  BYTE nColorIndex;
  BYTE GaoshouKey[KB_GAOSHOU_GROUPS][KB_GAOSHOU_KEYS];
  COLORREF clrGaoshou;
  BYTE GaoshouGroupNum;
  BYTE CustomGp[2];  // first and last custom group
  BYTE GaoshouAddr;
  BYTE StartGp;
  BYTE LedModeSelectOffset;
  BYTE EffectOffset;
  BYTE EffectNum;
  BYTE EffectBase;
  BYTE RGBIndex[3];
  BYTE LEDParam[40];  // two bytes per effect
  int LEDParamNum;    // bytes held in LEDParam
};
