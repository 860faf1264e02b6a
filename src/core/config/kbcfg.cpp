/*
 * Reads the keyboard part of cfg.ini: the [KB] options go into gVar.Kb, the [KBKEY] records into
 * g_defKEY, the [FN] layer into each record's fnKey, and the [GEST] entries into g_defGestKEY.
 * LoadKeyboardConfig reads options in an order where later defaults and bounds depend on earlier
 * values, then calls LoadKbKeys. ParseKeyLine splits key lines with a radix per field. SetFunction
 * and ConvertModifierKey turn a type and value into a function code, folding a modifier key into a
 * modifier bit. LoadGestKeys refuses a gesture a place when it would replace a key or an earlier
 * gesture.
 */
#include "core/config/kbcfg.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/strutil.h"
#include "core/app/cfgread.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbmatrix.h"
#include "platform/msgbox.h"

namespace {

// Section name shared by every [KB] read in this file.
const char* const S = "KB";

// The seven default colours given to every built-in LED effect.
constexpr COLORREF kKbLedColors[KB_LED_COLORS] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 255, 0),
                                                  RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255),
                                                  RGB(255, 255, 255)};

// Fields in the order SetKbLedEffectOption takes them.
struct KbLedPreset {
  DWORD code, speed, brightness, direction, colourful, swatches;
};

// Thirteen built-in effects fill LedOpt 0 .. 12 before any LedOptN entry overrides one of them.
constexpr KbLedPreset kKbLedPresets[13] = {
    {5, 1, 1, 0, 1, 1},  {7, 1, 0, 0, 0, 0},  {17, 1, 1, 0, 1, 1}, {12, 1, 1, 0, 1, 1}, {1, 0, 1, 0, 1, 1},
    {3, 1, 0, 0, 1, 1},  {2, 1, 0, 0, 0, 0},  {19, 1, 1, 0, 1, 1}, {15, 1, 1, 0, 1, 1}, {13, 1, 0, 0, 0, 0},
    {20, 1, 1, 0, 1, 1}, {16, 1, 1, 0, 0, 0}, {18, 1, 1, 0, 1, 1},
};

// Two bytes per effect: (7,35) five times, (0,35), (7,35), (0,35), (7,35)
// four times, (0,35), (7,35).
constexpr BYTE kLedParamDefault[28] = {7, 35, 7, 35, 7, 35, 7, 35, 7, 35, 0, 35, 7, 35,
                                       0, 35, 7, 35, 7, 35, 7, 35, 7, 35, 0, 35, 7, 35};

// Defaults for the five NeonSpeed bytes, put in place before the configured list is read.
constexpr BYTE kNeonSpeedDefault[5] = {50, 40, 30, 20, 15};

// Parses up to n comma-separated numbers, each in its own radix. A piece that
// is not a number shows "Data parse error!" and ends the line; the numbers
// not read stay 0. Returns how many were read.
int ParseKeyLine(std::u16string_view text, const int* radix, int n, uint32_t* out) {
  std::fill(out, out + n, 0u);
  int count = 0;
  size_t pos = 0;
  while (count < n) {
    while (pos < text.size() && text[pos] == u',') ++pos;
    if (pos >= text.size()) break;
    size_t end = text.find(u',', pos);
    if (end == std::u16string_view::npos) end = text.size();
    uint32_t v = 0;
    // Each piece is parsed on its own, in the radix for its position, so one line can mix decimal
    // and hexadecimal fields.
    if (ParseIntList(text.substr(pos, end - pos), u",", &v, 1, radix[count]) != 1) {
      SysMessageBox(nullptr, "Data parse error!", "Error", MB_OK | MB_ICONERROR);
      break;
    }
    out[count++] = v;
    pos = end;
  }
  return count;
}

// A modifier given as a key becomes the modifier bit with the key kept in
// byModVk; any other key is left alone.
template <class K>
void ConvertModifierKey(K& k) {
  BYTE bit = 0, modVk = 0;
  switch (k.byVk) {
    // Generic and left variants share a bit: 16 and 160 both give 0x02 with byModVk 16, while
    // right variants keep their own code, so 161 gives 0x20.
    case 16: case 160: bit = 0x02, modVk = 16; break;
    case 17: case 162: bit = 0x01, modVk = 17; break;
    case 18: case 164: bit = 0x04, modVk = 18; break;
    case 91: bit = 0x08, modVk = 91; break;
    case 92: bit = 0x80, modVk = 92; break;
    case 161: bit = 0x20, modVk = 161; break;
    case 163: bit = 0x10, modVk = 163; break;
    case 165: bit = 0x40, modVk = 165; break;
    default: return;
  }
  k.byVk = 0;
  // The modifier byte is replaced rather than ORed, so modifiers given with a key that is itself a
  // modifier are dropped.
  k.byModifiers = bit;
  k.byModVk = modVk;
}

