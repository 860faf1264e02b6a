// The 475 keyboard family: transport, key and macro encodings, the keyboard
// block's defaults, lighting and the apply.
#include "core/device/kb475/dev475.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/app/warnbox.h"
#include "core/device/macroset.h"
#include "core/exchange/exchange.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/lighting/kbledrules.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"

namespace {

// The data and command collections share this page and usage; they are told apart only by the
// length of their feature report.
constexpr WORD kVendorPage = 0xFF00;
constexpr WORD kUsage = 1;
// Feature report lengths of the two collections, identifier included.
constexpr int kDataFeatureLength = int(KB475_DATA_PAYLOAD) + 1;

// Accepts the collection whose feature report is the data payload plus the identifier byte; the
// other capabilities are ignored.
int IsDataCollection(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  return feature == kDataFeatureLength;
}

// Keyboards of the family declare the command collection with a feature
// report of the identifier and 6 command bytes, or of the identifier and 5.
// Either is taken; commands then go out at the declared length, which drops
// only their last byte, always 0.
template <size_t CommandBytes>
int IsCmdCollection(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  return feature == int(CommandBytes) + 1;
}
// An acceptance test paired with the number of command bytes to send once that collection is
// opened.
struct CmdCollection {
  HidCapsCallback accept;
  size_t commandBytes;
};
// Tried in this order, so a keyboard declaring both lengths is driven with the full six bytes; the
// five-byte form is used only when no six-byte collection is found.
constexpr CmdCollection kCmdCollections[] = {{IsCmdCollection<KB475_CMD_LEN>, KB475_CMD_LEN},
                                             {IsCmdCollection<KB475_CMD_LEN - 1>, KB475_CMD_LEN - 1}};

// Bank identifiers indexed by bank number; SendKeys sends bank b under kMacroBankIds[b].
constexpr BYTE kMacroBankIds[KB_MACRO_BANKS] = {0xCC, 0xD0, 0xD4, 0xD8};
// A long macro delay carries its whole hundreds of milliseconds in 16 bits.
constexpr DWORD kMaxDelayHundreds = 0xFFFF;

// The three LED indexes that light one key.
constexpr int kSharedLeds[3] = {35, 57, 100};

// Words 75 and 80 (and 79 in the apply) are one key in several positions.
constexpr int kWordA = KB_ONE_KEY_WORDS[1], kWordB = KB_ONE_KEY_WORDS[2], kWordC = KB_ONE_KEY_WORDS[0];

// Bounds a value to lo..hi; for example ClampInt(5000, 0, 1024) gives 1024 and ClampInt(-3, 0,
// 1024) gives 0.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The matrix word of a switch key while the switch keys are on.
DWORD SwitchKeyWord(BYTE code) { return KB_WORD_CONSUMER | (KB_SWITCH_CODE_BASE + code); }

// Logs eight words per line and flushes the partial last line, so ten words give one line of eight
// and one of two.
void DumpWords(const DWORD* words, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    line += StrFormat("%08x ", words[i]);
    if ((i + 1) % 8 == 0 || i + 1 == count) {
      g_pfnLog("%s", line.c_str());
      line.clear();
    }
  }
}

// HID usage of the key a rapid-fire function repeats.
BYTE FireKeyUsage(DWORD key) {
  // Virtual-key codes with their own case get a fixed usage, values 240 to 246 pass through
  // unchanged, and every other code goes through VkToHidUsage.
  switch (key) {
    case 91: return 0xE3;
    case 92: return 0xE7;
    case 160: return 0xE1;
    case 161: return 0xE5;
    case 162: return 0xE0;
    case 163: return 0xE4;
    case 164: return 0xE2;
    case 165: return 0xE6;
    default:
      if (key >= 240 && key <= 246) return BYTE(key);
      return VkToHidUsage(key);
  }
}

// Component positions of the colour table; a configuration that is not an
// arrangement of 0, 1 and 2 falls back to the default order.
void RgbPositions(const ST_KB_VAR& cfg, int pos[3]) {
  // Each entry must be 0, 1 or 2 and unique. For {2, 0, 1} the order is kept; for {0, 0, 1} the
  // repeat fails the check and the positions become {2, 1, 0}.
  const BYTE* idx = cfg.RGBIndex;
  bool seen[3] = {};
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    if (idx[k] > 2 || seen[idx[k]]) ok = false;
    else seen[idx[k]] = true;
  }
  for (int k = 0; k < 3; ++k) pos[k] = ok ? idx[k] : 2 - k;
}

// Number of effect entries the configuration steers, cut to the block's entries.
int EffectCount(const ST_KB_VAR& cfg) { return KbSentEntries(cfg); }

}  // namespace

// ---------------------------------------------------------------------------
// Transport

CDrv475::~CDrv475() { ClearHandle(); }

// Each slot is read and emptied in one atomic step, so two callers of ClearHandle (the destructor
// and FindDev) never get the same handle to close.
void CDrv475::ClearHandle() {
  g_pfnLog("CDrv475::ClearHandle");
  for (std::atomic<HidHandle>* slot : {&m_hDevice, &m_hCmd}) {
    HidHandle h = slot->exchange(nullptr);
    CloseCollection(h);
  }
}

// Only the data collection is checked, so a keyboard lacking the command collection still probes
// as present while FindDev would return 0 for it.
int CDrv475::ProbeDev() {
  const std::u16string filter = FromUtf8(IdFilter8(true));
  return CollectionExists(kVendorPage, kUsage, filter.c_str(), IsDataCollection) ? 1 : 0;
}

// Closes any handles from an earlier call first, so repeated searches do not leave collections
// open.
int CDrv475::FindDev() {
  ClearHandle();
  const std::string filter8 = IdFilter8(true);
  const std::u16string filter = FromUtf8(filter8);
  g_pfnLog("FindDev: looking for %s", filter8.c_str());
  // The data collection is opened with the configured debug level; the command collections are
  // opened with logging off.
  m_hDevice = OpenCollection(kVendorPage, kUsage, filter.c_str(), IsDataCollection, m_config.debugLevel, 0);
  for (const CmdCollection& c : kCmdCollections) {
    m_hCmd = OpenCollection(kVendorPage, kUsage, filter.c_str(), c.accept, 0, 0);
    // The first command form that opens decides how many command bytes ReadBlock sends from then
    // on.
    if (m_hCmd.load()) {
      m_nCmdBytes = c.commandBytes;
      break;
    }
  }
  g_pfnLog("m_hDevice=0x%zx, m_hCmd=0x%zx", reinterpret_cast<size_t>(m_hDevice.load()),
           reinterpret_cast<size_t>(m_hCmd.load()));
  // Both collections are needed for a read; if either did not open, the one that did is closed
  // again and the search reports not found.
  if (!m_hDevice.load() || !m_hCmd.load()) {
    ClearHandle();
    return 0;
  }
  return 1;
}

int CDrv475::SendData(const BYTE* payload, size_t length) {
  return SendReport(m_hDevice.load(), KB475_DATA_REPORT_ID, payload, length);
}

int CDrv475::SendBlock(const BYTE* header, const BYTE* data, size_t length) {
  // Data longer than the payload's data area is refused. The report always goes out at the full
  // payload size: header, then data, then zeros up to the end.
  if (!data || length > KB475_DATA_MAX) return 0;
  BYTE payload[KB475_DATA_PAYLOAD] = {};
  std::memcpy(payload, header, KB475_DATA_HEADER);
  std::memcpy(payload + KB475_DATA_HEADER, data, length);
  return SendData(payload, sizeof payload);
}

