// The mouse family's apply: per mode the general data (report rate, DPI
// levels, lighting), the macro and recoil-macro blocks, the key matrix and
// the gun data, and the desktop mouse settings.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/config/dpirules.h"
#include "core/device/mouse/msreport.h"
#include "core/exchange/exchange.h"
#include "core/keys/gun.h"
#include "core/lighting/msledrules.h"
#include "core/store/mousesys.h"
#include "core/store/profile.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"

namespace {

constexpr int kMsFwType3 = 3;

BYTE Nibbles(DWORD high, DWORD low) { return static_cast<BYTE>((high & 0xF) << 4 | (low & 0xF)); }

// The configured order of the colour components in lighting triples; the
// natural order when the configuration holds no permutation of 0, 1, 2.
void ColourOrder(const ST_MS_VAR& cfg, int order[3]) {
  const BYTE* idx = cfg.RGBIndex;
  const bool valid = idx[0] <= 2 && idx[1] <= 2 && idx[2] <= 2 && idx[0] != idx[1] && idx[0] != idx[2] &&
                     idx[1] != idx[2];
  for (int i = 0; i < 3; ++i) order[i] = valid ? idx[i] : i;
}

// A lighting colour as a triple at `p`, components placed by RGBIndex.
void PutColour(const ST_MS_VAR& cfg, BYTE* p, COLORREF c) {
  int order[3];
  ColourOrder(cfg, order);
  p[order[0]] = static_cast<BYTE>(c);
  p[order[1]] = static_cast<BYTE>(c >> 8);
  p[order[2]] = static_cast<BYTE>(c >> 16);
}

// The colours of an entry whose mask bit is set, in order.
int ColoursInUse(const MS_LED_ENTRY& e, COLORREF out[MS_LED_ENTRY_COLORS], int among = MS_LED_ENTRY_COLORS) {
  int n = 0;
  for (int i = 0; i < among && i < MS_LED_ENTRY_COLORS; ++i)
    if (e.dwColorMask >> i & 1) out[n++] = e.clr[i];
  return n;
}

// Up to `slots` colours in use from `first`, the slots after them zero.
void PutColoursInUse(const ST_MS_VAR& cfg, BYTE* general, size_t first, const MS_LED_ENTRY& e, int slots,
                     int among = 8) {
  COLORREF c[MS_LED_ENTRY_COLORS];
  const int n = ColoursInUse(e, c, among);
  for (int i = 0; i < slots; ++i) {
    if (first + size_t(i) * 3 + 3 > MS_GENERAL_LEN) break;
    if (i < n) PutColour(cfg, general + first + i * 3, c[i]);
    else std::memset(general + first + i * 3, 0, 3);
  }
}

void SetHighNibble(BYTE& b, DWORD v) { b = static_cast<BYTE>((b & 0x0F) | (v & 0xF) << 4); }
void SetLowNibble(BYTE& b, DWORD v) { b = static_cast<BYTE>((b & 0xF0) | (v & 0xF)); }

// The selected effect's entry, or null when the selected effect is no entry.
const MS_LED_ENTRY* SelectedEntry(const MS_MODE_BLOCK& mode) {
  return mode.Led.dwEffect < MS_LED_EFFECTS ? &mode.Led.Entry[mode.Led.dwEffect] : nullptr;
}

// Standard and type-3 layouts share all but the positions of effects 7 to 10.
void FillLedCoded(BYTE* g, const MS_MODE_BLOCK& mode, bool type3, const ST_MS_VAR& cfg) {
  const MS_LED_ENTRY* e = SelectedEntry(mode);
  if (!e) {
    g_pfnLog("FillLed: selected effect %u is out of range", mode.Led.dwEffect);
    return;
  }
  const DWORD selected = mode.Led.dwEffect;
  const DWORD code = selected == 10 ? 0 : selected + 1;
  g[45] = static_cast<BYTE>(code);
  if (!type3) g[122] = code == 0 ? static_cast<BYTE>(cfg.LedOffVal) : 0;
  const BYTE l21 = Nibbles(e->nLevel2, e->nLevel1);
  switch (code) {
    case 1:
      g[46] = l21;
      g[47] = e->nStyle == 3 ? 1 : 0;
      break;
    case 2:
      SetHighNibble(g[48], e->nLevel2);
      PutColoursInUse(cfg, g, 49, *e, 1);
      break;
    case 3: {
      COLORREF c[MS_LED_ENTRY_COLORS];
      g[52] = l21;
      g[53] = static_cast<BYTE>(ColoursInUse(*e, c));
      PutColoursInUse(cfg, g, 54, *e, 7);
      break;
    }
    case 4: g[75] = l21; break;
    case 5: g[76] = l21; break;
    case 6:
      SetHighNibble(g[77], e->nLevel2);
      PutColoursInUse(cfg, g, 78, *e, 8);
      break;
    case 7:
      g[type3 ? 102 : 108] = l21;
      PutColoursInUse(cfg, g, type3 ? 103 : 109, *e, 2);
      break;
    case 8: g[type3 ? 109 : 115] = l21; break;
    case 9: g[type3 ? 110 : 116] = l21; break;
    case 10:
      SetLowNibble(g[type3 ? 111 : 117], e->nLevel1);
      if (type3 && cfg.ShowReaction == 2) {
        COLORREF c[MS_LED_ENTRY_COLORS];
        g[112] = static_cast<BYTE>(ColoursInUse(*e, c) + (e->nOption ? 0x80 : 0));
        PutColoursInUse(cfg, g, 113, *e, 8);
      }
      break;
    default:
      break;  // codes 11 to 14 and 0 have only byte 45
  }
}

// Hardware mode of the simple layouts; -1 for an effect they do not have.
int SimpleHardwareMode(DWORD selected) {
  switch (selected) {
    case 0: return 0;
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4: return 3;
    default: return -1;
  }
}

void FillLedSimpleOrFamily2(BYTE* g, const MS_MODE_BLOCK& mode, bool family2, const ST_MS_VAR& cfg) {
  const DWORD selected = mode.Led.dwEffect;
  const int hw = SimpleHardwareMode(selected);
  const MS_LED_ENTRY* e = SelectedEntry(mode);
  if (hw < 0 || !e) {
    g_pfnLog("FillLed: effect %u has no lighting mode here; lighting left as it is", selected);
    return;
  }
  SetHighNibble(g[45], static_cast<DWORD>(hw));
  if (hw == 0) {
    g[122] = 1;
    SetLowNibble(g[45], 0);
  } else {
    g[122] = 0;
    const DWORD w0 = e->dwPacked & 0xFF, w1 = (e->dwPacked >> 8) & 0xFF, w2 = (e->dwPacked >> 16) & 0xFF;
    if (!family2) {
      if (hw == 1) {
        g[46] = 2;
        g[48] = static_cast<BYTE>(e->nLevel2);
        SetLowNibble(g[45], 1);
      } else {
        g[46] = hw == 2 && selected == 3 ? 3 : 2;
        g[hw == 2 ? 52 : 76] = static_cast<BYTE>(e->nLevel1);
        SetLowNibble(g[45], w0);
        if (w0 == 2 || w0 == 3) g[77] = static_cast<BYTE>(w1);
        if (w0 == 3) g[78] = static_cast<BYTE>(w2);
      }
    } else {
      if (hw == 1) {
        g[46] = 1;
        g[48] = static_cast<BYTE>(e->nLevel2);
        PutColour(cfg, g + 49, e->clr[0]);
      } else if (hw == 2) {
        g[52] = static_cast<BYTE>(e->nLevel1);
        if (selected == 3) {
          g[46] = 3;
        } else {
          g[46] = 1;
          PutColour(cfg, g + 49, e->clr[0]);
        }
      } else {
        g[76] = static_cast<BYTE>(e->nLevel1);
      }
    }
  }
  if (family2 && cfg.ShowDpiColor == 0) SetLowNibble(g[45], 0);
}

// One light of the two-light layout, from its entry.
struct LightPlace {
  size_t effect;       // high nibble: effect + 1, 0 for effect 4
  size_t kind;         // 1 for effects 0 and 1, else 2
  size_t firstColour;  // written for effect 0
  size_t level2;
  size_t level1[3];
  size_t count;        // colours in use among the first seven
  size_t colours;
};

void FillLight(const ST_MS_VAR& cfg, BYTE* g, DWORD light, const MS_LED_ENTRY& e, const LightPlace& at) {
  SetHighNibble(g[at.effect], light == 4 ? 0 : light + 1);
  g[at.kind] = light <= 1 ? 1 : 2;
  if (light == 0) PutColour(cfg, g + at.firstColour, e.clr[0]);
  g[at.level2] = static_cast<BYTE>(e.nLevel2);
  for (size_t p : at.level1) g[p] = static_cast<BYTE>(e.nLevel1);
  COLORREF c[MS_LED_ENTRY_COLORS];
  g[at.count] = static_cast<BYTE>(ColoursInUse(e, c, 7));
  PutColoursInUse(cfg, g, at.colours, e, 7, 7);
}

}  // namespace