// type, value, parameter of a [FN] or [GEST] entry into a key record.
template <class K>
void SetFunction(K& k, uint32_t type, uint32_t value, uint32_t param) {
  // For a key, only value's low byte is kept as byVk and dwParameter is left as it was; other
  // types put the type in the top byte and value's low byte below it.
  if (type == FUN_TYPE_KEY) {
    k.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
    k.byVk = static_cast<BYTE>(value);
    k.byModifiers = 0;
    ConvertModifierKey(k);
  } else {
    k.dwFuncCode = type << 24 | (value & 0xFF);
    k.dwParameter = param;
  }
}

bool IsPermutation012(const BYTE* b) {
  // Accepts the six orders of 0, 1 and 2: {2,1,0} passes, while {0,0,1} fails on its repeated 0.
  return b[0] <= 2 && b[1] <= 2 && b[2] <= 2 && b[0] != b[1] && b[1] != b[2] && b[0] != b[2];
}

void ReadUnRectKey(const std::string& f) {
  ST_KB_VAR& kb = gVar.Kb;
  int32_t v[50] = {};
  const int n = ReadIniIntList(S, "UnRectKey", f, v, 50, 10);
  // Nine numbers means the slot plus at least four points.
  if (n < 9) return;
  if (v[0] < 0 || v[0] >= KB_KEY_SLOTS) {
    g_pfnLog("LoadKeyboardConfig: UnRectKey %d is no key slot", v[0]);
    return;
  }
  kb.UnRectKey = v[0];
  int pts = 0;
  // Points are x, y pairs after the slot; an x of 0 ends them, as does the point limit.
  for (int i = 1; i + 1 < n && pts < KB_UNRECT_POINTS && v[i] != 0; i += 2) kb.UnRectPt[pts++] = {v[i], v[i + 1]};
  kb.UnRectPtNum = pts;
  // The outline must close on its first point: "5,10,20,30,20,30,40,10,20" gives slot 5 with four
  // points, the first and last both (10,20). An open outline is still kept after the box.
  if (pts > 0 && kb.UnRectPt[0] != kb.UnRectPt[pts - 1])
    SysMessageBox(nullptr, "EnterPt[0]!=EnterPt[Last] ", "Error", MB_OK | MB_ICONERROR);
}

void ReadLedOptions(const std::string& f) {
  // The presets go in first; a LedOptN entry below replaces all of one preset's fields.
  for (int i = 0; i < 13; ++i) {
    const KbLedPreset& p = kKbLedPresets[i];
    SetKbLedEffectOption(i, p.code, p.speed, p.brightness, p.direction, p.colourful, p.swatches, kKbLedColors);
  }
  for (int i = 0; i < KB_LED_OPT_COUNT; ++i) {
    const std::string key = StrFormat("LedOpt%d", i + 1);
    const std::u16string text = ReadIniString(S, key.c_str(), f, 260);
    if (text.empty()) continue;
    uint32_t v[27] = {};  // one spare so the last colour's blue reads 0
    // A present entry sets all six fields even when it has fewer numbers, and the missing ones
    // become 0.
    const int n = ParseIntList(text, u",", v, 26, 10);
    ST_KB_LED_OPT& e = gVar.Kb.LedOpt[i];
    e.code = v[0];
    e.speed = v[1];
    e.brightness = v[2];
    e.direction = v[3];
    e.colorful = v[4];
    e.swatches = v[5];
    // The colours begin with the sixth number, which is also the swatch switch.
    if (n > 5)
      for (int k = 0; k < KB_LED_COLORS; ++k) e.defColors[k] = RGB(v[5 + 3 * k], v[6 + 3 * k], v[7 + 3 * k]);
  }
}

