// The mouse family's key and macro encodings: 32-bit key codes, the 80-byte
// key matrix, and the 512-byte macro blocks with their buffer numbers.
#include <algorithm>
#include <cstring>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/keys/gun.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"

namespace {

// The mouse keeps a time in 12 bits; longer times are sent as the longest.
constexpr DWORD kMaxTime = 0xFFF;

// Clamps the time before it is split into a 4-bit high part and an 8-bit low part: 5000 becomes
// 0xFFF, so the head byte gets nibble 0xF and the second byte 0xFF, while 300 stays 0x12C.
DWORD Time12(DWORD ms) { return std::min(ms, kMaxTime); }

// Event kinds of a macro block.
constexpr BYTE KIND_BUTTON = 1;
constexpr BYTE KIND_MOVE_X = 2;
constexpr BYTE KIND_MOVE_Y = 3;
constexpr BYTE KIND_WHEEL = 4;
constexpr BYTE KIND_KEY = 5;
constexpr BYTE KIND_MODIFIER = 6;
// The kinds fit bits 4 to 6 of an event's first byte, because Head shifts them by four, which
// leaves bit 7 free for this release flag.
constexpr BYTE RELEASE_BIT = 0x80;

// Anything other than the listed button functions gives HW_CODE_NONE, which KeysToMatrix reports
// as an invalid key. The wheel pair differs only in the second byte: 0x01 for up and 0xFF, minus
// one as a byte, for down.
DWORD MouseButtonCode(DWORD value) {
  switch (value) {
    case FUN_MS_LEFT: return 0x111;
    case FUN_MS_MIDDLE: return 0x411;
    case FUN_MS_RIGHT: return 0x211;
    case FUN_MS_FORWARD: return 0x1011;
    case FUN_MS_BACK: return 0x811;
    case FUN_MS_DCLICK: return 0x2320131;
    case FUN_MS_TCLICK: return 0x3320131;
    case FUN_MS_WHEEL_UP: return 0x112;
    case FUN_MS_WHEEL_DOWN: return 0xFF12;
    default: return HW_CODE_NONE;
  }
}

// All media and application codes share the low byte 0x22 and differ in the single bit set above
// it; any other value gives HW_CODE_NONE.
DWORD MediaCode(DWORD value) {
  switch (value) {
    case FUN_MEDIA_SELECT: return 0x10022;
    case FUN_MEDIA_PLAY: return 0x822;
    case FUN_MEDIA_STOP: return 0x422;
    case FUN_MEDIA_PREV: return 0x222;
    case FUN_MEDIA_NEXT: return 0x122;
    case FUN_MEDIA_VOL_UP: return 0x4022;
    case FUN_MEDIA_VOL_DOWN: return 0x8022;
    case FUN_MEDIA_MUTE: return 0x1022;
    case FUN_APP_MAIL: return 0x100022;
    case FUN_APP_CALC: return 0x200022;
    case FUN_APP_EXPLORER: return 0x20022;
    case FUN_APP_SEARCH: return 0x1000022;
    case FUN_APP_HOME: return 0x2000022;
    case FUN_APP_BACK: return 0x4000022;
    case FUN_APP_FORWARD: return 0x8000022;
    case FUN_APP_STOP: return 0x10000022;
    case FUN_APP_REFRESH: return 0x20000022;
    case FUN_APP_FAVORITES: return 0x40000022;
    default: return HW_CODE_NONE;
  }
}

// Rapid fire: dwParameter = key << 16 | speed << 8 | count.
DWORD RapidFireCode(DWORD parameter) {
  // Example: parameter 0xA0050A is key 160, speed 5 and count 10; key 160 selects m = 0x02 with k
  // = 0x33, so the code is 0x0A050233.
  const DWORD key = (parameter >> 16) & 0xFF;
  const DWORD speed = (parameter >> 8) & 0xFF;
  const DWORD count = parameter & 0xFF;
  // k = 0x33 marks a modifier bit in m, 0x31 a button bit for the codes 240 to 244, and 0x32 an
  // ordinary key whose HID usage goes in m.
  DWORD m = 0, k = 0x33;
  switch (key) {
    case 91: m = 0x08; break;
    case 92: m = 0x80; break;
    case 160: m = 0x02; break;
    case 161: m = 0x20; break;
    case 162: m = 0x01; break;
    case 163: m = 0x10; break;
    case 164: m = 0x04; break;
    case 165: m = 0x40; break;
    case 240: m = 0x01, k = 0x31; break;
    case 241: m = 0x02, k = 0x31; break;
    case 242: m = 0x04, k = 0x31; break;
    case 243: m = 0x10, k = 0x31; break;
    case 244: m = 0x08, k = 0x31; break;
    default: m = VkToHidUsage(key), k = 0x32; break;
  }
  return count << 24 | speed << 16 | m << 8 | k;
}

// c << 24 | r << 16 | low: a macro or recoil-macro key before its buffer number.
DWORD MacroKeyCode(const ST_MACRO& m, DWORD low) {
  // Only the low byte of LoopCount is kept, and 0 is sent as 1. Repeat modes 0, 1 and 2 map to 1,
  // 2 and 4, and any other mode to 0. Example: loop 3, repeat mode 1 and low 0x70 give 0x03020070;
  // HdData later puts the buffer number into bits 8 to 15.
  DWORD c = m.LoopCount & 0xFF;
  if (c == 0) c = 1;
  DWORD r = 0;
  switch (m.nRepeatMode) {
    case 0: r = 1; break;
    case 1: r = 2; break;
    case 2: r = 4; break;
    default: r = 0; break;
  }
  return c << 24 | r << 16 | low;
}

// The kind and value of a macro event's key; false when it has no value.
// `withMoves` adds the wheel and movement codes 245 to 250.
bool TranslateKey(DWORD key, DWORD amount, bool withMoves, BYTE* kind, BYTE* value, bool* canRelease) {
  *canRelease = true;
  // These are the Windows virtual-key codes of Shift, Control, Alt and the Windows keys. The left,
  // right and generic forms of each share one modifier bit, so the block cannot tell left from
  // right.
  switch (key) {
    case 16: case 160: case 161: *kind = KIND_MODIFIER, *value = 2; return true;
    case 17: case 162: case 163: *kind = KIND_MODIFIER, *value = 1; return true;
    case 18: case 164: case 165: *kind = KIND_MODIFIER, *value = 4; return true;
    case 91: case 92: *kind = KIND_MODIFIER, *value = 8; return true;
    // Codes 240 to 244 are the mouse buttons of macro events, each one button bit.
    case 240: *kind = KIND_BUTTON, *value = 1; return true;
    case 241: *kind = KIND_BUTTON, *value = 2; return true;
    case 242: *kind = KIND_BUTTON, *value = 4; return true;
    case 243: *kind = KIND_BUTTON, *value = 8; return true;
    case 244: *kind = KIND_BUTTON, *value = 0x10; return true;
    default: break;
  }
  // Wheel and movement steps take their size from `amount`, the high byte of the event code:
  // amount 3 gives plus 3 and minus 0xFD, and amount 0 gives 0 both ways. They never carry the
  // release bit, because canRelease is false.
  if (withMoves && key >= 245 && key <= 250) {
    *canRelease = false;
    const BYTE plus = static_cast<BYTE>(amount), minus = static_cast<BYTE>(0x100 - amount);
    switch (key) {
      case 245: *kind = KIND_WHEEL, *value = plus; break;
      case 246: *kind = KIND_WHEEL, *value = minus; break;
      case 247: *kind = KIND_MOVE_Y, *value = minus; break;
      case 248: *kind = KIND_MOVE_Y, *value = plus; break;
      case 249: *kind = KIND_MOVE_X, *value = minus; break;
      default: *kind = KIND_MOVE_X, *value = plus; break;
    }
    return true;
  }
  *kind = KIND_KEY;
  *value = VkToHidUsage(key);
  // Any other code is a keyboard key. The function returns false when VkToHidUsage gives 0, yet
  // kind and value are still set, so a caller may write the event anyway.
  return *value != 0;
}

// Builds one macro block: a two-byte event count, high byte first, followed by three-byte events
// starting at byte 2. Put checks no bounds, so callers must ask Fits first or limit the events as
// MsMacroCut does.
class CBlockWriter {
 public:
  explicit CBlockWriter(BYTE* dest) : m_dest(dest) { std::memset(dest, 0, MS_MACRO_DATA); }
  // A whole block holds (MS_MACRO_DATA - 2) / 3 events. Fits(2) is asked before a
  // press-and-release pair so that neither event is written alone.
  bool Fits(int events) const { return m_pos + 3 * static_cast<size_t>(events) <= MS_MACRO_DATA; }
  void Put(BYTE b0, BYTE b1, BYTE b2) {
    m_dest[m_pos] = b0;
    m_dest[m_pos + 1] = b1;
    m_dest[m_pos + 2] = b2;
    m_pos += 3;
    ++m_count;
  }
  // b0 of an event: kind, bits 8-11 of a 12-bit time, release bit.
  static BYTE Head(BYTE kind, DWORD time, bool release) {
    // Example: kind 5, time 300 = 0x12C and release give 0x50 | 0x01 | 0x80 = 0xD1, and Low(300)
    // is 0x2C.
    return static_cast<BYTE>(kind << 4 | ((Time12(time) >> 8) & 0xF) | (release ? RELEASE_BIT : 0));
  }
  static BYTE Low(DWORD time) { return static_cast<BYTE>(Time12(time) & 0xFF); }
  // Returns null before the first Put, so callers test the result before touching the last event.
  BYTE* Last() { return m_count ? m_dest + m_pos - 3 : nullptr; }
  // Writes the event count into the two header bytes and returns the bytes used, header included;
  // three events give 11.
  int Finish() {
    m_dest[0] = static_cast<BYTE>(m_count >> 8);
    m_dest[1] = static_cast<BYTE>(m_count);
    return static_cast<int>(m_pos);
  }