void FillLedStandard(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  FillLedCoded(general, mode, false, ctx.Ms());
}
void FillLedType3(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  FillLedCoded(general, mode, true, ctx.Ms());
}
void FillLedSimple(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  FillLedSimpleOrFamily2(general, mode, false, ctx.Ms());
}
void FillLedFamily2(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  FillLedSimpleOrFamily2(general, mode, true, ctx.Ms());
}

void FillLedTwoLight(BYTE* g, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  const DWORD light1 = mode.Led.dwEffect & 0xFF;
  const DWORD light2 = (mode.Led.dwEffect >> 16) & 0xFF;
  FillLight(ctx.Ms(), g, light1, mode.Led.Entry[0], {79, 80, 82, 81, {85, 108, 109}, 86, 87});
  FillLight(ctx.Ms(), g, light2, mode.Led.Entry[1], {45, 46, 49, 48, {52, 75, 76}, 53, 54});
}

void CDev7163::FillLed(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx) {
  // The mouse gets what the mode's lighting panel shows of the block.
  MS_MODE_BLOCK shown = mode;
  MsLedAsShown(&shown.Led, MsLedLookOf(ctx.msFw, ctx.Ms()));
  const DWORD fw = static_cast<DWORD>(ctx.msFw);
  if ((fw & 0xF) == kMsFwType3)
    FillLedType3(general, shown, ctx);
  else if ((fw >> 8) == 3)
    FillLedTwoLight(general, shown, ctx);
  else if (fw < 256)
    FillLedStandard(general, shown, ctx);
  else if ((fw >> 8) == 2)
    FillLedFamily2(general, shown, ctx);
  else
    FillLedSimple(general, shown, ctx);
}