// The command goes out on the command collection at the declared length (5 or 6 bytes), and the
// reply is read from the data collection after a 10 ms pause.
int CDrv475::ReadBlock(const BYTE* command, BYTE* payload) {
  if (!SendReport(m_hCmd.load(), KB475_CMD_REPORT_ID, command, m_nCmdBytes.load())) return 0;
  SleepMs(10);
  return GetReport(m_hDevice.load(), KB475_DATA_REPORT_ID, payload, KB475_DATA_PAYLOAD);
}

// Fails when the read fails or when the reply's first byte is not the expected one
// (Kb475ConfigFromReport checks it).
int CDrv475::GetProfile(BYTE* block) {
  if (!block) return 0;
  static const BYTE cmd[KB475_CMD_LEN] = {0x83, 0, 0, 0, 0, 0};
  BYTE payload[KB475_DATA_PAYLOAD] = {};
  return ReadBlock(cmd, payload) && Kb475ConfigFromReport(payload, block) ? 1 : 0;
}

int CDrv475::SetProfile(const BYTE* block) {
  static const BYTE header[KB475_DATA_HEADER] = {0x03, 0, 0, 0, 0, 0, 0};
  return SendBlock(header, block, KB_CFG_BLOCK_LEN);
}

// The caller's buffer must hold KB475_DATA_MAX bytes: that is how much is copied from the reply
// after its header.
int CDrv475::GetKeyMatrix(BYTE* matrix) {
  if (!matrix) return 0;
  static const BYTE cmd[KB475_CMD_LEN] = {0x84, 0xC8, 0, 0, 0, 0};
  BYTE payload[KB475_DATA_PAYLOAD] = {};
  if (!ReadBlock(cmd, payload)) return 0;
  std::memcpy(matrix, payload + KB475_DATA_HEADER, KB475_DATA_MAX);
  return 1;
}

// Writes the matrix with the same header address it was read from, so a read, change and write
// round-trips one block.
int CDrv475::SetKeyMatrix(const BYTE* matrix) {
  static const BYTE header[KB475_DATA_HEADER] = {0x04, 0xC8, 0, 0x40, 0, 0, 0};
  return SendBlock(header, matrix, KB475_DATA_MAX);
}

// The bank identifier goes into the second header byte; exactly one bank's bytes are sent.
int CDrv475::SetMacroData(BYTE bank, const BYTE* data) {
  const BYTE header[KB475_DATA_HEADER] = {0x05, bank, 0, 0x40, 0, 0, 0};
  return SendBlock(header, data, KB_MACRO_BANK);
}

// The table is sent after KB_RGB_TAB_PAD zero bytes, inside one data block.
int CDrv475::SetRgbTab(const BYTE* table) {
  if (!table) return 0;
  static const BYTE header[KB475_DATA_HEADER] = {0x08, 0xA8, 0, 0x40, 0, 0, 0};
  BYTE data[KB_RGB_TAB_PAD + KB_RGB_TAB_LEN] = {};
  std::memcpy(data + KB_RGB_TAB_PAD, table, KB_RGB_TAB_LEN);
  return SendBlock(header, data, sizeof data);
}

// The length is checked by SendBlock, which refuses anything longer than KB475_DATA_MAX.
int CDrv475::SetLedMatrix(BYTE address, const BYTE* data, size_t length) {
  const BYTE header[KB475_DATA_HEADER] = {0x09, address, 0, 0x40, 0, 0, 0};
  return SendBlock(header, data, length);
}

// ---------------------------------------------------------------------------
// Encodings

void SwapMatrixBytes(DWORD* words, size_t count) {
  // Reverses the byte order of each word, for example 0x11223344 becomes 0x44332211; the same call
  // converts in both directions, so two calls restore the input.
  if (!words) return;
  for (size_t i = 0; i < count; ++i) {
    const DWORD w = words[i];
    words[i] = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
  }
}

// No null or length checks: the payload must hold the header plus a whole configuration block.
bool Kb475ConfigFromReport(const BYTE* payload, BYTE* block) {
  if (payload[0] != 0x83) return false;
  std::memcpy(block, payload + KB475_DATA_HEADER, KB_CFG_BLOCK_LEN);
  return true;
}

// Works on a host-order copy of the device-order matrix. An entry whose key code is 0 is skipped.
// Mode 1 writes the switch word and any other mode writes the key's plain usage, both at the byte
// index given. When no word changes, false is returned and raw is left untouched, so the caller
// can skip the write.
bool SetKb475SwitchKeys(BYTE* raw, int mode, const BYTE vk[3], const BYTE index[3]) {
  DWORD words[KB_MATRIX_WORDS];
  std::memcpy(words, raw, sizeof words);
  SwapMatrixBytes(words, KB_MATRIX_WORDS);
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    const BYTE code = vk[i];
    if (code == 0) continue;
    static_assert(KB_MATRIX_WORDS == 256, "a byte index is always inside the matrix");
    const DWORD word = mode == 1 ? SwitchKeyWord(code) : DWORD(VkToHidUsage(code));
    if (words[index[i]] != word) {
      words[index[i]] = word;
      changed = true;
    }
  }
  if (!changed) return false;
  SwapMatrixBytes(words, KB_MATRIX_WORDS);
  std::memcpy(raw, words, sizeof words);
  return true;
}

// Returns -1 when there is no current profile or the slot is outside 0..KB_KEY_SLOTS-1.
int GetKbKeyLedIndex(int slot) {
  const PROFILE* p = GetCurProfile();
  if (!p || slot < 0 || slot >= KB_KEY_SLOTS) return -1;
  return p->Kb.Keys[slot].dwLedInx;
}

// dynamic_cast returns null when the transport is not a CDrv475, and every caller checks for that.
CDrv475* CDev475::Drv() const { return dynamic_cast<CDrv475*>(m_pDrv); }

// The core is copied over the front of a zeroed KeyInfo; the static_assert keeps dwParameter at
// the same offset in both, and every field after the core stays zero.
DWORD CDev475::CoreToHardwareCode(const KeyInfoCore& core, const APPLY_CONTEXT& ctx) {
  KeyInfo key{};
  static_assert(offsetof(KeyInfo, dwParameter) == offsetof(KeyInfoCore, dwParameter));
  std::memcpy(&key, &core, sizeof core);
  return KeyCode(&key, ctx);
}

// Builds a context from the program's current state around a local macro set that lives only for
// this call.
DWORD CDev475::keyinfo_to_hardware_code(const KeyInfo* key) {
  if (!key) return KB_CODE_NONE;
  CMacroSet played;
  return KeyCode(key, CurrentApplyContext(played, *key));
}