 private:
  BYTE* m_dest;
  size_t m_pos = 2;
  int m_count = 0;
};

// A macro or recoil-macro key whose record the apply's copies lack.
bool PlaysMissingRecord(const KeyInfo& k, const APPLY_CONTEXT& ctx) {
  // Separates a key whose record is absent from the context from one whose function simply has no
  // code, so KeysToMatrix can drop the first quietly and report the second.
  if (FuncType(k) == FUN_TYPE_MACRO) return !ctx.FindMacro(k.dwMacroId);
  if (FuncType(k) == FUN_TYPE_BULLET) return !ctx.FindBullet(k.dwMacroId);
  return false;
}

}  // namespace

// The CMacroSet is local, so whatever context CurrentApplyContext builds from it is used only for
// this one KeyCode call.
DWORD CDev7163::keyinfo_to_hardware_code(const KeyInfo* key) {
  if (!key) return HW_CODE_NONE;
  CMacroSet played;
  return KeyCode(key, CurrentApplyContext(played, *key));
}

DWORD CDev7163::KeyCode(const KeyInfo* key, const APPLY_CONTEXT& ctx) {
  if (!key) return HW_CODE_NONE;
  const DWORD type = FuncType(*key);
  const DWORD value = FuncValue(*key);
  switch (type) {
    case FUN_TYPE_MOUSE:
      return MouseButtonCode(value);
    case FUN_TYPE_KEY:
      // The second key's HID usage goes in bits 24 to 31, the first key's in bits 16 to 23, the
      // modifier byte in bits 8 to 15, and the type byte 0x21 at the bottom.
      return static_cast<DWORD>(VkToHidUsage(key->byVk2)) << 24 | static_cast<DWORD>(VkToHidUsage(key->byVk)) << 16 |
             static_cast<DWORD>(key->byModifiers) << 8 | 0x21;
    case FUN_TYPE_MEDIA:
    case FUN_TYPE_APP:
      return MediaCode(value);
    case FUN_TYPE_MACRO: {
      const ST_MACRO* m = ctx.FindMacro(key->dwMacroId);
      if (!m) {
        g_pfnLog("keyinfo_to_hardware_code can't find macro id 0x%x", key->dwMacroId);
        return HW_CODE_NONE;
      }
      // The low byte 0x70 marks a macro and 0x60 a recoil macro. A key whose record is not in the
      // context gets HW_CODE_NONE and is then sent without function.
      return MacroKeyCode(*m, 0x70);
    }
    case FUN_TYPE_BULLET: {
      const ST_MACRO* m = ctx.FindBullet(key->dwMacroId);
      if (!m) {
        g_pfnLog("get_macro_by_id_mcb can't find macro id 0x%x", key->dwMacroId);
        return HW_CODE_NONE;
      }
      return MacroKeyCode(*m, 0x60);
    }
    case FUN_TYPE_HARDWARE:
    case FUN_TYPE_EXKEY:
      g_pfnLog("FUN_HW dwHdCode=0x%x", key->dwParameter);
      // Hardware and extended keys already hold their device code, which is passed on unchanged.
      return key->dwParameter;
    case FUN_TYPE_SPECIAL:
      switch (value) {
        case FUN_KEY_OFF: return 0x150;
        case FUN_RGB: return 0x250;
        case FUN_DPI_UP: return 0x141;
        case FUN_DPI_DOWN: return 0x241;
        case FUN_DPI_LOOP: return 0x41;
        case FUN_MODE_SWITCH: return 0x650;
        case FUN_REPORT_SWITCH: return 0x450;
        case FUN_CUSTOM_KEY: return key->dwParameter;
        case FUN_RGB_SWITCH: return 0x750;
        case FUN_KEY_SNIPE: return 0x950;
        case FUN_GAME_KEY: return 0x850;
        case FUN_GAME_GUN: return GunToHardwareCode(key);
        case FUN_SNIPE: {
          // The lock code of entry dwParameter (from 1) of the sensor's DPI list.
          const ST_DPI* table = FindSensorDpiTable(ctx.sensor);
          const DWORD entry = key->dwParameter;
          // The entry is counted from 1: entry 0, or one beyond nNum or SENSOR_MAX_DPI_STEPS,
          // gives HW_CODE_NONE. Example: entry 2 with DpiLk[1] = 0x0C gives 0x0C42.
          if (!table || entry < 1 || entry > table->nNum || entry > SENSOR_MAX_DPI_STEPS) return HW_CODE_NONE;
          return static_cast<DWORD>(table->DpiLk[entry - 1]) << 8 | 0x42;
        }
        case FUN_FIRE:
          return RapidFireCode(key->dwParameter);
        default:
          return HW_CODE_NONE;
      }
    default:
      return HW_CODE_NONE;
  }
}