void CDev7163::FillGeneral(BYTE* g, const MS_MODE_BLOCK& mode, int modeNumber, const APPLY_CONTEXT& ctx) {
  if (modeNumber < 1 || modeNumber > 3) return;
  g[0] = 0x64;
  if (ctx.reset) g[ctx.MsFwType() == kMsFwType3 ? 114 : 122] = 0;

  // The word the rate panel shows for what the mode stores.
  BYTE rate = 3;
  switch (SentRateWord(ctx.Ms(), ctx.sensor, ctx.msFw, modeNumber - 1, mode.dwRate)) {
    case MS_RATE_125: rate = 1; break;
    case MS_RATE_250: rate = 2; break;
    case MS_RATE_500: rate = 3; break;
    case MS_RATE_1000: rate = 4; break;
    default: rate = 3; break;
  }
  SetLowNibble(g[2], rate);

  const DWORD sensor = ctx.sensor;
  const bool separate = mode.bXYSeparate != 0;
  std::memset(g + 5, 0, 16);
  int enabled = 0;
  BYTE offMask = 0;
  size_t p = 5;
  for (int i = 0; i < MS_SENT_DPI_LEVELS; ++i) {
    const ST_DPI_LEVEL& level = mode.Dpi[i];
    g[p++] = DpiToHwCode(sensor, level.dwX);
    if (separate) g[p++] = DpiToHwCode(sensor, level.dwY);
    if (level.bOff) offMask = static_cast<BYTE>(offMask | 1 << i);
    else ++enabled;
  }
  g[4] = offMask;

  int current = ctx.dpiLevel[modeNumber - 1];
  if (current < 0) current = ctx.defaultLevel;
  int position = enabled;
  if (current >= 0 && current < MS_SENT_DPI_LEVELS && !mode.Dpi[current].bOff) {
    position = 0;
    for (int i = 0; i <= current; ++i)
      if (!mode.Dpi[i].bOff) ++position;
  }
  g[3] = Nibbles(static_cast<DWORD>(position), static_cast<DWORD>(enabled));
  g[2] = static_cast<BYTE>(separate ? g[2] | 0x80 : g[2] & 0x7F);

  for (int i = 0; i < MS_SENT_DPI_LEVELS; ++i) {
    const COLORREF c = mode.Dpi[i].clr;
    g[21 + i * 3] = static_cast<BYTE>(c);
    g[22 + i * 3] = static_cast<BYTE>(c >> 8);
    g[23 + i * 3] = static_cast<BYTE>(c >> 16);
  }
}