// Splits the function code into type and value. Unknown types and values give KB_CODE_NONE.
// FUN_KEY_OFF, and a modifier-only assignment that matches no single modifier, give 0 instead,
// which callers treat as an empty word rather than an error.
DWORD CDev475::KeyCode(const KeyInfo* key, const APPLY_CONTEXT& ctx) {
  if (!key) return KB_CODE_NONE;
  const DWORD type = FuncType(key->dwFuncCode);
  const DWORD value = FuncValue(key->dwFuncCode);
  switch (type) {
    case FUN_TYPE_MOUSE:
      switch (value) {
        case FUN_MS_LEFT: return 0x070000F0;
        case FUN_MS_RIGHT: return 0x070000F1;
        case FUN_MS_MIDDLE: return 0x070000F2;
        case FUN_MS_FORWARD: return 0x070000F3;
        case FUN_MS_BACK: return 0x070000F4;
        case FUN_MS_TCLICK: return 0x00000130;
        default: return KB_CODE_NONE;
      }
    case FUN_TYPE_KEY: {
      const BYTE mods = key->byModifiers;
      const BYTE vk = key->byVk;
      if (mods == 0 && vk == VK_FN) return 0x20000000;
      if (mods != 0 && vk == 0) {
        // A modifier alone; the right Windows key is sent as the left one.
        switch (mods) {
          case KEYMOD_LCTRL: return 0x060000E0;
          case KEYMOD_LSHIFT: return 0x060000E1;
          case KEYMOD_LALT: return 0x060000E2;
          case KEYMOD_LWIN: return 0x060000E3;
          case KEYMOD_RCTRL: return 0x060000E4;
          case KEYMOD_RSHIFT: return 0x060000E5;
          case KEYMOD_RALT: return 0x060000E6;
          case KEYMOD_RWIN: return 0x060000E3;
          default: return 0;
        }
      }
      // Enter (vk 13) at matrix index 130 gets usage 0x58 instead of the mapped one. Modifiers go
      // in bits 8-15 and the usage in the low byte: modifiers 0x02 with usage 0x04 give 0x0204.
      const BYTE usage = (vk == 13 && key->dwMatrixInx == 130) ? 0x58 : VkToHidUsage(vk);
      return DWORD(mods) << 8 | usage;
    }
    case FUN_TYPE_MEDIA:
    case FUN_TYPE_APP: {
      static const DWORD media[] = {0x183, 0xCD, 0xB7, 0xB6, 0xB5, 0xE9, 0xEA, 0xE2};
      static const DWORD apps[] = {0x18A, 0x192, 0x194, 0x221, 0x223, 0x224, 0x225, 0x226, 0x227, 0x22A};
      // Media values 0x21-0x28 and app values 0x30-0x39 index their tables, so 0x23 takes
      // media[2]; any other value gives KB_CODE_NONE.
      if (value >= 0x21 && value <= 0x28) return KB_WORD_CONSUMER | media[value - 0x21];
      if (value >= 0x30 && value <= 0x39) return KB_WORD_CONSUMER | apps[value - 0x30];
      return KB_CODE_NONE;
    }
    case FUN_TYPE_MACRO: {
      const ST_MACRO* macro = ctx.FindMacro(key->dwMacroId);
      if (!macro) {
        g_pfnLog("keyinfo_to_hardware_code can't find macro id 0x%x", key->dwMacroId);
        return KB_CODE_NONE;
      }
      DWORD r = 0;
      // The repeat mode goes into bits 8-15 of the macro word. The low byte stays 0 here;
      // FillMatrix later writes the buffer index into it.
      switch (macro->nRepeatMode) {
        case 0: r = 1; break;
        case 1: r = 5; break;
        case 2: r = 4; break;
        default: r = 0; break;
      }
      return KB_WORD_MACRO | r << 8;
    }
    case FUN_TYPE_SPECIAL:
      switch (value) {
        case FUN_TRIPLE_CLICK: return 0x00000130;
        case FUN_KEY_OFF: return 0;
        case FUN_FIRE: {
          const DWORD p = key->dwParameter;
          // The parameter packs count, speed and key in its three low bytes; the word repacks them
          // as count in the top byte, speed next, the key's usage in bits 8-15 and 0x20 low. For p
          // = 0x00410305 that is count 5, speed 3, key 0x41, giving 0x0503uu20 with uu =
          // FireKeyUsage(0x41).
          const DWORD count = p & 0xFF, speed = (p >> 8) & 0xFF, fireKey = (p >> 16) & 0xFF;
          return count << 24 | speed << 16 | DWORD(FireKeyUsage(fireKey)) << 8 | 0x20;
        }
        case FUN_SNIPE: return 0x8140;
        case FUN_RGB: return 0x0250;
        case FUN_DPI_UP: return 0x2040;
        case FUN_DPI_DOWN: return 0x4040;
        case FUN_DPI_LOOP: return 0x0040;
        case FUN_MODE_SWITCH: return 0x0650;
        case FUN_KB_LIGHT_B0: return 0x0B000300;
        case FUN_KB_LIGHT_B1: return 0x12000300;
        case FUN_SPEED_UP: return 0x0D000100;
        case FUN_SPEED_DOWN: return 0x0D000200;
        case FUN_KB_LIGHT_B4: return 0x0D000300;
        case FUN_BRIGHT_UP: return 0x0C000100;
        case FUN_BRIGHT_DOWN: return 0x0C000200;
        case FUN_KB_LIGHT_B7: return 0x0C000300;
        default: return KB_CODE_NONE;
      }
    case FUN_TYPE_HARDWARE:
      // A hardware assignment sends its stored parameter unchanged as the word.
      return key->dwParameter;
    default:
      return KB_CODE_NONE;
  }
}

int CDev475::StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) {
  return StMacro_To_HdMacro(macro, dest, CurrentApplyContext());
}

int CDev475::StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest, const APPLY_CONTEXT& ctx) {
  if (!macro || !dest) return 0;
  // Clamping keeps the final copy from reading past buf, whatever the context asks for.
  const int maxBytes = ClampInt(ctx.macroMaxBytes, 0, int(KB_MACRO_BUILD));
  BYTE buf[KB_MACRO_BUILD] = {};
  const WORD loops = macro->LoopCount;
  // The loop count is stored high byte first; a count of 0 is stored as 1.
  if (loops == 0) {
    buf[0] = 0;
    buf[1] = 1;
  } else {
    buf[0] = BYTE(loops >> 8);
    buf[1] = BYTE(loops);
  }
  int p = 2;
  // A macro longer than the buffer is cut, and releases every key it still
  // holds there (the events kept and the releases all fit).
  const KB_MACRO_FIT fit = KbMacroFit(*macro, maxBytes);
  const int events = fit.events;
  if (events < MacroEventCount(macro))
    g_pfnLog("StMacro_To_HdMacro: %s cut to %d of %d events, %d keys released", ToUtf8(MacroName(macro)).c_str(),
             events, MacroEventCount(macro), int(fit.releases.size()));
  for (int i = 0; i < events; ++i) {
    const MACRO_EVENT& ev = macro->Events[i];
    const DWORD delay = ev.Delay();
    // A short event takes 2 bytes and a long one 6. The check leaves one byte spare beyond those,
    // so with maxBytes 64 a short event at p = 61 stops the loop.
    const int room = delay > 127 ? 7 : 3;
    if (p >= maxBytes - room) break;
    // The high bit is set when wState is 0 and clear otherwise; the delay goes into the low seven
    // bits.
    buf[p] = ev.wState != 0 ? 0x00 : 0x80;
    const BYTE usage = KbMacroUsage(ev.wCode);
    // An unmapped key code is dropped: its byte is reset and p does not advance, so the next event
    // is written in its place.
    if (usage == 0) {
      g_pfnLog("StMacro_To_HdMacro: get wrong hid");
      buf[p] = 0;  // the next event takes this place
      continue;
    }
    if (delay <= 127) {
      // Delays below 3 are raised to 3; up to 127 they fit in the seven low bits.
      buf[p] |= BYTE(std::max<DWORD>(delay, 3));
      buf[p + 1] = usage;
      p += 2;
    } else {
      // Whole hundreds in 16 bits and the rest: a longer delay is sent as the
      // longest the form holds, never wrapped.
      const DWORD longest = kMaxDelayHundreds * 100 + 99;
      const DWORD sent = std::min(delay, longest);
      const DWORD hundreds = sent / 100;
      buf[p] |= BYTE(std::max<DWORD>(sent % 100, 3) & 0x7F);
      buf[p + 1] = usage;
      buf[p + 2] = 0;
      buf[p + 3] = 3;
      buf[p + 4] = BYTE(hundreds >> 8);
      buf[p + 5] = BYTE(hundreds);
      p += 6;
    }
  }
  for (BYTE usage : fit.releases) {
    buf[p] = 0x80 | 3;  // released after the shortest delay
    buf[p + 1] = usage;
    p += 2;
  }
  // The whole maxBytes window is copied, zero tail included, so the destination must hold maxBytes
  // bytes however short the macro is.
  std::memcpy(dest, buf, size_t(maxBytes));
  return p + 2;
}