// StMacro_To_HdMacro uses this to choose what to write, and MsMacroCutMessage uses it to tell the
// user, so both agree on how many events the mouse gets.
MACRO_CUT MsMacroCut(const ST_MACRO& macro) {
  // The list ends at the first event whose key (the code's low byte) and
  // delay are both 0; a key-0 event with a delay is a step, not the end.
  const int events = EventListLength(&macro, MACRO_EVENT_SLOTS);
  // A macro longer than the block is cut by the macro cut rule: the events
  // kept and a release of every key, modifier and button still held there.
  // What the mouse holds is a kind and value: both Shift keys are one.
  const int room = static_cast<int>((MS_MACRO_DATA - 2) / 3);
  // When all events fit, every one is kept and nothing needs releasing.
  if (events <= room) return {events, {}};
  return CutMacroEvents(
      macro.Events, room,
      [](const MACRO_EVENT& e) {
        BYTE kind = 0, value = 0;
        bool canRelease = true;
        // Wheel and movement steps (canRelease false) and keys without a HID usage map to 0,
        // meaning they hold nothing.
        if (!TranslateKey(e.wCode & 0xFF, e.wCode >> 8, true, &kind, &value, &canRelease) || !canRelease)
          return WORD(0);
        return WORD(kind << 8 | value);
      },
      [room](int kept, int releases) { return kept + releases <= room; });
}

