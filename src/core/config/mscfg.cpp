/*
 * Reads the [MS] and [PAD] sections of cfg.ini into gVar.Ms and gVar.Pad, and puts built-in
 * defaults in place of missing or invalid values. LoadMouseConfig reads the plain switches first
 * and then builds the lighting effect table in two passes. LoadLedPresets fills firmware-dependent
 * presets through SetLedEffectOption, and LoadLedOverrides then replaces any entry given by an
 * LedOptN key, so the presets must come first. The colour picker, the gun tables and the sensor
 * sections follow. Bad values are reported in a message box or the log, then replaced or clamped,
 * and loading goes on.
 */
#include "core/config/mscfg.h"

#include <algorithm>
#include <cstring>

#include "base/strutil.h"
#include "core/app/cfgread.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "platform/msgbox.h"

namespace {

const char* const S = "MS";

constexpr COLORREF kTailDefault[7] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(255, 255, 255), RGB(0, 255, 0),
                                      RGB(128, 0, 255), RGB(250, 3, 106), RGB(250, 198, 3)};
// Default colours of the lighting presets of the single-byte type 2 and type 3 firmware.
constexpr COLORREF kLedColorsA[8] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(128, 0, 255),
                                     RGB(250, 198, 3), RGB(250, 3, 106), RGB(250, 0, 250), RGB(255, 255, 255)};
// ... and of every other firmware.
constexpr COLORREF kLedColorsB[8] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),     RGB(0, 255, 255),
                                     RGB(255, 255, 0), RGB(255, 0, 255), RGB(255, 255, 255), RGB(255, 128, 0)};
constexpr COLORREF kGunColorDefault[7] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 255, 0),    RGB(0, 255, 255),
                                          RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};
// Seven guns times three scopes, indexed gun * 3 + scope as in ST_MS_VAR::GunValue.
constexpr BYTE kGunValueDefault[21] = {13, 40, 10, 11, 45, 10, 11, 41, 10, 11, 0, 10, 12, 44, 10, 12, 0, 10, 8, 0, 8};

// One row of switches for SetLedEffectOption, passed in field order with colours as the swatch
// count.
struct LedPreset {
  DWORD speed, brightness, direction, option, colours;
};

// Entries 0 to 8 for single-byte type 2 and for type 3 firmware; LoadLedPresets may append a tenth
// entry, then adds the ending entry.
constexpr LedPreset kNineEffects[9] = {{1, 0, 1, 0, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 0, 7},
                                       {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 8},
                                       {0, 0, 0, 0, 2}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};

// Whether three bytes are the colour components 0, 1 and 2 in some order.
bool IsPermutation012(const BYTE* b) {
  // Refuses any value above 2 and any repeat: {2,0,1} passes, while {0,0,2} and {0,1,3} fail.
  return b[0] <= 2 && b[1] <= 2 && b[2] <= 2 && b[0] != b[1] && b[1] != b[2] && b[0] != b[2];
}

// Writes LedOpt 0 to n-1, all with the same default colour table; later entries keep what they
// held.
void SetPresets(const LedPreset* p, int n, const COLORREF* colours) {
  for (int i = 0; i < n; ++i)
    SetLedEffectOption(i, p[i].speed, p[i].brightness, p[i].direction, p[i].option, p[i].colours, colours);
}

void LoadLedPresets() {
  ST_MS_VAR& ms = gVar.Ms;
  LedPreset table[MS_LED_OPT_COUNT]{};
  int n = 0;
  const COLORREF* colours = kLedColorsB;
  // Type 2 qualifies only with single-byte firmware, type 3 either way.
  if ((MsFwTypeIs2() && MsFwIsSingleByte()) || MsFwTypeIs3()) {
    std::copy(std::begin(kNineEffects), std::end(kNineEffects), table);
    n = 9;
    // Type 2 gets a tenth entry only when ShowReaction is non-zero; type 3 always gets one, with
    // its option switch and seven swatches on only for ShowReaction 2.
    if (MsFwTypeIs2() && MsFwIsSingleByte()) {
      if (ms.ShowReaction != 0) table[n++] = {1, 0, 0, 0, 0};
    } else {
      table[n++] = ms.ShowReaction == 2 ? LedPreset{1, 0, 0, 1, 7} : LedPreset{1, 0, 0, 0, 0};
    }
    colours = kLedColorsA;
  } else if (MsFwFamilyIs3()) {
    const LedPreset f3[] = {{0, 1, 0, 1, 1}, {1, 0, 0, 0, 7}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};
    std::copy(std::begin(f3), std::end(f3), table);
    n = 4;
  } else {
    const LedPreset other[] = {{0, 1, 0, 0, 1}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}};
    std::copy(std::begin(other), std::end(other), table);
    n = 3;
  }
  // With the other-firmware branch this lands at index 3, after entries 0 to 2.
  table[n++] = {0, 0, 0, 0, 0};  // the ending entry
  SetPresets(table, n, colours);
}