void ReadGaoshou(const std::string& f) {
  ST_KB_VAR& kb = gVar.Kb;
  kb.clrGaoshou = ReadIniColor(S, "clrGaoshou", f, RGB(255, 255, 255));
  // GaoshouGroupNum is set and cut in LoadKeyboardConfig before this loop; the first missing
  // GaoshouKeyN ends the groups.
  for (int g = 0; g < kb.GaoshouGroupNum; ++g) {
    const std::string key = StrFormat("GaoshouKey%d", g + 1);
    if (ReadIniString(S, key.c_str(), f, 1024).empty()) break;
    // Each group is a list of hexadecimal bytes, at most KB_GAOSHOU_KEYS of them.
    ReadIniByteList(S, key.c_str(), f, kb.GaoshouKey[g], KB_GAOSHOU_KEYS, 16);
  }
}

}  // namespace

void SetKbLedEffectOption(int index, DWORD code, DWORD speed, DWORD brightness, DWORD direction, DWORD colourful,
                          DWORD swatches, const COLORREF* defaultColours) {
  // An index outside the option table is ignored, and the colours are copied only when given.
  if (index < 0 || index >= KB_LED_OPT_COUNT) return;
  ST_KB_LED_OPT& e = gVar.Kb.LedOpt[index];
  e.code = code;
  e.speed = speed;
  e.brightness = brightness;
  e.direction = direction;
  e.colorful = colourful;
  e.swatches = swatches;
  if (defaultColours) std::copy(defaultColours, defaultColours + KB_LED_COLORS, e.defColors);
}