// Returns empty text when the macro is not found or fits whole; otherwise the text gives the total
// event count and the kept count.
std::u16string MsMacroCutMessage(DWORD macroId) {
  const ST_MACRO* m = FindMacro(macroId);
  if (!m) return {};
  const int events = EventListLength(m, MACRO_EVENT_SLOTS), held = MsMacroCut(*m).events;
  if (held >= events) return {};
  return FromUtf8(MessageText(u"tc_ms_macro_cut",
                              "This macro has %1 events, more than the mouse holds: it plays the first %2, then "
                              "releases every key still held. The rest is not sent.",
                              {std::to_string(events), std::to_string(held)}));
}

// The number of events written is cut.events plus the releases, which MsMacroCut keeps within the
// block, so no Fits check is needed here.
int CDev7163::StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) {
  if (!macro || !dest) return 0;
  CBlockWriter w(dest);
  const int events = EventListLength(macro, MACRO_EVENT_SLOTS);
  const MACRO_CUT cut = MsMacroCut(*macro);
  if (cut.events < events)
    g_pfnLog("StMacro_To_HdMacro: %s cut to %d of %d events, %d keys released", ToUtf8(MacroName(macro)).c_str(),
             cut.events, events, int(cut.releases.size()));
  for (int i = 0; i < cut.events; ++i) {
    const MACRO_EVENT& e = macro->Events[i];
    const DWORD key = e.wCode & 0xFF, amount = e.wCode >> 8, delay = e.Delay();
    BYTE kind = 0, value = 0;
    bool canRelease = true;
    // A key without a HID usage is still written, with value 0, so its time stays in the sequence.
    if (!TranslateKey(key, amount, true, &kind, &value, &canRelease))
      g_pfnLog("StMacro_To_HdMacro: get wrong hid");
    BYTE low = CBlockWriter::Low(delay);
    // A low time byte of 0 is raised to 1, so delay 0 goes as 1, and delay 256 (high nibble 1, low
    // byte 0) goes as 257.
    if (low == 0) low = 1;
    // The release bit is set only when wState is 0 and the event can be released.
    w.Put(CBlockWriter::Head(kind, delay, canRelease && e.wState == 0), low, value);
  }
  // Released after the shortest time, the last pressed first.
  for (const WORD held : cut.releases)
    w.Put(CBlockWriter::Head(BYTE(held >> 8), 0, true), 1, BYTE(held));
  return w.Finish();
}