void CDev475::BuildKeyMatrix(const KeyInfo* keys, DWORD* dest) {
  CMacroSet stores;
  BuildKeyMatrix(keys, dest, CurrentApplyContext(stores));
}

void CDev475::BuildKeyMatrix(const KeyInfo* keys, DWORD* dest, const APPLY_CONTEXT& ctx) {
  if (!keys || !dest) return;
  // Only the key and Fn parts are cleared here; FillMatrix zeroes the whole matrix before calling
  // this.
  std::fill(dest, dest + KB_FN_COMBO + KB_FN_COUNT, 0u);
  for (int i = 0; i < KB_MATRIX_KEYS; ++i) {
    const KeyInfo& key = keys[i];
    if (key.dwFuncCode == 0) continue;
    const DWORD code = KeyCode(&key, ctx);
    // The destination word comes from the default key table for that position, not from the
    // record's own dwMatrixInx.
    const int m = ctx.DefKey(i).dwMatrixInx;
    // A key whose macro is missing is only logged; every other KB_CODE_NONE raises a warning box.
    if (code == KB_CODE_NONE && FuncType(key) == FUN_TYPE_MACRO && !ctx.FindMacro(key.dwMacroId)) {
      g_pfnLog("Key %d plays the missing macro 0x%x: sent without function", i, key.dwMacroId);
      continue;
    }
    if (code == KB_CODE_NONE) {
      WarningBox("Get Invaild keycode, key index=%d, MatrixInx=%d", i, m);
      continue;
    }
    if (m < 0 || m >= KB_MATRIX_KEYS) {
      g_pfnLog("Error: nMatrixInx=%d", m);
      continue;
    }
    // The first key to claim a word keeps it; any later key mapped to the same word is logged and
    // skipped.
    if (dest[m] != 0) {
      g_pfnLog("Error: Matrix[ %d ]=0x%x", m, dest[m]);
      continue;
    }
    // An Fn index of -1 means the key has no Fn layer and its code goes straight into its word.
    if (key.nFnInx == -1) {
      dest[m] = code;
      continue;
    }
    if (key.nFnInx < 0 || key.nFnInx >= KB_FN_COUNT) {
      g_pfnLog("Error: key %d has Fn index %d, outside 0-%d; key skipped", i, key.nFnInx, KB_FN_COUNT - 1);
      continue;
    }
    // For Fn index 2 the key's word becomes KB_WORD_FN | 2, the single table's entry 2 gets the
    // key's code and the combo table's entry 2 gets the Fn code. When the Fn code is KB_CODE_NONE
    // the key is skipped and its word stays 0.
    const DWORD fnCode = CoreToHardwareCode(key.fnKey, ctx);
    if (fnCode == KB_CODE_NONE) continue;
    dest[m] = KB_WORD_FN | DWORD(key.nFnInx & 0xFF);
    dest[KB_FN_SINGLE + key.nFnInx] = code;
    dest[KB_FN_COMBO + key.nFnInx] = fnCode;
  }
  // The two words of one key are made equal: B's value wins when nonzero, otherwise a nonzero A is
  // copied into B.
  if (dest[kWordA] != dest[kWordB]) {
    if (dest[kWordB] != 0) dest[kWordA] = dest[kWordB];
    else if (dest[kWordA] != 0) dest[kWordB] = dest[kWordA];
  }
}

int CDev475::FillMatrix(const KB_PROFILE_BLOCK* kb, DWORD* matrix, BYTE* macroArea, int* count) {
  CMacroSet stores;
  return FillMatrix(kb, matrix, macroArea, count, CurrentApplyContext(stores));
}