// LedOpt1 to LedOpt15: switches, and with more than five numbers the colours.
void LoadLedOverrides(const std::string& f) {
  for (int i = 0; i < MS_LED_OPT_COUNT; ++i) {
    const std::string key = StrFormat("LedOpt%d", i + 1);
    const std::u16string text = ReadIniString(S, key.c_str(), f, 260);
    if (text.empty()) continue;
    // Room for five switches plus eight RGB triples (5 + 24 = 29); numbers not given stay 0.
    uint32_t v[29] = {};
    const int n = ParseIntList(text, u",", v, 29, 10);
    // An override replaces all five switches, so a short list sets the ones it leaves out to 0.
    ST_MS_LED_OPT& e = gVar.Ms.LedOpt[i];
    e.speed = v[0];
    e.brightness = v[1];
    e.direction = v[2];
    e.option = v[3];
    e.colors = v[4];
    // Clamped to the eight colours an entry can hold.
    if (e.colors > MS_LED_COLORS) {
      g_pfnLog("LoadMouseConfig: %s asks for %u colours, %d shown", key.c_str(), e.colors, MS_LED_COLORS);
      e.colors = MS_LED_COLORS;
    }
    // Any list longer than five numbers rewrites all eight colours; with six numbers, colour 0
    // becomes RGB(v[5], 0, 0) and colours 1 to 7 become black.
    if (n > 5)
      for (int k = 0; k < MS_LED_COLORS; ++k) e.defColors[k] = RGB(v[5 + 3 * k], v[6 + 3 * k], v[7 + 3 * k]);
  }
}

void ReadGunTables(const std::string& f) {
  ST_MS_VAR& ms = gVar.Ms;
  // When no colours are read, the seven built-in colours fill slots 0 to 6 and slots 7 to 9 are
  // left as they were.
  if (ReadIniColorList(S, "GunColor", f, ms.GunColor, GUN_COLOR_COUNT) == 0)
    std::copy(std::begin(kGunColorDefault), std::end(kGunColorDefault), ms.GunColor);
  const std::u16string text = ReadIniString(S, "GunValue", f, 260);
  if (text.empty()) {
    std::memcpy(ms.GunValue, kGunValueDefault, sizeof ms.GunValue);
    return;
  }
  // A count other than 21 is reported, and the parsed bytes are kept without falling back to the
  // defaults.
  if (ParseByteList(text, u",", ms.GunValue, 21, 10) != 21)
    SysMessageBox(nullptr, "GunValue number!=21", "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

void SetLedEffectOption(int index, DWORD speed, DWORD brightness, DWORD direction, DWORD option, DWORD colours,
                        const COLORREF* defaultColours) {
  // An index outside 0 to 14 is ignored without a message.
  if (index < 0 || index >= MS_LED_OPT_COUNT) return;
  ST_MS_LED_OPT& e = gVar.Ms.LedOpt[index];
  e.speed = speed;
  e.brightness = brightness;
  e.direction = direction;
  e.option = option;
  e.colors = colours;
  // Copies exactly MS_LED_COLORS entries, so a table given here must hold at least eight colours.
  if (defaultColours) std::copy(defaultColours, defaultColours + MS_LED_COLORS, e.defColors);
}

void LoadPickColors(const std::string& file) {
  ST_PICK_COLOR* pc = gVar.Ms.PickColor;
  // Cleared first, so slots past the last colour read stay zero.
  std::memset(gVar.Ms.PickColor, 0, sizeof gVar.Ms.PickColor);
  BYTE v[128] = {};
  // A flat list of R, G, B and code, four bytes per colour.
  const int n = ReadIniByteList(S, "PickColor", file, v, 128, 10);
  if (n == 0) {
    const COLORREF defaults[7] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),    RGB(0, 255, 255),
                                  RGB(255, 255, 0), RGB(255, 0, 255), RGB(255, 255, 255)};
    // Without a list, seven default colours get the codes 1 to 7.
    for (int i = 0; i < 7; ++i) pc[i] = {defaults[i], DWORD(i + 1)};
    return;
  }
  // Stops at 15 entries, at an incomplete group of four, or at the first black colour; with n = 10
  // this gives two entries and ignores the last two bytes.
  for (int i = 0; i < PICK_COLOR_COUNT && 4 * i + 3 < n; ++i) {
    const COLORREF c = RGB(v[4 * i], v[4 * i + 1], v[4 * i + 2]);
    if (c == 0) break;
    pc[i] = {c, v[4 * i + 3]};
  }
}