// Recoil macros are not cut. Events are written until the next one does not fit; the rest is then
// dropped, and no releases are added.
int CDev7163::StMacro_To_HdMacro_Bullet(const ST_MACRO* macro, BYTE* dest) {
  if (!macro || !dest) return 0;
  CBlockWriter w(dest);
  const int events = EventListLength(macro, MACRO_EVENT_SLOTS);
  for (int i = 0; i < events; ++i) {
    const MACRO_EVENT& e = macro->Events[i];
    const DWORD key = e.wCode & 0xFF, amount = e.wCode >> 8, state = e.wState, delay = e.Delay();
    // A move event keeps x in the low byte of wState and y in the high byte, each a one-byte step.
    if (key == MACRO_CODE_MOVE) {
      const BYTE x = static_cast<BYTE>(state), y = static_cast<BYTE>(state >> 8);
      if (x) {
        if (!w.Fits(1)) break;
        // Both axes: the second event carries the pause.
        const DWORD t = y ? 0 : delay;
        w.Put(CBlockWriter::Head(KIND_MOVE_X, t, false), CBlockWriter::Low(t), x);
      }
      if (y) {
        if (!w.Fits(1)) break;
        w.Put(CBlockWriter::Head(KIND_MOVE_Y, delay, false), CBlockWriter::Low(delay), y);
      }
      // A move of zero on both axes that has a delay still goes as an X step of 0, so the pause is
      // kept.
      if (!x && !y && delay) {
        if (!w.Fits(1)) break;
        w.Put(CBlockWriter::Head(KIND_MOVE_X, delay, false), CBlockWriter::Low(delay), 0);
      }
      continue;
    }
    // Wheel steps take their size from wState, not from amount, and a step of 0 is skipped.
    if (key == 245 || key == 246) {
      const BYTE v = static_cast<BYTE>(state);
      if (!v) continue;
      if (!w.Fits(1)) break;
      w.Put(CBlockWriter::Head(KIND_WHEEL, delay, false), CBlockWriter::Low(delay), v);
      continue;
    }
    BYTE kind = 0, value = 0;
    bool canRelease = true;
    if (!TranslateKey(key, amount, false, &kind, &value, &canRelease)) {
      g_pfnLog("StMacro_To_HdMacro: get wrong hid");
      continue;
    }
    // With a non-zero amount the key is a single event, marked as a release when wState is 0.
    if (amount != 0) {
      if (!w.Fits(1)) break;
      w.Put(CBlockWriter::Head(kind, delay, state == 0), CBlockWriter::Low(delay), value);
    } else if (state == 0) {
      // This form has room for an 8-bit time only.
      if (!w.Fits(1)) break;
      // The head byte holds only the kind here, with no high time bits and no release bit; the
      // delay is capped at 255.
      w.Put(static_cast<BYTE>(kind << 4), static_cast<BYTE>(std::min<DWORD>(delay, 0xFF)), value);
    } else {
      // Pressed for `state` milliseconds, then released after `delay`.
      if (!w.Fits(2)) break;
      w.Put(CBlockWriter::Head(kind, state, false), CBlockWriter::Low(state), value);
      w.Put(CBlockWriter::Head(kind, delay, true), CBlockWriter::Low(delay), value);
    }
  }
  // Only the last event's low time byte is raised from 0 to 1; earlier zero bytes stay as they
  // are.
  if (BYTE* last = w.Last(); last && last[1] == 0) last[1] = 1;
  return w.Finish();
}