int CDev475::FillMatrix(const KB_PROFILE_BLOCK* kb, DWORD* matrix, BYTE* macroArea, int* count,
                        const APPLY_CONTEXT& ctx, std::vector<int>* missing, std::vector<int>* leftOut) {
  // Returns 0 only for a null argument; every other path returns 1, with problems logged or
  // collected in missing and leftOut.
  if (!kb || !matrix || !macroArea) return 0;
  g_pfnLog("FillMatrix 0x%08X---------------------------------------",
           unsigned(reinterpret_cast<uintptr_t>(kb) & 0xFFFFFFFFu));
  // The whole matrix is zeroed here because BuildKeyMatrix clears only the key and Fn words.
  std::fill(matrix, matrix + KB_MATRIX_WORDS, 0u);
  BuildKeyMatrix(kb->Keys, matrix, ctx);

  // A gesture never takes a key's word, nor one that plays as another
  // gesture's: its code is left out there.
  const std::array<int, KB_GESTURE_KEYS> gestureWords = Kb475GestureWords(kb->GestKeys, ctx.DefKeys(), KB_KEY_SLOTS);
  // A negative word means the gesture has no place; a gesture whose code is KB_CODE_NONE leaves
  // its word as it is.
  for (int i = 0; i < KB_GESTURE_KEYS; ++i) {
    const KeyInfo& g = kb->GestKeys[i];
    const int word = gestureWords[size_t(i)];
    if (word < 0) {
      if (g.dwFuncCode != 0 && g.dwMatrixInx >= 0 && g.dwMatrixInx < KB_MATRIX_KEYS)
        g_pfnLog("Gesture %d at matrix index %d would replace a key or another gesture: not sent", i + 1,
                 g.dwMatrixInx);
      continue;
    }
    const DWORD code = KeyCode(&g, ctx);
    if (code != KB_CODE_NONE) matrix[word] = code;
  }

  std::memset(macroArea, 0, KB_MACRO_AREA);
  // The number of macro buffers follows from the clamped size of one macro, so a larger
  // macroMaxBytes leaves fewer buffers in the area.
  const int maxBytes = ClampInt(ctx.macroMaxBytes, 0, int(KB_MACRO_BUILD));
  const int buffers = KbMacroBufferCount(maxBytes);
  const std::array<KB_MACRO_KEY, KB_MACRO_RECORDS> given = KbMacroBuffers(
      *kb, ctx.DefKeys(), [&ctx](DWORD id) { return ctx.FindMacro(id) != nullptr; }, buffers);
  // Indexed by buffer number 1..buffers, with entry 0 unused; a buffer shared by several keys is
  // encoded once.
  std::vector<bool> encoded(size_t(buffers) + 1, false);
  int keys = 0;
  for (int k = 0; k < KB_MACRO_RECORDS; ++k) {
    // Records below KB_MATRIX_KEYS are keys; the ones after them are gestures.
    const KeyInfo& rec = k < KB_MATRIX_KEYS ? kb->Keys[k] : kb->GestKeys[k - KB_MATRIX_KEYS];
    if (FuncType(rec) != FUN_TYPE_MACRO) continue;
    // A gesture with no word is skipped entirely: not counted, not reported as missing or left
    // out.
    if (k >= KB_MATRIX_KEYS && gestureWords[size_t(k - KB_MATRIX_KEYS)] < 0) continue;
    const KB_MACRO_KEY& slot = given[size_t(k)];
    if (slot.buffer == KB_BUFFER_MISSING) {
      g_pfnLog("Key[%d][%d] Set To Macro NULL", 0, k);
      // A missing macro is reported only when the record has a word to play it from.
      if (missing && slot.word >= 0) missing->push_back(k);
      continue;
    }
    const ST_MACRO* macro = ctx.FindMacro(rec.dwMacroId);
    // The logged buffer id is 0 until that buffer has been encoded.
    g_pfnLog("Key[%d][%d] Set To Macro %s(0x%08x), Macro_Buffer_ID=%d", 0, k, ToUtf8(MacroName(macro)).c_str(),
             macro->dwId, slot.buffer > 0 && encoded[size_t(slot.buffer)] ? slot.buffer : 0);
    // Without a word, a default place outside the matrix raises a warning once the apply finishes;
    // otherwise the Fn index is what kept the key from a word.
    if (slot.word < 0) {
      // The word the key's code went to: a stored record's own matrix index
      // never takes another key's.
      const int place = k < KB_MATRIX_KEYS ? ctx.DefKey(k).dwMatrixInx : gestureWords[size_t(k - KB_MATRIX_KEYS)];
      if (place < 0 || place >= KB_MATRIX_KEYS)
        TellWhenDone("Matrix inx warning", "Warning", MB_OK | MB_ICONWARNING);
      else
        g_pfnLog("Key[%d][%d]: Fn index %d outside 0-%d, no macro", 0, k, rec.nFnInx, KB_FN_COUNT - 1);
      continue;
    }
    const int target = slot.word;
    if (slot.buffer == KB_BUFFER_PAST) {
      // No buffer left: the key must not play the macro of buffer 1, which a
      // macro word with the low byte 0 would.
      g_pfnLog("Key[%d][%d]: more than %d macros on the keyboard, macro %s refused", 0, k, buffers,
               ToUtf8(MacroName(macro)).c_str());
      // The word is cleared only when its type bits mark a macro, so a word of any other kind is
      // kept.
      if ((matrix[target] & KB_WORD_TYPE_MASK) == KB_WORD_MACRO) matrix[target] = 0;
      if (leftOut) leftOut->push_back(k);
      continue;
    }
    const int buffer = slot.buffer;
    if (!encoded[size_t(buffer)]) {
      encoded[size_t(buffer)] = true;
      g_pfnLog("New Assign Buffer_ID= %d", buffer);
      // Buffer n is encoded at (n - 1) * maxBytes in the area: with maxBytes 64, buffer 3 starts
      // at byte 128.
      StMacro_To_HdMacro(macro, macroArea + size_t(buffer - 1) * size_t(maxBytes), ctx);
    }
    // Only the low byte is replaced, with buffer - 1; the type and repeat bits from KeyCode stay.
    matrix[target] = (matrix[target] & 0xFFFFFF00u) | DWORD(buffer - 1);
    g_pfnLog("Matrix[%d][%d] = 0x%08x", 0, target, matrix[target]);
    // Counts the keys given a buffer; SendKeys derives from it how many banks to send.
    ++keys;
  }

  g_pfnLog("Gest------");
  for (const int word : gestureWords)
    if (word >= 0) g_pfnLog("Matrix[%d] = 0x%08x", word, matrix[word]);
  if (count) *count = keys;
  return 1;
}

void CDev475::DumpKeyMatrix(const DWORD* matrix, const APPLY_CONTEXT& ctx) {
  // Nothing is logged unless the context's debug level is nonzero.
  if (ctx.debugLevel == 0 || !matrix) return;
  g_pfnLog("Key Matrix----------------------------");
  DumpWords(matrix, KB_MATRIX_KEYS);
  g_pfnLog("Fn Matrix (Single key func)----------------------------");
  DumpWords(matrix + KB_FN_SINGLE, KB_FN_COUNT);
  g_pfnLog("Fn Matrix (Fn Combo key func)----------------------------");
  DumpWords(matrix + KB_FN_COMBO, KB_FN_COUNT);
}