CDrv7163* CDev7163::Drv() const { return dynamic_cast<CDrv7163*>(m_pDrv); }

int CDev7163::Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  CDrv7163* drv = Drv();
  if (!drv || !profile || profile->dwId == 0) return 0;
  if (!drv->GetHandle() && !ctx.goWithNoDev) return 0;
  return Apply_M_STD_7163_1(profile, ctx);
}

namespace {

// One mouse apply in progress: what its steps share.
struct MsApply {
  CDev7163& dev;
  CDrv7163& drv;
  const APPLY_CONTEXT& ctx;
  // The context the encoders get: its message boxes belong to the window
  // that is still there.
  const APPLY_CONTEXT& enc;
  HWND wnd;
  UINT msg;
  bool goNoDev;
  int step;
  int position;
  // Keys of the modes written whose macro found no device buffer, and those
  // whose macro is missing.
  std::vector<LEFT_OUT_KEY> leftOut = {};
  std::vector<LEFT_OUT_KEY> missing = {};

  void Progress() {
    if (wnd) PostMessage(wnd, msg, static_cast<WPARAM>(position), 0);
    position += step;
  }
  // A failed command ends the apply unless the configuration says to go on.
  bool Failed(const char* what) const {
    g_pfnLog("%s, err=0x%x", what, errno);
    return !goNoDev;
  }
  bool Cancelled() const { return ctx.Cancelled(); }
};

// The mode's general data from the mouse into `general`; `have` tells
// whether it may be written back. 0 ends the apply.
int ReadModeGeneral(MsApply& a, int m, BYTE* general, size_t length, bool* have) {
  *have = true;
  if (!a.drv.GetProfile(m + 1, general, length)) {
    g_pfnLog("Get general data error, err=0x%x", errno);
    if (!a.goNoDev) return 0;
    // Without the mouse's own block nothing is written over a connected
    // mouse; without a mouse the apply goes on with a zeroed block.
    *have = a.drv.GetHandle() == nullptr;
    std::memset(general, 0, length);
  }
  g_pfnLog("General(Load):-------------");
  HexDump(general, MS_GENERAL_LEN, 16, nullptr);
  const DWORD sensor = GetSenosr(SensorNumberFromGeneral(general, length));
  if (sensor != a.ctx.sensor && !a.goNoDev) {
    TellWhenDone(SensorUnmatchText(sensor, a.ctx.sensor), "Error", MB_OK | MB_ICONWARNING, a.wnd);
    return 0;
  }
  return 1;
}

// The key set's macro and recoil-macro blocks, then its key matrix.
int SendKeyBlocks(MsApply& a, int m, const MS_HD_DATA& data) {
  for (int i = 0; i < data.macroCount; ++i) {
    if (a.Cancelled()) return 0;
    g_pfnLog("Macro_Data[%d]:", data.macroNumber[i]);
    HexDump(data.macro[i], 64, 16, nullptr);
    if (!a.drv.SetMacro(data.macroNumber[i], data.macro[i], MS_MACRO_SEND) && a.Failed("SetMacro")) return 0;
    SleepMs(22);
  }
  const int bulletBase = a.ctx.MsFwType() == 2 ? 10 : 0;
  for (int i = 0; i < data.bulletCount; ++i) {
    if (a.Cancelled()) return 0;
    const int number = bulletBase + data.bulletNumber[i];
    g_pfnLog("Macro_Data[%d](Bullet):", number);
    HexDump(data.bullet[i], 64, 16, nullptr);
    if (!a.drv.SetMacro(number, data.bullet[i], MS_MACRO_SEND) && a.Failed("SetMacro")) return 0;
    SleepMs(22);
  }
  if (a.Cancelled()) return 0;
  g_pfnLog("Matrix_Data:");
  HexDump(data.matrix, MS_MATRIX_LEN, 16, nullptr);
  if (!a.drv.SetMatrix(m + 1, data.matrix, MS_MATRIX_LEN) && a.Failed("SetMatrix")) return 0;
  SleepMs(22);
  return 1;
}

// The gun data: the gun keys' colours reach the mouse only in the game
// mode; the key-sniper bytes go in every mode. Only keys the key matrix
// sends (MsKeyPlace) count: a gun or sniper key the mouse does not have
// sends nothing.
int SendGunData(MsApply& a, int m, const MS_MODE_BLOCK& mode, const KeyInfo* keys, const MS_HD_DATA& data) {
  BYTE gun[MS_GUN_LEN] = {};
  bool sendGun = false;
  if (a.ctx.MsHasGun()) {
    BYTE slots[MS_GUN_LEN] = {};
    bool any = false;
    for (int j = 0; j < MS_KEY_COUNT; ++j) {
      const KeyInfo& k = keys[j];
      const bool gunKey = FuncType(k) == FUN_TYPE_SPECIAL && FuncValue(k) == FUN_GAME_GUN;
      if (!gunKey && FuncType(k) != FUN_TYPE_BULLET) continue;
      ST_GUN g{};
      KeyInfoToGun(nullptr, &k, &g, nullptr);
      // The slot is the running number the key matrix gave the key.
      const int index = MsKeyPlace(a.enc, j);
      const BYTE low = index >= 0 && index < MS_MATRIX_KEYS ? data.matrix[index * 4] : 0;
      const int slot = (low & 0xF0) == 0x60 ? (low & 0x0F) - 1 : -1;
      if (slot < 0 || slot >= static_cast<int>(MS_GUN_LEN / 3)) {
        g_pfnLog("SetGunData: key %d has no gun slot, skipped", j);
        continue;
      }
      slots[slot * 3] = static_cast<BYTE>(g.clrGun);
      slots[slot * 3 + 1] = static_cast<BYTE>(g.clrGun >> 8);
      slots[slot * 3 + 2] = static_cast<BYTE>(g.clrGun >> 16);
      any = true;
    }
    if (m == 1 && any) {
      std::memcpy(gun, slots, sizeof gun);
      sendGun = true;
    }
  }
  for (int j = 0; j < MS_KEY_COUNT; ++j) {
    const KeyInfo& k = keys[j];
    if (FuncType(k) == FUN_TYPE_SPECIAL && FuncValue(k) == FUN_KEY_SNIPE && MsKeyPlace(a.enc, j) >= 0) {
      gun[33] = static_cast<BYTE>(k.dwParameter);
      gun[34] = static_cast<BYTE>(k.dwParameter >> 8);
      gun[35] = static_cast<BYTE>(k.dwParameter >> 16);
      sendGun = true;
    }
  }
  if (!sendGun) return 1;
  if (a.Cancelled()) return 0;
  g_pfnLog("SetGunData------");
  HexDump(gun, sizeof gun, 16, nullptr);
  if (!a.drv.SetGunData(gun, sizeof gun, mode.dwGun) && a.Failed("SetGunData")) return 0;
  SleepMs(20);
  return 1;
}

// MS_APPLY_KEYS of one mode: the current key set's blocks and matrix, then
// the gun data.
int ApplyModeKeys(MsApply& a, int m, const MS_MODE_BLOCK& mode) {
  auto data = std::make_unique<MS_HD_DATA>();
  const int set = mode.nKeySet < MS_KEYSET_COUNT ? static_cast<int>(mode.nKeySet) : 0;
  const KeyInfo* keys = mode.Keys[set];
  a.dev.HdData(keys, data.get(), a.enc);
  for (int i = 0; i < data->leftOutCount; ++i) a.leftOut.push_back({m, set, data->leftOut[i]});
  for (int i = 0; i < data->missingCount; ++i) a.missing.push_back({m, set, data->missing[i]});
  if (!SendKeyBlocks(a, m, *data)) return 0;
  a.Progress();
  return SendGunData(a, m, mode, keys, *data);
}

// MS_APPLY_GENERAL of one mode, after the keys: the general data back to
// the mouse when it was read.
int SaveModeGeneral(MsApply& a, int m, BYTE* general, bool have) {
  if (ForcedRateWord(a.ctx.msFw, m, a.ctx.Ms().ShowUsbRateForPUBG[0]) == MS_RATE_250) SetLowNibble(general[2], 2);
  if (!have) {
    g_pfnLog("General data of mode %d not read: not written", m + 1);
    return 1;
  }
  if (a.Cancelled()) return 0;
  g_pfnLog("General(Save):-------------");
  HexDump(general, MS_GENERAL_LEN, 16, nullptr);
  if (!a.drv.SetProfile(m + 1, general, MS_GENERAL_LEN) && a.Failed("SetProfile")) return 0;
  SleepMs(20);
  return 1;
}

// Tells the user, in one message, which keys were sent without function:
// those whose macro or recoil macro found no buffer left on the mouse, and
// those whose macro or recoil macro is missing.
void TellLeftOut(const MsApply& a) {
  if (a.leftOut.empty() && a.missing.empty()) return;
  const MS_MACRO_CAPACITY cap = MsMacroCapacity(a.ctx.msFw);
  std::u16string text;
  if (!a.leftOut.empty())
    text = cap.Shared() ? LeftOutKeysMessage(a.leftOut, cap.together, u"tc_ms_apply_left_out_shared",
                                             "The mouse holds at most %1 macros and recoil macros together; these "
                                             "keys found no room and were sent without function: %2")
                        : LeftOutKeysMessage(a.leftOut, cap.macros, u"tc_ms_apply_left_out_apart",
                                             "The mouse holds at most %1 macros and %1 recoil macros; these keys "
                                             "found no room and were sent without function: %2");
  if (!a.missing.empty())
    text += (text.empty() ? u"" : u"\n") + MissingMacrosMessage(LeftOutKeysList(a.missing));
  TellWhenDone(ToUtf8(text), "Warning", MB_OK | MB_ICONWARNING, a.wnd);
}

}  // namespace