// Converts the 1-based dwMatrixInx of DefMsKey(0, key) to a 0-based place: index 3 gives place 2,
// which is bytes 8 to 11. Returns -1 when the mouse lacks the key, the key number reaches
// MS_MATRIX_KEYS, or the index lies outside 1 to MS_MATRIX_KEYS.
int MsKeyPlace(const APPLY_CONTEXT& ctx, int key) {
  if (!MsHasKey(ctx.MsKeyCount(), key) || key >= MS_MATRIX_KEYS) return -1;
  const int index = ctx.DefMsKey(0, key).dwMatrixInx;
  return index >= 1 && index <= MS_MATRIX_KEYS ? index - 1 : -1;
}

void CDev7163::KeysToMatrix(const KeyInfo* keys, BYTE* dest, const APPLY_CONTEXT& ctx) {
  DWORD codes[MS_MATRIX_KEYS];
  // Every place starts as MS_KEY_NONE, so unassigned keys, keys without a place and invalid keys
  // all end up with that code.
  std::fill(std::begin(codes), std::end(codes), MS_KEY_NONE);
  for (int j = 0; j < MS_MATRIX_KEYS && keys; ++j) {
    const KeyInfo& k = keys[j];
    // A function code of 0 marks an unassigned key.
    if (k.dwFuncCode == 0) continue;
    // A key the mouse does not have, or one without a place, is not sent.
    const int place = MsKeyPlace(ctx, j);
    if (place < 0) continue;
    const DWORD code = KeyCode(&k, ctx);
    if (code == HW_CODE_NONE && PlaysMissingRecord(k, ctx)) {
      // Sent without function; the apply names it among the keys so sent.
      g_pfnLog("Key %d plays the missing record 0x%x: sent without function", j, k.dwMacroId);
      continue;
    }
    if (code == HW_CODE_NONE) {
      // Each other key without a code gets its own message box and stays MS_KEY_NONE.
      TellWhenDone(StrFormat("Invalid key %d: FunID=0x%x, MacroID=0x%x, Name=%s", j, k.dwFuncCode, k.dwMacroId,
                             ToUtf8(GetKeyFunctionText(k)).c_str()),
                   "", MB_OK, ctx.wnd);
      continue;
    }
    codes[place] = code;
  }
  // Recoil-macro and gun keys are numbered in matrix order.
  DWORD running = 0;
  // Only codes with low byte 0x60 are numbered, in place order: such keys at places 1, 4 and 9 get
  // low bytes 0x61, 0x62 and 0x63. The counter keeps four bits, so a sixteenth such key would get
  // 0x60 again.
  for (DWORD& c : codes)
    if ((c & 0xFF) == 0x60) c = (c & ~0xFu) | (++running & 0xF);
  // Each code is stored little-endian in four bytes starting at place * 4.
  for (int i = 0; i < MS_MATRIX_KEYS; ++i)
    for (int b = 0; b < 4; ++b) dest[i * 4 + b] = static_cast<BYTE>(codes[i] >> (8 * b));
}