int LoadKeyboardConfig() {
  ST_KB_VAR& kb = gVar.Kb;
  const std::string f = CfgIniPath();

  kb.VID = static_cast<WORD>(ReadIniInt(S, "VID", f, 0));
  kb.PID = static_cast<WORD>(ReadIniInt(S, "PID", f, 0));
  U16Copy(kb.USBString, ReadIniString(S, "USBString", f, 30));
  kb.LedMask = ReadIniInt(S, "LedMask", f, 0);
  kb.ShowGest = ReadIniInt(S, "ShowGest", f, 0);
  kb.ShowEffect = ReadIniInt(S, "ShowEffect", f, 65535);
  kb.ClrKeyOv = ReadIniColor(S, "ClrKeyOv", f, 0);
  kb.ClrKeyDn = ReadIniColor(S, "ClrKeyDn", f, 0);
  kb.ClrKeyHasFunc = ReadIniColor(S, "ClrKeyHasFunc", f, 0);
  kb.SpeedNum = ReadIniInt(S, "SpeedNum", f, 4);
  kb.BriNum = ReadIniInt(S, "BriNum", f, 4);
  kb.FrameKey = ReadIniInt(S, "FrameKey", f, 1);
  kb.RespireType = static_cast<BYTE>(ReadIniInt(S, "RespireType", f, 0));
  kb.PaomaType = static_cast<BYTE>(ReadIniInt(S, "PaomaType", f, 0));
  kb.MinLightEffectOFF = static_cast<BYTE>(ReadIniInt(S, "MinLightEffectOFF", f, 0));
  kb.KbLayout = static_cast<BYTE>(ReadIniInt(S, "KbLayout", f, 0));
  kb.KbDrawType = ReadIniInt(S, "KbDrawType", f, 0);
  ReadIniByteList(S, "ColorfulEffect", f, kb.ColorfulEffect, 4, 10);
  // The defaults are copied in before NeonSpeed is read over them.
  std::memcpy(kb.NeonSpeed, kNeonSpeedDefault, sizeof kb.NeonSpeed);
  ReadIniByteList(S, "NeonSpeed", f, kb.NeonSpeed, 5, 10);

  // Given as x, y, width, height; stored as left, top, right, bottom.
  RECT rc{};
  // An rcKB of "280,180,674,185" becomes {280,180,954,365}, the same as the default.
  if (ReadIniRect(&rc, S, "rcKB", f))
    kb.rcKB = {rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom};
  else
    kb.rcKB = {280, 180, 954, 365};

  // DefLed holds up to 20 hexadecimal values.
  ReadIniIntList(S, "DefLed", f, kb.DefLed, 20, 16);
  ReadUnRectKey(f);
  kb.LedModeSelectOffset = static_cast<BYTE>(ReadIniInt(S, "LedModeSelectOffset", f, 4));
  kb.EffectBase = static_cast<BYTE>(ReadIniInt(S, "EffectBase", f, 1));
  kb.EffectOffset = static_cast<BYTE>(ReadIniInt(S, "EffectOffset", f, 18));
  // This check and the ones below only warn; the value read is kept.
  if (kb.EffectOffset > 60) SysMessageBox(nullptr, "Invalid nEffectOffset", "Warning", MB_OK | MB_ICONWARNING);
  kb.EffectNum = static_cast<BYTE>(ReadIniInt(S, "EffectNum", f, 13));
  if (kb.EffectNum > 17) SysMessageBox(nullptr, "Invalid nEffectNum", "Warning", MB_OK | MB_ICONWARNING);

  // Byte positions of the colour components: only an arrangement of 0, 1, 2.
  BYTE rgb[3] = {2, 1, 0};
  // Read over the default order 2,1,0; an order that is not a permutation is replaced by that
  // default.
  ReadIniByteList(S, "RGBIndex", f, rgb, 3, 10);
  if (!IsPermutation012(rgb)) {
    SysMessageBox(nullptr, "R G B Index Error", "Warning", MB_OK | MB_ICONWARNING);
    rgb[0] = 2, rgb[1] = 1, rgb[2] = 0;
  }
  std::memcpy(kb.RGBIndex, rgb, 3);

  const int ledBytes = ReadIniByteList(S, "LEDParam", f, kb.LEDParam, 40, 16);
  // No LEDParam bytes selects the 28-byte default. A given list must hold two bytes for each of
  // EffectNum effects, so 13 effects need 26.
  if (ledBytes == 0) {
    std::memcpy(kb.LEDParam, kLedParamDefault, sizeof kLedParamDefault);
    kb.LEDParamNum = sizeof kLedParamDefault;
  } else {
    kb.LEDParamNum = ledBytes;
    if (ledBytes / 2 < kb.EffectNum) SysMessageBox(nullptr, "Invalid LEDParam", "Warning", MB_OK | MB_ICONWARNING);
  }
  kb.DefCfg = static_cast<BYTE>(ReadIniInt(S, "DefCfg", f, 0));
  kb.OurCfg = static_cast<BYTE>(ReadIniInt(S, "OurCfg", f, 0));
  kb.nColorIndex = static_cast<BYTE>(ReadIniInt(S, "ColorIndex", f, 0));
  if (kb.nColorIndex > 6) SysMessageBox(nullptr, "Invalid gVar.nColorIndex", "Warning", MB_OK | MB_ICONWARNING);
  kb.StartGp = static_cast<BYTE>(ReadIniInt(S, "StartGp", f, 32));
  kb.GaoshouAddr = static_cast<BYTE>(ReadIniInt(S, "GaoshouAddr", f, 172));
  const BYTE groups = static_cast<BYTE>(ReadIniInt(S, "GaoshouGroupNum", f, 5));
  kb.CustomGp[0] = 0;
  // CustomGp defaults to the first and last group; with GaoshouGroupNum 0 the last becomes 255
  // when the byte wraps.
  kb.CustomGp[1] = static_cast<BYTE>(groups - 1);
  ReadIniByteList(S, "CustomGp", f, kb.CustomGp, 2, 10);
  kb.GaoshouGroupNum = std::min<BYTE>(groups, KB_GAOSHOU_GROUPS);
  // The custom groups index the group table: keep them inside it.
  for (BYTE& g : kb.CustomGp) {
    // A custom group at or past the group count is pulled to the last group, or to 0 when there is
    // none, so 0 groups turns 255 into 0.
    if (g >= kb.GaoshouGroupNum) {
      g_pfnLog("LoadKeyboardConfig: custom group %u outside %u groups", g, kb.GaoshouGroupNum);
      g = kb.GaoshouGroupNum ? kb.GaoshouGroupNum - 1 : 0;
    }
  }
  ReadGaoshou(f);
  ReadLedOptions(f);

  // LoadKbKeys runs before MaxEftKeyIndex is read, since that default is the KeyNum it sets.
  const int result = LoadKbKeys(f);
  kb.MaxEftKeyIndex = ReadIniInt(S, "MaxEftKeyIndex", f, kb.KeyNum);
  return result;
}