// Reads the matrix from the keyboard, changes the switch keys and writes it back; returns 1
// without writing when no word changes, 0 when the read or write fails.
int CDev475::UpdateMatrix(int mode, const APPLY_CONTEXT& ctx) {
  CDrv475* drv = Drv();
  BYTE raw[KB475_DATA_MAX] = {};
  if (!drv || !drv->GetKeyMatrix(raw)) {
    g_pfnLog("UpdateMatrix GetCommand Err.");
    return 0;
  }
  if (!SetKb475SwitchKeys(raw, mode, ctx.Ms().KeySwVk, ctx.Ms().KeySwVkMatrix)) return 1;
  g_pfnLog("UpdateMatrix SendCommand.");
  SleepMs(15);
  // The dump uses a host-order copy; raw stays in device order for the write.
  if (ctx.debugLevel) {
    DWORD words[KB_MATRIX_WORDS];
    std::memcpy(words, raw, sizeof words);
    SwapMatrixBytes(words, KB_MATRIX_WORDS);
    DumpKeyMatrix(words, ctx);
  }
  if (!drv->SetKeyMatrix(raw)) {
    g_pfnLog("UpdateMatrix SendCommand Err.");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Defaults

void CDev475::InitProfile(PROFILE* profile) { InitProfile(profile, CurrentApplyContext()); }

// The block is zeroed and the default keys copied first, so every field not set below starts at 0.
void CDev475::InitProfile(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  if (!profile) return;
  KB_PROFILE_BLOCK& kb = profile->Kb;
  std::memset(&kb, 0, sizeof kb);
  std::memcpy(kb.Keys, ctx.DefKeys(), sizeof(KeyInfo) * KB_MATRIX_KEYS);

  static const COLORREF colours[KB_LED_ENTRY_COLORS] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF,
                                                        0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const ST_KB_VAR& cfg = ctx.Kb();
  const int effects = EffectCount(cfg);
  for (int i = 0; i < effects; ++i) {
    KB_LED_ENTRY& e = kb.Led.Entry[i];
    // Each effect takes two bytes of LEDParam; an effect past the end of the array gets 0 for
    // both.
    const BYTE a = 2 * i + 1 < int(sizeof cfg.LEDParam) ? cfg.LEDParam[2 * i] : 0;
    const BYTE b = 2 * i + 1 < int(sizeof cfg.LEDParam) ? cfg.LEDParam[2 * i + 1] : 0;
    // A high nibble of 8 in the first byte gives direction 2, any other gives 1. A low nibble of 7
    // marks a colourful effect; other values are the colour index. Speed and brightness are stored
    // from 1: a second byte of 0x23 gives speed 3 and brightness 4.
    e.nDirection = (a >> 4) == 8 ? 2 : 1;
    if ((a & 0x0F) == 7) {
      e.bColorful = 1;
    } else {
      e.bColorful = 0;
      e.nColorIndex = a & 0x0F;
    }
    e.nSpeed = (b >> 4) + 1;
    e.nBright = (b & 0x0F) + 1;
    std::memcpy(e.clr, colours, sizeof colours);
  }

  const int* d = cfg.DefLed;
  // DefLed is applied only when one of its first four values is nonzero. Its speed and brightness
  // are stored as given, without the +1 used for LEDParam, and a direction of 0 becomes 1.
  if (d[0] || d[1] || d[2] || d[3]) {
    if (d[0] >= 0 && d[0] < KB_LED_EFFECTS) {
      kb.Led.nSelected = DWORD(d[0]);
      KB_LED_ENTRY& e = kb.Led.Entry[d[0]];
      e.nSpeed = DWORD(d[1]);
      e.nBright = DWORD(d[2]);
      e.nDirection = d[3] == 0 ? 1 : DWORD(d[3]);
      e.bColorful = DWORD(d[4]);
    } else {
      g_pfnLog("InitProfile: DefLed entry %d outside 0-%d, ignored", d[0], KB_LED_EFFECTS - 1);
    }
  }

  kb.Led.nCurGameGroup = 0;
  // The configured group count is capped at the block's number of groups.
  const int groups = std::min<int>(cfg.GaoshouGroupNum, KB_GAOSHOU_GROUPS);
  for (int g = 0; g < groups; ++g) kb.Led.byGroupFlag[g] = 1;
  for (int g = 0; g < groups; ++g) {
    bool first = true;
    for (int l = 0; l < KB_MATRIX_KEYS; ++l) {
      const BYTE vk = cfg.GaoshouKey[g][l];
      if (vk == 0) continue;
      // A group's colours are cleared once, before its first configured key is written.
      if (first) {
        std::memset(kb.Led.clrKey[g], 0, sizeof kb.Led.clrKey[g]);
        first = false;
      }
      // Each configured key code is turned into a matrix slot, and the group colour is set there;
      // a code with no slot is logged and skipped.
      const int m = VkToMatrixIndex(vk);
      if (m < 0 || m >= KB_KEY_SLOTS) {
        g_pfnLog("Error Value: GaoshouKey[%d][%d]=0x%x", g, l, vk);
        continue;
      }
      kb.Led.clrKey[g][m] = cfg.clrGaoshou;
    }
  }
  // Stored as the lighting panel shows it: a level or colour slot from
  // LEDParam or DefLed that the panel cannot show is its lowest level or slot 0.
  KbLedAsShown(&kb.Led, cfg);

  // The default gesture records are copied last, over the zeroed block.
  std::memcpy(kb.GestKeys, ctx.DefGestKeys(), sizeof kb.GestKeys);
}

// ---------------------------------------------------------------------------
// Lighting

int CDev475::BuildLedConfig(const KB_PROFILE_BLOCK* kb, BYTE* ledCfg, const APPLY_CONTEXT& ctx) {
  if (!kb || !ledCfg) return 0;
  const ST_KB_VAR& cfg = ctx.Kb();
  bool reported = false;
  // Writes only inside the KB_LED_CFG_LEN block and logs just the first position outside it.
  auto put = [&](int index, int value) {
    if (index >= 0 && index < int(KB_LED_CFG_LEN)) {
      ledCfg[index] = BYTE(value);
    } else if (!reported) {
      g_pfnLog("BuildLedConfig: position %d outside the %d-byte block, not written", index, int(KB_LED_CFG_LEN));
      reported = true;
    }
  };
  // The keyboard gets what the lighting panel shows of the block.
  const KbLedBlock& led = kb->Led;
  const int q = cfg.LedModeSelectOffset;
  // Byte q is 1 when the per-key effect (number EffectNum) is selected; q+1 is the effect number
  // plus EffectBase; q+2 is the shown group plus StartGp.
  put(q, led.nSelected == cfg.EffectNum ? 1 : 0);
  put(q + 1, int(led.nSelected + cfg.EffectBase));
  put(q + 2, KbShownGroup(led.nCurGameGroup, cfg) + cfg.StartGp);

  const int effects = EffectCount(cfg);
  if (effects < cfg.EffectNum)
    g_pfnLog("BuildLedConfig: %d effects configured, the block holds %d", cfg.EffectNum, KB_LED_EFFECTS);
  for (int i = 0; i < effects; ++i) {
    const KB_LED_ENTRY e = KbEntryAsShown(led, i, cfg);
    // The reverse of InitProfile's decoding: a colourful effect gives 7, direction 2 adds 0x80,
    // and speed and brightness go back to nibbles from 0, so speed 3 with brightness 4 gives 0x23.
    int first = e.bColorful ? 7 : int(e.nColorIndex & 0x0F);
    if (e.nDirection == 2) first += 0x80;
    const int second = int(((e.nSpeed - 1) & 0x0F) << 4 | ((e.nBright - 1) & 0x0F));
    put(cfg.EffectOffset + 2 * i, first);
    put(cfg.EffectOffset + 2 * i + 1, second);
  }
  // The two mark bytes are written at a fixed place, outside the put check.
  ledCfg[KB_LED_CFG_MARK_AT] = KB_LED_CFG_MARK[0];
  ledCfg[KB_LED_CFG_MARK_AT + 1] = KB_LED_CFG_MARK[1];
  return 1;
}

void CDev475::BuildRgbTab(const KB_PROFILE_BLOCK* kb, BYTE* table, const APPLY_CONTEXT& ctx) {
  if (!table) return;
  std::memset(table, 0, KB_RGB_TAB_LEN);
  if (!kb) return;
  int pos[3];
  RgbPositions(ctx.Kb(), pos);
  const int effects = EffectCount(ctx.Kb());
  for (int i = 0; i < effects; ++i) {
    for (int j = 0; j < KB_LED_ENTRY_COLORS; ++j) {
      // Effect i, colour j starts at 3 * (7i + j): effect 1, colour 2 starts at byte 27. The three
      // components go to the positions RgbPositions chose.
      const size_t at = size_t(3 * (7 * i + j));
      // Stops at the first colour that would not fit whole, leaving the rest of the table zero.
      if (at + 3 > KB_RGB_TAB_LEN) return;  // a longer table is cut
      const COLORREF c = kb->Led.Entry[i].clr[j];
      table[at + pos[0]] = GetRValue(c);
      table[at + pos[1]] = GetGValue(c);
      table[at + pos[2]] = GetBValue(c);
    }
  }
}

void CDev475::BuildLedPacket(const PROFILE* profile, int firstGroup, BYTE* packet, const APPLY_CONTEXT& ctx) {
  if (!packet) return;
  std::memset(packet, 0, KB_LED_PACKET);
  if (!profile) return;
  const int keyCount = ClampInt(ctx.Kb().KeyNum, 0, KB_KEY_SLOTS);
  for (int half = 0; half < 2; ++half) {
    const int group = firstGroup + half;
    // A packet holds two groups; a group number outside the range leaves its half zero.
    if (group < 0 || group >= KB_COLOR_GROUPS) continue;  // no such group: left dark
    BYTE* base = packet + half * KB_LED_GROUP;
    for (int n = 0; n < keyCount; ++n) {
      const KeyInfo& def = ctx.DefKey(n);
      if (def.dwFuncCode == 0) continue;
      // The LED index comes from the profile's key, the matrix slot from the defaults; keys whose
      // default function is 0 are skipped.
      const int h = profile->Kb.Keys[n].dwLedInx;
      const int m = def.dwMatrixInx;
      if (h < 0 || h >= int(KB_LED_PLANE) || m < 0 || m >= KB_KEY_SLOTS) {
        g_pfnLog("ERROR: GET Key(Func=0x%x, MatrixInx=%d)", profile->Kb.Keys[n].dwFuncCode, m);
        continue;
      }
      const COLORREF c = profile->Kb.Led.clrKey[group][m];
      const BYTE b = GetBValue(c), gr = GetGValue(c), r = GetRValue(c);
      // The three planes lie KB_LED_PLANE apart: blue first, then green, then red.
      auto set = [&](int at) {
        base[at] = b;
        base[KB_LED_PLANE + at] = gr;
        base[2 * KB_LED_PLANE + at] = r;
      };
      set(h);
      // A lit key on any of the three shared LEDs sets all three to its colour; an unlit key sets
      // only its own.
      if (c != 0 && std::find(std::begin(kSharedLeds), std::end(kSharedLeds), h) != std::end(kSharedLeds))
        for (int other : kSharedLeds) set(other);
      if (c != 0 && m == 0)
        g_pfnLog("Led[%d][0~2][%03d] = RGB(%d, %d, %d), dwMatrixInx=%d", group, h, r, gr, b, m);
    }
  }
}

// ---------------------------------------------------------------------------
// Apply

int CDev475::Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) { return Apply475(profile, ctx); }

namespace {

// One keyboard apply in progress: what its steps share.
struct KbApply {
  CDev475& dev;
  CDrv475& drv;
  const APPLY_CONTEXT& ctx;
  PROFILE* profile;
  const KB_PROFILE_BLOCK* kb;
  // Taken from ctx.goWithNoDev: when true, a failed read or write is logged and the apply goes on.
  bool goOn;
  bool hasWnd;
  // The effect selected is the per-key colours.
  bool perKey;
  // Read from the keyboard in PrepareConfig and written back in SaveConfig; the lighting part is
  // built into it in between.
  BYTE cfg[KB_CFG_BLOCK_LEN] = {};
  // False when the device is connected but its block could not be read: the
  // block is then left as it is rather than overwritten with zeros.
  bool cfgUsable = true;
  // Keys and gestures sent without function: their macro is missing, or
  // found no buffer left.
  std::vector<int> missing = {};
  std::vector<int> leftOut = {};

  // Progress is posted only when the apply has a valid window.
  void Progress(int percent) const {
    if (hasWnd) PostMessage(ctx.wnd, ctx.msg, WPARAM(percent), 0);
  }
  bool Cancelled() const { return ctx.Cancelled(); }
};

// KB_APPLY_CONFIG, first half: the configuration block read (and written
// back with bytes 13 and 14 cleared), its lighting part built, and the
// colour table sent unless the per-key colours are selected.
int PrepareConfig(KbApply& a) {
  if (a.Cancelled()) return 0;
  // When the read fails and goWithNoDev is false the apply stops. When it fails with no open
  // handle, cfgUsable stays true and the block is still built from zeros and written.
  if (a.drv.GetProfile(a.cfg)) {
    HexDump(a.cfg, KB_LED_CFG_OFFSET, 0, "Cfg(Load-Global): ");
    HexDump(a.cfg + KB_LED_CFG_OFFSET, KB_LED_CFG_LEN, 0, "Cfg(Load-Pro1): ");
  } else {
    g_pfnLog("GetProfile error, err=0x%x", errno);
    if (!a.goOn) return 0;
    if (a.drv.GetHandle()) {
      a.cfgUsable = false;
      g_pfnLog("Configuration block not read from the connected keyboard: not written");
    }
  }
  SleepMs(10);
  if (a.cfgUsable) {
    // Bytes 13 and 14 are cleared in the copy just read, and that copy is written back before byte
    // 0 and the lighting part are changed.
    a.cfg[13] = 0;
    a.cfg[14] = 0;
    a.drv.SetProfile(a.cfg);
  }
  SleepMs(10);
  // Byte 0 takes DefCfg for a Reset and OurCfg otherwise.
  a.cfg[0] = a.ctx.reset ? a.ctx.Kb().DefCfg : a.ctx.Kb().OurCfg;
  a.dev.BuildLedConfig(a.kb, a.cfg + KB_LED_CFG_OFFSET, a.ctx);
  // The colour table is not sent while the per-key colours are selected; that effect's colours go
  // out through SendLedGroups instead.
  if (!a.perKey) {
    BYTE table[KB_RGB_TAB_LEN];
    a.dev.BuildRgbTab(a.kb, table, a.ctx);
    HexDump(table, sizeof table, 21, "rgbTab: ");
    if (a.Cancelled()) return 0;
    if (!a.drv.SetRgbTab(table)) {
      g_pfnLog("SetProfile error, err=0x%x", errno);
      if (!a.goOn) return 0;
    }
    SleepMs(10);
  }
  a.Progress(40);
  return 1;
}

// KB_APPLY_LED_ALL and KB_APPLY_LED_GROUP with the per-key colours
// selected: the colour groups, two to a packet, every group or the current
// group's pair.
int SendLedGroups(KbApply& a, DWORD flags) {
  const ST_KB_VAR& cfgVar = a.ctx.Kb();
  int address = cfgVar.GaoshouAddr;
  // Two groups per packet, rounded up: 5 groups give 3 packets.
  int pairs = (std::min<int>(cfgVar.GaoshouGroupNum, KB_GAOSHOU_GROUPS) + 1) / 2;
  int firstGroup = 0;
  if (flags & KB_APPLY_LED_GROUP) {
    const int stored = a.kb->Led.nCurGameGroup;
    if (stored >= KB_COLOR_GROUPS)
      g_pfnLog("ApplySetting: colour group %d outside 0-%d, group 0 taken", stored, KB_COLOR_GROUPS - 1);
    // The group the lighting panel shows.
    const int g = KbShownGroup(a.kb->Led.nCurGameGroup, cfgVar);
    pairs = 1;
    // Only the pair holding the shown group is sent: for group 5 that is groups 4 and 5, at the
    // base address plus 8.
    firstGroup = g - (g & 1);
    address += 4 * (g / 2);
  }
  for (int p = 0; p < pairs; ++p) {
    const int group = firstGroup + 2 * p;
    // The address must fit the header's single byte; each pair is 4 above the previous one, and
    // sending stops at the first that does not fit.
    if (address > 0xFF) {
      g_pfnLog("SetLedMatrix(0x%X): address outside the device's range, groups %d and %d not sent", address, group,
               group + 1);
      break;
    }
    BYTE packet[KB_LED_PACKET];
    a.dev.BuildLedPacket(a.profile, group, packet, a.ctx);
    if (a.ctx.debugLevel != 0) {
      for (int half = 0; half < 2; ++half) {
        g_pfnLog("ColorGroup[%d]: Addr=%x", group + half, address);
        HexDump(packet + half * KB_LED_GROUP, KB_LED_GROUP, 33, nullptr);
      }
    }
    if (a.Cancelled()) return 0;
    if (!a.drv.SetLedMatrix(BYTE(address), packet, sizeof packet)) {
      g_pfnLog("SetLedMatrix(0x%X), err=0x%x", address, errno);
      if (!a.goOn) return 0;
    }
    address += 4;
    SleepMs(15);
  }
  return 1;
}

// Tells the user, in one message, of the keys and gestures sent without
// function: those whose macro found no buffer left on the keyboard, and
// those whose macro is missing.
void TellLeftOut(const KbApply& a) {
  // Nothing is shown when every macro found a buffer and none was missing.
  if (a.leftOut.empty() && a.missing.empty()) return;
  std::u16string text;
  if (!a.leftOut.empty())
    text = FromUtf8(MessageText(u"tc_kb_apply_left_out",
                                "The keyboard holds at most %1 macros; these keys found no room and were sent without "
                                "function: %2",
                                {std::to_string(KbMacroBufferCount(ClampInt(a.ctx.macroMaxBytes, 0,
                                                                            int(KB_MACRO_BUILD)))),
                                 ToUtf8(KbRecordsList(a.leftOut))}));
  if (!a.missing.empty())
    text += (text.empty() ? u"" : u"\n") + MissingMacrosMessage(KbRecordsList(a.missing));
  TellWhenDone(ToUtf8(text), "Warning", MB_OK | MB_ICONWARNING, a.hasWnd ? a.ctx.wnd : nullptr);
}

// KB_APPLY_KEYS: the macro banks the keys need, then the key matrix with
// the switch keys on and the one key of words 75, 79 and 80 in all three.
int SendKeys(KbApply& a) {
  DWORD matrix[KB_MATRIX_WORDS];
  BYTE macros[KB_MACRO_AREA];
  int keys = 0;
  a.dev.FillMatrix(a.kb, matrix, macros, &keys, a.ctx, &a.missing, &a.leftOut);
  if (keys > 0) {
    // One bank for every eight macro keys, rounded up and capped at KB_MACRO_BANKS: 9 keys give 2
    // banks.
    const int banks = std::min((keys + 7) / 8, KB_MACRO_BANKS);
    for (int b = 0; b < banks; ++b) {
      g_pfnLog("Macro(0x%X):", kMacroBankIds[b]);
      HexDump(macros + KB_MACRO_BANK * b, KB_MACRO_BANK, 32, nullptr);
      if (a.Cancelled()) return 0;
      if (!a.drv.SetMacroData(kMacroBankIds[b], macros + KB_MACRO_BANK * b)) {
        g_pfnLog("SetMacroData(%x) error, err=0x%x", kMacroBankIds[b], errno);
        if (!a.goOn) return 0;
      }
      SleepMs(15);
    }
  }
  // Switch keys overwrite whatever FillMatrix put in their word.
  for (BYTE code : a.ctx.Ms().KeySwVk) {
    if (code == 0) continue;
    const int index = VkToMatrixIndex(code);
    if (index >= 0 && index < KB_MATRIX_KEYS) matrix[index] = SwitchKeyWord(code);
  }
  a.dev.DumpKeyMatrix(matrix, a.ctx);
  // The first nonzero of words C, A and B, in that order, is copied into the other two.
  if (matrix[kWordC] != 0) {
    matrix[kWordB] = matrix[kWordA] = matrix[kWordC];
  } else if (matrix[kWordA] != 0) {
    matrix[kWordB] = matrix[kWordC] = matrix[kWordA];
  } else if (matrix[kWordB] != 0) {
    matrix[kWordC] = matrix[kWordA] = matrix[kWordB];
  }
  g_pfnLog("Matrix[79]=0x%08x(|), Matrix[88]=0x%08x(<>)", matrix[79], matrix[88]);
  g_pfnLog("Matrix[%d]=0x%08x, Matrix[%d]=0x%08x", 81, matrix[81], 130, matrix[130]);
  g_pfnLog("LCtrl=0x%08x, LWin=0x%08x, LAlt=0x%08x, LShift=0x%08x", matrix[5], matrix[11], matrix[17], matrix[4]);
  // Converted to device byte order after the log lines, which show host-order values.
  SwapMatrixBytes(matrix, KB_MATRIX_WORDS);
  BYTE raw[KB475_DATA_MAX];
  std::memcpy(raw, matrix, sizeof raw);
  if (a.Cancelled()) return 0;
  if (!a.drv.SetKeyMatrix(raw)) {
    g_pfnLog("SetKeyMatrix error, err=0x%x", errno);
    if (!a.goOn) return 0;
  }
  SleepMs(10);
  return 1;
}

// KB_APPLY_CONFIG, second half: the configuration block written, unless it
// could not be read from the connected keyboard.
int SaveConfig(KbApply& a) {
  HexDump(a.cfg, KB_LED_CFG_OFFSET, 0, "Cfg(Save-Global): ");
  HexDump(a.cfg + KB_LED_CFG_OFFSET, KB_LED_CFG_LEN, 0, "Cfg(Save-Pro1): ");
  // A block that could not be read from the connected keyboard is not written, and the step still
  // reports success.
  if (!a.cfgUsable) return 1;
  if (a.Cancelled()) return 0;
  if (a.drv.SetProfile(a.cfg)) {
    SleepMs(10);
    return 1;
  }
  g_pfnLog("SetProfile error, err=0x%x", errno);
  if (!a.goOn) return 0;
  SleepMs(10);
  return 1;
}

// The steps of the request's bits, in the order the keyboard takes them.
int RunSteps(KbApply& a) {
  const DWORD flags = a.ctx.flags;
  // The steps run in a fixed order: configuration read and colour table, LED groups, keys, then
  // the configuration write; a step returning 0 ends the apply.
  if ((flags & KB_APPLY_CONFIG) && !PrepareConfig(a)) return 0;
  // LED groups are sent only while the per-key effect is selected, whichever LED bit is set.
  if ((flags & (KB_APPLY_LED_ALL | KB_APPLY_LED_GROUP)) && a.perKey && !SendLedGroups(a, flags)) return 0;
  if ((flags & KB_APPLY_KEYS) && !SendKeys(a)) return 0;
  if (flags & KB_APPLY_CONFIG) return SaveConfig(a);
  return 1;
}

}  // namespace

int CDev475::Apply475(PROFILE* profile, const APPLY_CONTEXT& ctx) {
  // A null profile or a profile id of 0 is refused before anything is sent.
  if (!profile || profile->dwId == 0) return 0;
  CDrv475* drv = Drv();
  if (!drv) {
    g_pfnLog("ApplySetting: no keyboard transport");
    return 0;
  }
  const bool hasWnd = ctx.wnd && msghub::IsWindow(ctx.wnd);
  if (!hasWnd) g_pfnLog("ApplySetting: hWnd=0");
  const KB_PROFILE_BLOCK* kb = &profile->Kb;
  // perKey is true when the selected effect is the configured per-key effect number.
  KbApply a{*this, *drv, ctx, profile, kb, ctx.goWithNoDev, hasWnd, kb->Led.nSelected == ctx.Kb().EffectNum};
  a.Progress(20);

  // TellLeftOut runs even when RunSteps stopped early, reporting whatever FillMatrix collected by
  // then.
  const int result = RunSteps(a);
  TellLeftOut(a);
  // After a cancel the closing pauses are skipped; the 100% progress and its 500 ms pause happen
  // only when there is a window.
  if (!a.Cancelled()) {
    if (hasWnd) {
      a.Progress(100);
      SleepMs(500);
    }
    SleepMs(20);
  }
  return result;
}