namespace {

// GetCode and SetCode read and write the same little-endian layout that KeysToMatrix uses.
DWORD GetCode(const BYTE* matrix, int i) {
  return DWORD(matrix[i * 4]) | DWORD(matrix[i * 4 + 1]) << 8 | DWORD(matrix[i * 4 + 2]) << 16 |
         DWORD(matrix[i * 4 + 3]) << 24;
}

void SetCode(BYTE* matrix, int i, DWORD code) {
  for (int b = 0; b < 4; ++b) matrix[i * 4 + b] = static_cast<BYTE>(code >> (8 * b));
}

// Recoil macros have device buffers of their own (11 to 20) on variant type 2.
bool BulletsNumberedApart(const APPLY_CONTEXT& ctx) { return !MsMacroCapacity(ctx.msFw).Shared(); }

// Next free buffer number of the apply's macro copies, -1 when none is left.
// Numbers given out earlier in this apply (other modes included) stay taken.
int NextMacroNumber(const APPLY_CONTEXT& ctx) {
  // Returns the lowest number not in use; for example, copies holding buffers 1, 2 and 4 give 3. A
  // BufferID of 0 means the copy has no number yet.
  bool used[MS_MAX_BLOCKS + 1] = {};
  auto mark = [&used](const ST_MACRO& m) {
    if (m.BufferID >= 1 && m.BufferID <= MS_MAX_BLOCKS) used[m.BufferID] = true;
  };
  if (!ctx.macros) return -1;
  for (const ST_MACRO& m : ctx.macros->m_macros) mark(m);
  if (!BulletsNumberedApart(ctx))
    for (const ST_MACRO& m : ctx.macros->m_bullets) mark(m);
  for (int n = 1; n <= MS_MAX_BLOCKS; ++n)
    if (!used[n]) return n;
  return -1;
}

int NextBulletNumber(const APPLY_CONTEXT& ctx) {
  // With shared buffers a recoil macro takes the next number of the common pool; when they are
  // kept apart, only recoil copies count.
  if (!BulletsNumberedApart(ctx)) return NextMacroNumber(ctx);
  if (!ctx.macros) return -1;
  bool used[MS_MAX_BLOCKS + 1] = {};
  for (const ST_MACRO& m : ctx.macros->m_bullets)
    if (m.BufferID >= 1 && m.BufferID <= MS_MAX_BLOCKS) used[m.BufferID] = true;
  for (int n = 1; n <= MS_MAX_BLOCKS; ++n)
    if (!used[n]) return n;
  return -1;
}

}  // namespace