int LoadKbKeys(const std::string& file) {
  ST_KB_VAR& kb = gVar.Kb;
  static const int radix[9] = {10, 10, 10, 10, 16, 16, 16, 10, 10};
  kb.KeyNum = 0;
  // K1, K2, ... are read until a line is missing or every slot is taken.
  for (int k = 1; kb.KeyNum < KB_KEY_SLOTS; ++k) {
    const std::u16string text = ReadIniString("KBKEY", StrFormat("K%d", k).c_str(), file, 260);
    if (text.empty()) break;
    uint32_t v[9];
    // Nine fields: the rectangle rcRow, the function type, value, modifiers or parameter, the
    // matrix index and the LED index; the middle three are hexadecimal.
    ParseKeyLine(text, radix, 9, v);
    KeyInfo& rec = g_defKEY[kb.KeyNum];
    rec = KeyInfo{};
    rec.rcRow = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
    if (v[4] == FUN_TYPE_KEY) {
      rec.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
      rec.byVk = static_cast<BYTE>(v[5]);
      rec.byModifiers = static_cast<BYTE>(v[6]);
      ConvertModifierKey(rec);
    } else {
      // Other types keep the type in the top byte and 24 bits of value below it; only the hardware
      // type takes the seventh field as its parameter.
      rec.dwFuncCode = v[4] << 24 | (v[5] & 0xFFFFFF);
      if (v[4] == FUN_TYPE_HARDWARE) rec.dwParameter = v[6];
    }
    rec.dwMatrixInx = static_cast<int32_t>(v[7]);
    rec.dwLedInx = static_cast<int32_t>(v[8]);
    rec.nFnInx = -1;
    // A matrix or LED index past the slots clears the record without counting it, so the next
    // valid line takes that slot.
    if (v[7] >= KB_KEY_SLOTS || v[8] >= KB_KEY_SLOTS) {
      SysMessageBox(nullptr, "Wrong matrix index value!", "Warning", MB_OK | MB_ICONWARNING);
      rec = KeyInfo{};  // the next line takes this record
      continue;
    }
    ++kb.KeyNum;
  }
  // Duplicate matrix indexes are only looked for at a nonzero debug level.
  if (g_nDebugLevel != 0) CheckKbMatrixIndexes();
  return 1;
}

int FindKeyWithMatrixIndex(int matrixIndex, int exceptIndex) {
  // A dwFuncCode of 0 marks an unused slot, which is never matched.
  for (int i = 0; i < KB_KEY_SLOTS; ++i)
    if (i != exceptIndex && g_defKEY[i].dwFuncCode != 0 && g_defKEY[i].dwMatrixInx == matrixIndex) return i;
  return -1;
}

int FindKeyReachedFromWord(int matrixIndex) { return Kb475KeyReachedFrom(matrixIndex, g_defKEY, KB_KEY_SLOTS); }

void CheckKbMatrixIndexes() {
  for (int i = 0; i < KB_KEY_SLOTS; ++i) {
    if (g_defKEY[i].dwFuncCode == 0) continue;
    const int j = FindKeyWithMatrixIndex(g_defKEY[i].dwMatrixInx, i);
    // Two keys that share an index each give a box.
    if (j >= 0)
      SysMessageBox(nullptr, StrFormat("Key%d and Key%d has the same matrix index", i, j), "Warning",
                    MB_OK | MB_ICONWARNING);
  }
}

int FindFreeMatrixIndex() {
  // Searches nFnInx, not dwMatrixInx, for the lowest value in 0 .. 63 that no key holds; -1 when
  // every value is held.
  for (int n = 0; n < 64; ++n) {
    bool used = false;
    for (const KeyInfo& k : g_defKEY)
      if (k.nFnInx == n) {
        used = true;
        break;
      }
    if (!used) return n;
  }
  return -1;
}