int CDev7163::Apply_M_STD_7163_1(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  CDrv7163* drv = Drv();
  const DWORD flags = ctx.flags;
  g_pfnLog("Apply_M_STD_7163_1");
  HWND wnd = ctx.wnd;
  if (!wnd || !msghub::IsWindow(wnd)) {
    g_pfnLog("hWnd=0");
    wnd = nullptr;
  }
  APPLY_CONTEXT enc = ctx;
  enc.wnd = wnd;

  // Buffer numbers last only as long as this apply, whichever way it ends.
  struct Cleanup {
    CMacroSet* macros;
    bool active = true;
    ~Cleanup() {
      if (active && macros) macros->ClearBufferIds();
    }
  } cleanup{ctx.macros};

  int first = static_cast<int>(profile->Ms.nMode);
  if (first < 0 || first > 2) first = 0;
  int last = first;
  if (ctx.reset) {
    first = 0;
    last = std::clamp(ctx.modeCount, 1, 3) - 1;
    g_pfnLog("Apply Reset...");
  }
  const int modes = last - first + 1;
  const int step = (90 / modes) / 3;
  MsApply a{*this, *drv, ctx, enc, wnd, ctx.msg, ctx.goWithNoDev, step, step, {}, {}};

  for (int m = first; m <= last; ++m) {
    if (a.Cancelled()) return 0;
    const MS_MODE_BLOCK& mode = profile->Ms.Mode[m];
    g_pfnLog("Writing Mode %x -----------", m + 1);
    if (flags & MS_APPLY_SYSTEM) {
      ApplyMouseSettings(&mode.SysSet);
      if (flags == MS_APPLY_SYSTEM) {
        cleanup.active = false;
        return 1;
      }
    }

    BYTE general[MS_DATA_PAYLOAD] = {};
    bool haveGeneral = true;
    if (!ReadModeGeneral(a, m, general, sizeof general, &haveGeneral)) return 0;
    a.Progress();

    if (flags & MS_APPLY_GENERAL) {
      FillGeneral(general, mode, m + 1, enc);
      FillLed(general, mode, enc);
    }
    if ((flags & MS_APPLY_KEYS) && !ApplyModeKeys(a, m, mode)) return 0;
    if ((flags & MS_APPLY_GENERAL) && !SaveModeGeneral(a, m, general, haveGeneral)) return 0;
    a.Progress();
  }

  TellLeftOut(a);
  if (ctx.Ms().ApplyMode && ctx.reset) {
    int mode = static_cast<int>(profile->Ms.nMode);
    if (mode < 0 || mode > 2) mode = 0;
    g_pfnLog("SetMode nCurMd=0x%x", mode);
    if (!drv->SetMode(mode, 0, 0) && a.Failed("SetMode")) return 0;
  }
  if (wnd) {
    PostMessage(wnd, ctx.msg, 100, 0);
    SleepMs(500);
  }
  return 1;
}