int LoadMouseConfig() {
  ST_MS_VAR& ms = gVar.Ms;
  const std::string f = CfgIniPath();

  ms.VID = static_cast<WORD>(ReadIniInt(S, "VID", f, 9610));
  ms.PID = static_cast<WORD>(ReadIniInt(S, "PID", f, 0));
  // A PID of 0, missing or written so, picks a default that depends on the firmware type.
  if (ms.PID == 0) ms.PID = MsFwTypeIs1() ? 0x1007 : 0x28;
  U16Copy(ms.USBString, ReadIniString(S, "USBString", f, 30));
  // Only the low 16 bits are kept.
  ms.Pop = ReadIniInt(S, "Pop", f, 0) & 0xFFFF;
  ms.LedMask = ReadIniInt(S, "LedMask", f, 0);
  ms.ShowEffect = ReadIniInt(S, "ShowEffect", f, 0);
  ms.LedInd = ReadIniInt(S, "LedInd", f, 1);
  ms.DpiRGB = ReadIniInt(S, "DpiRGB", f, 1);
  ms.ShowDpiColor = ReadIniInt(S, "ShowDpiColor", f, 1);
  ms.ShowDpiCheck = ReadIniInt(S, "ShowDpiCheck", f, 1);
  ms.ShowUsbRate = ReadIniInt(S, "ShowUsbRate", f, 1);
  ms.ShowXY = ReadIniInt(S, "ShowXY", f, 1);
  ms.LedOffVal = ReadIniInt(S, "LedOffVal", f, 3);
  ms.RgbSW = ReadIniInt(S, "RgbSW", f, 0);
  ms.ShowReaction = ReadIniInt(S, "ShowReaction", f, 0);
  ms.ShowPUBGMenu = ReadIniInt(S, "ShowPUBGMenu", f, 1);
  const int showLed = ReadIniInt(S, "ShowLED", f, 255);
  // Packs two bytes: the low one goes to ShowLED[0] and the next one to ShowLED[1], so 0x0201
  // gives 1 and 2; the value 255 gives 1 and 0 instead.
  ms.ShowLED[0] = showLed == 255 ? 1 : showLed & 0xFF;
  ms.ShowLED[1] = showLed == 255 ? 0 : (showLed >> 8) & 0xFF;
  ms.AutoSw = ReadIniInt(S, "AutoSw", f, 0);
  ms.PopByte1 = ReadIniInt(S, "PopByte1", f, 0);
  ms.ModeSWBySw = ReadIniInt(S, "ModeSWBySw", f, 0);
  ms.ShowOnlyModeString = ReadIniInt(S, "ShowOnlyModeString", f, 0);
  ms.HandOft = ReadIniInt(S, "HandOft", f, 51);
  ms.KeyCodeHasIndex = ReadIniInt(S, "KeyCodeHasIndex", f, 1);
  ms.ApplyMode = ReadIniInt(S, "ApplyMode", f, 1);
  ms.SyncModeAfterApply = ReadIniInt(S, "SyncModeAfterApply", f, 0);
  ms.DpiJump = ReadIniInt(S, "DpiJump", f, 0);
  ms.ShowKeySnip = ReadIniInt(S, "ShowKeySnip", f, 0);
  ms.MsMoveSpeed = ReadIniInt(S, "MsMoveSpeed", f, 0);

  // The order of the colour components in the device's reports; the values
  // are byte positions, so only an arrangement of 0, 1 and 2 is taken.
  BYTE rgb[3] = {};
  // Fewer than three values fall back to 0, 1, 2 without a message; a full but invalid set warns
  // first.
  if (ReadIniByteList(S, "RGBIndex", f, rgb, 3, 16) < 3) {
    rgb[0] = 0, rgb[1] = 1, rgb[2] = 2;
  } else if (!IsPermutation012(rgb)) {
    SysMessageBox(nullptr, "Wrong RGBIndex value", "Warning", MB_OK | MB_ICONWARNING);
    rgb[0] = 0, rgb[1] = 1, rgb[2] = 2;
  }
  std::memcpy(ms.RGBIndex, rgb, 3);

  ms.ShootSpeed = ReadIniInt(S, "ShootSpeed", f, 1);
  ms.ShootFudu = ReadIniInt(S, "ShootFudu", f, 1);
  // Tail colours are read only when ShowEffect is set, and are otherwise left untouched.
  if (ms.ShowEffect != 0 && ReadIniColorList(S, "clrEffectTail", f, ms.clrEffectTail, 7) == 0)
    std::copy(std::begin(kTailDefault), std::end(kTailDefault), ms.clrEffectTail);

  ReadIniByteList(S, "KeySwVk", f, ms.KeySwVk, 3, 16);
  ReadIniByteList(S, "KeySwVkMatrix", f, ms.KeySwVkMatrix, 3, 10);
  ms.KbIC = ReadIniInt(S, "KbIC", f, 1141);
  if (ms.KeySwVk[0] != 0) {  // a key-switch keyboard exists
    gVar.Kb.VID = static_cast<WORD>(ReadIniInt("KB", "VID", f, 0));
    gVar.Kb.PID = static_cast<WORD>(ReadIniInt("KB", "PID", f, 0));
    // A missing keyboard PID is only reported, and loading goes on with PID 0.
    if (gVar.Kb.PID == 0) SysMessageBox(nullptr, "KB PID is Null", "Error", MB_OK | MB_ICONERROR);
  }
  ms.clrChijiBkg = ReadIniColor(S, "clrChijiBkg", f, RGB(4, 106, 157));
  ms.clrDpiMark = ReadIniColor(S, "clrDpiMark", f, RGB(255, 0, 0));
  ms.ShowEx = ReadIniInt(S, "ShowEx", f, 65793);
  for (int i = 0; i < EXKEY_COUNT; ++i) ms.ExKey[i] = ReadIniInt(S, StrFormat("ExKey%d", i + 1).c_str(), f, 0);

  LoadLedPresets();
  LoadLedOverrides(f);

  ReadIniIntList(S, "LedParam", f, ms.LedParam, 20, 16);
  // LedParam2, and DpiSW2 below, copy their first list when they are absent.
  if (ReadIniIntList(S, "LedParam2", f, ms.LedParam2, 20, 16) == 0)
    std::memcpy(ms.LedParam2, ms.LedParam, sizeof ms.LedParam2);
  // Single-byte firmware skips both DPI switch lists.
  if (!MsFwIsSingleByte()) {
    ReadIniByteList(S, "DpiSW", f, ms.DpiSW, 3, 16);
    if (ReadIniByteList(S, "DpiSW2", f, ms.DpiSW2, 3, 16) == 0) std::memcpy(ms.DpiSW2, ms.DpiSW, 3);
  }
  // SnipMenu[1] holds the entry count, and it is clamped only when at least two bytes were read.
  if (ReadIniByteList(S, "SnipMenu", f, ms.SnipMenu, 28, 10) >= 2 && ms.SnipMenu[1] > 15) {
    SysMessageBox(nullptr, "Dpi lock menus > 15", "Error", MB_OK | MB_ICONERROR);
    ms.SnipMenu[1] = 15;  // the menu has room for 15 entries
  }
  LoadPickColors(f);
  if (MsFwHasGun()) ReadGunTables(f);
  ReadIniIntList(S, "ShowUsbRateForPUBG", f, ms.ShowUsbRateForPUBG, 4, 16);

  // The identifier is read before the sensor sections are loaded, but is set as current only after
  // them.
  const DWORD sensor = static_cast<DWORD>(ReadIniInt(S, "Sensor", f, 12368));
  LoadSensorConfigs(f);
  set_cur_sensor(sensor);
  return 1;
}

int LoadPadConfig() {
  ST_PAD_VAR& pad = gVar.Pad;
  const std::string f = CfgIniPath();
  const char* P = "PAD";
  pad.VID = static_cast<WORD>(ReadIniInt(P, "VID", f, 0));
  pad.PID = static_cast<WORD>(ReadIniInt(P, "PID", f, 0));
  pad.ShowEffect = ReadIniInt(P, "ShowEffect", f, 0);
  pad.LedMask = ReadIniInt(P, "LedMask", f, 0);
  ReadIniPoint(&pad.ptPadDlg, 360, 100, P, "ptPadDlg", f);
  ReadIniIntList(P, "LedParam", f, pad.LedParam, 20, 16);
  ReadIniPoint(&pad.ptEft1, 23, 47, P, "ptEft1", f);
  ReadIniPoint(&pad.ptEft2, 484, 372, P, "ptEft2", f);
  pad.EftGridW = ReadIniInt(P, "EftGridW", f, 16);
  // Always returns 1, as LoadMouseConfig does.
  return 1;
}