void LoadFnKeys() {
  const std::string f = CfgIniPath();
  static const int radix[4] = {16, 16, 16, 10};
  // A value nobody writes tells a missing key from an empty one.
  const std::u16string missing(1, u'\uFFFF');
  // Every Fn index is cleared first, so a key with no [FN] line keeps -1.
  for (KeyInfo& k : g_defKEY) k.nFnInx = -1;
  int read = 0;
  for (int k = 1; k <= KB_KEY_SLOTS; ++k) {
    // Once 64 lines are read, each later K number gives its own box and is skipped unread.
    if (read >= 64) {
      SysMessageBox(nullptr, "k>=64", "Warning", MB_OK | MB_ICONWARNING);
      continue;
    }
    const std::u16string text = ReadIniString("FN", StrFormat("K%d", k).c_str(), f, 260, missing);
    if (text == missing) continue;
    ++read;
    uint32_t v[4];
    const int n = ParseKeyLine(text, radix, 4, v);
    // An index given as the fourth field is capped at 47; without one, 255 asks the pass below for
    // a free index.
    uint32_t index = n >= 4 ? v[3] : 255;  // 255: take a free index below
    if (index != 255 && index > 47) index = 47;
    KeyInfo& rec = g_defKEY[k - 1];
    rec.nFnInx = static_cast<int32_t>(index);
    rec.fnKey = KeyInfoCore{};
    SetFunction(rec.fnKey, v[0], v[1], v[2]);
  }
  // This pass runs after every line is read, so the indexes given explicitly are already held, and
  // each key that asked with 255 gets the lowest index still free.
  for (int i = 0; i < KB_KEY_SLOTS; ++i) {
    if (g_defKEY[i].nFnInx != 255) continue;
    g_defKEY[i].nFnInx = FindFreeMatrixIndex();
    if (g_defKEY[i].nFnInx == -1) g_pfnLog("ERROR: Get wrong index for g_defKEY[%d]", i);
  }
}

void LoadGestKeys() {
  const std::string f = CfgIniPath();
  static const int radix[4] = {16, 16, 16, 10};
  // The gesture table is cleared, so a K number with no line keeps dwFuncCode 0.
  std::memset(g_defGestKEY, 0, sizeof g_defGestKEY);
  for (int k = 1; k <= GEST_KEY_COUNT; ++k) {
    const std::u16string text = ReadIniString("GEST", StrFormat("K%d", k).c_str(), f, 260);
    if (text.empty()) continue;
    uint32_t v[4];
    ParseKeyLine(text, radix, 4, v);
    KeyInfo& rec = g_defGestKEY[k - 1];
    SetFunction(rec, v[0], v[1], v[2]);
    rec.dwMatrixInx = static_cast<int32_t>(v[3]);
    // A matrix index past the slots keeps the gesture's function but gives it no place (-1).
    if (v[3] >= KB_KEY_SLOTS) {
      g_pfnLog("LoadGestKeys: K%d has the matrix index %u", k, v[3]);
      rec.dwMatrixInx = -1;  // no key of the matrix
      continue;
    }
    // The keyboard takes a gesture's code at its matrix word: on a key's word,
    // or on a word the keyboard ties to one, it would replace that key.
    const int slot = FindKeyReachedFromWord(rec.dwMatrixInx);
    // The check covers every slot of g_defKEY, so it depends on the records LoadKbKeys loaded.
    if (slot >= 0) {
      const std::string text = StrFormat("Gesture K%d at matrix index %d would replace the key at matrix index %d", k,
                                         rec.dwMatrixInx, g_defKEY[slot].dwMatrixInx);
      g_pfnLog("LoadGestKeys: %s; the gesture gets no place", text.c_str());
      SysMessageBox(nullptr, text, "Warning", MB_OK | MB_ICONWARNING);
      rec.dwMatrixInx = -1;
      continue;
    }
    // Nor may it take a word that plays as the word of a gesture before it:
    // the two would play as one.
    int earlier[GEST_KEY_COUNT];
    // A gesture with no function counts as -1, and an earlier gesture that was refused already
    // holds -1, so neither one blocks a later word.
    for (int j = 0; j < k - 1; ++j) earlier[j] = g_defGestKEY[j].dwFuncCode != 0 ? g_defGestKEY[j].dwMatrixInx : -1;
    if (const int j = Kb475WordReachedFrom(rec.dwMatrixInx, earlier, k - 1); j >= 0) {
      const std::string text = StrFormat("Gesture K%d at matrix index %d would replace gesture K%d at matrix index %d",
                                         k, rec.dwMatrixInx, j + 1, earlier[j]);
      g_pfnLog("LoadGestKeys: %s; the gesture gets no place", text.c_str());
      SysMessageBox(nullptr, text, "Warning", MB_OK | MB_ICONWARNING);
      rec.dwMatrixInx = -1;
    }
  }
}