// Builds the matrix first, then gives each macro and recoil macro a buffer number and a block. The
// return value packs both counts: 2 macros and 1 recoil macro give 2 + 65536 = 65538.
int CDev7163::HdData(const KeyInfo* keys, MS_HD_DATA* out, const APPLY_CONTEXT& ctx) {
  std::memset(out, 0, sizeof *out);
  if (!keys) return 0;
  KeysToMatrix(keys, out->matrix, ctx);

  // Macros are numbered before recoil macros, so in a shared pool the macros get the lower
  // numbers.
  for (int pass = 0; pass < 2; ++pass) {
    const bool bullets = pass == 1;
    const DWORD type = bullets ? FUN_TYPE_BULLET : FUN_TYPE_MACRO;
    for (int j = 0; j < MS_MATRIX_KEYS; ++j) {
      const KeyInfo& k = keys[j];
      if (FuncType(k) != type) continue;
      ST_MACRO* m = bullets ? ctx.FindBullet(k.dwMacroId) : ctx.FindMacro(k.dwMacroId);
      if (!m) {
        g_pfnLog("Key[%d][%d] Set To Macro NULL", 0, j);
        // A missing record is listed only for a key the mouse sends, which are the same keys
        // KeysToMatrix leaves without function.
        if (MsKeyPlace(ctx, j) >= 0) out->missing[out->missingCount++] = j;
        continue;
      }
      g_pfnLog("Key[%d][%d] Set To Macro 0x%08x, Macro_Buffer_ID=%d", 0, j, m->dwId, m->BufferID);
      g_pfnLog("Macro Name= %s", ToUtf8(MacroName(m)).c_str());
      // The key's own place: a stored matrix index never takes another key's.
      const int index = MsKeyPlace(ctx, j);
      if (index < 0) {
        // A key the mouse has but without a valid matrix index gets a warning box; a key beyond
        // the mouse's key count is only logged.
        if (MsHasKey(ctx.MsKeyCount(), j))
          TellWhenDone("Matrix inx warning", "Warning", MB_OK | MB_ICONWARNING, ctx.wnd);
        else
          g_pfnLog("Key[%d][%d]: the mouse has %d keys, key not sent", 0, j, ctx.MsKeyCount());
        continue;
      }
      // BufferID 0 means the record has no number in this apply yet. A record numbered earlier, by
      // another key or another mode, is not encoded again; its key just gets that number.
      if (m->BufferID == 0) {
        const int number = bullets ? NextBulletNumber(ctx) : NextMacroNumber(ctx);
        int& count = bullets ? out->bulletCount : out->macroCount;
        // The count check keeps the block arrays within MS_MAX_BLOCKS even when a number is still
        // free.
        if (number < 0 || count >= MS_MAX_BLOCKS) {
          // The mouse has no buffer left: the key is sent without function,
          // and the apply tells the user which keys went so.
          g_pfnLog("Key[%d][%d]: no device buffer left for 0x%08x, key disabled", 0, j, m->dwId);
          // The key's place is cleared so it sends nothing, rather than a macro code without a
          // buffer.
          SetCode(out->matrix, index, MS_KEY_NONE);
          out->leftOut[out->leftOutCount++] = j;
          continue;
        }
        // Writing the number into the context's copy marks it as taken for NextMacroNumber and
        // NextBulletNumber, and lets later keys that play the same record share the block.
        m->BufferID = static_cast<BYTE>(number);
        g_pfnLog("New Assign Buffer_ID= %d", number);
        BYTE* block = bullets ? out->bullet[count] : out->macro[count];
        if (bullets) {
          StMacro_To_HdMacro_Bullet(m, block);
          out->bulletNumber[count] = number;
        } else {
          StMacro_To_HdMacro(m, block);
          out->macroNumber[count] = number;
        }
        ++count;
        if (ctx.debugLevel) HexDump(block, MS_MACRO_DATA, 16, bullets ? "Bullet HdData: " : "HdData: ");
      }
      // Bits 8 to 15 take the buffer number, and recoil macros also get bit 15: code 0x03020070
      // with buffer 5 gives 0x03020570, and 0x01010061 with buffer 2 gives 0x01018261.
      DWORD code = (GetCode(out->matrix, index) & ~0xFF00u) | static_cast<DWORD>(m->BufferID) << 8;
      if (bullets) code |= 0x8000;
      SetCode(out->matrix, index, code);
      g_pfnLog("Matrix[%d][%d] = 0x%08x", 0, index, code);
    }
  }

  g_pfnLog("-------KeyMode%d", 0);
  for (int i = 0; i < MS_MATRIX_KEYS; ++i) g_pfnLog("Matrix[%d][%d] = 0x%08x", 0, i, GetCode(out->matrix, i));
  return out->macroCount + 65536 * out->bulletCount;
}

// These methods forward to the profile store's free functions of the same names.
void CDev7163::InitProfile(PROFILE* profile) { ResetMsProfile(profile); }

void CDev7163::SetProfileSensor(PROFILE* profile, DWORD sensor) { ::SetProfileSensor(profile, sensor); }

KeyInfo* CDev7163::GetKeyTable(PROFILE* profile, int mode, int keySet) {
  return ::GetKeyTable(profile, mode, keySet);
}
