#include "core/store/macrorules.h"

#include <algorithm>
#include <cstring>

#include "base/blankname.h"
#include "base/strutil.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"

namespace {

// Delay put between the halves of an inserted click or stroke.
constexpr DWORD kInsertedHalfDelay = 50;

bool IsMouseMoveCode(DWORD low) { return low >= MACRO_CODE_WHEEL_UP && low <= MACRO_CODE_MOVE_KIND; }

std::u16string MsText(DWORD ms) { return FromUtf8(StrFormat("%u ms", unsigned(ms))); }

// Cuts a text to n UTF-16 units without splitting a surrogate pair.
std::u16string CutTo(std::u16string_view s, size_t n) {
  if (s.size() <= n) return std::u16string(s);
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return std::u16string(s.substr(0, n));
}

// A row that the cleaning drops when it comes before the first event that
// starts the macro: delays, and releases of keys and buttons.
bool DroppedBeforeStart(const MACRO_ROW& r) {
  if (r.nType == MACRO_ROW_DELAY) return true;
  return r.nType == MACRO_ROW_RELEASED && !IsMouseMoveCode(r.dwValue & 0xFF);
}

bool IsKeyRow(const MACRO_ROW& r) { return r.nType == MACRO_ROW_PRESSED || r.nType == MACRO_ROW_RELEASED; }

// A key or button row, whose press the device holds until its release (the
// wheel steps of the insert menu are key rows of codes 245 and 246, held by
// nothing).
bool HoldsKey(const MACRO_ROW& r) {
  return IsKeyRow(r) && MacroHeldKey(MakeMacroEvent(WORD(r.dwValue & 0xFF), 0, 0)) != 0;
}

// One event of cleaned rows: the event, its row and the end of its rows (its
// delay row included).
struct ROW_EVENT {
  MACRO_EVENT event;
  size_t row;
  size_t end;
};

// The events cleaned rows make: one per key, movement or wheel row, the delay
// row after it as its delay; a key row without a code and without a delay is
// left out (alone it would end the list).
std::vector<ROW_EVENT> EventsOfRows(const MACRO_ROWS& rows) {
  std::vector<ROW_EVENT> events;
  for (size_t i = 0; i < rows.size(); ++i) {
    const MACRO_ROW& r = rows[i];
    if (r.nType == MACRO_ROW_DELAY) continue;  // a delay row after a dropped row
    const bool delayFollows = i + 1 < rows.size() && rows[i + 1].nType == MACRO_ROW_DELAY;
    const DWORD delay = delayFollows ? rows[i + 1].dwValue : 0;
    WORD code, state = 0;
    if (IsKeyRow(r)) {
      code = static_cast<WORD>(r.dwValue & 0xFF);
      state = r.nType == MACRO_ROW_PRESSED ? 1 : 0;
      if (code == 0 && !delay) continue;
    } else {
      code = static_cast<WORD>(r.dwValue & 0xFFFF);
    }
    events.push_back({MakeMacroEvent(code, state, delay), i, delayFollows ? i + 2 : i + 1});
    if (delayFollows) ++i;
  }
  return events;
}

// The row after which the rest of a split delay waits, put after `kept`
// (the cleaned rows so far); `after` are the rows that follow the delays. It
// changes no key's state on the device: a wheel or movement row is followed
// by one of 0; otherwise a key or button that is up at that point is released
// again (a release of a key the device does not hold sends nothing new):
// the last one released before and not pressed since, else one pressed
// later and not held now. Without such a key a movement of 0 carries it.
MACRO_ROW SplitCarrier(const MACRO_ROWS& kept, const MACRO_ROWS& after) {
  const MACRO_ROW& before = kept.back();
  if (before.nType == MACRO_ROW_WHEEL || before.nType == MACRO_ROW_MOVE) return MouseMoveRow(before.dwValue & 0xFF, 0);
  bool held[256] = {};
  for (const MACRO_ROW& r : kept)
    if (HoldsKey(r)) held[r.dwValue & 0xFF] = r.nType == MACRO_ROW_PRESSED;
  auto releaseOf = [](MACRO_ROW r) {
    r.nType = MACRO_ROW_RELEASED;
    return r;
  };
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    if (HoldsKey(*it) && it->nType == MACRO_ROW_RELEASED && !held[it->dwValue & 0xFF]) return *it;
  for (const MACRO_ROW& r : after)
    if (HoldsKey(r) && r.nType == MACRO_ROW_PRESSED && !held[r.dwValue & 0xFF]) return releaseOf(r);
  return MouseMoveRow(MACRO_CODE_MOVE_LEFT, 0);
}

}  // namespace

// ---- Limits ----

MACRO_LIMITS MacroLimitsFor(int msFw, int kbFw) {
  if (msFw && kbFw) return {32, 25627, 255, 128, 1};
  if (msFw) return {168, 4095, 255, 506, 1};
  if (kbFw) return {60, 65280, 65535, 128, 1};
  return {0, 0, 65535, 128, 1};
}

MACRO_LIMITS CurrentMacroLimits() {
  return {g_nMacroMaxEvents, g_nMacroMaxDelay, g_nMacroMaxLoop, g_nMacroMaxBytes, g_nMacroMinDelay};
}

int MacroEventMaximum(const MACRO_LIMITS& limits) {
  if (limits.nMaxEvents <= 0) return MACRO_MAX_EVENTS;
  return std::min(limits.nMaxEvents, MACRO_MAX_EVENTS);
}

int MacroDelayMaximum(const MACRO_LIMITS& limits) { return DelayMaximum(limits.nMaxDelay); }

VALUE_RANGE MacroDelayRange(const MACRO_LIMITS& limits) {
  const int max = MacroDelayMaximum(limits);
  return {std::clamp(limits.nMinDelay, 0, max), max};
}

VALUE_RANGE LoopCountRange(const MACRO_LIMITS& limits) { return {1, std::max(1, limits.nMaxLoop)}; }

// ---- Rows ----

MACRO_ROW KeyRow(DWORD code, bool pressed) {
  return {pressed ? MACRO_ROW_PRESSED : MACRO_ROW_RELEASED, code, GetVkName(code & 0xFF)};
}

MACRO_ROW DelayRow(DWORD ms) { return {MACRO_ROW_DELAY, ms, MsText(ms)}; }

MACRO_ROW MouseMoveRow(DWORD code, DWORD amount) {
  const DWORD low = code & 0xFF;
  const int type = low == MACRO_CODE_WHEEL_UP || low == MACRO_CODE_WHEEL_DOWN ? MACRO_ROW_WHEEL : MACRO_ROW_MOVE;
  return {type, (amount & 0xFF) << 8 | low, FormatMouseEventText(low, amount & 0xFF)};
}

std::u16string FormatMouseEventText(DWORD code, DWORD amount) {
  std::u16string dir;
  switch (code & 0xFF) {
    case 245: dir = g_Text.tc_scrollup(); break;
    case 246: dir = g_Text.tc_scrolldown(); break;
    case 247: dir = g_Text.tc_macro_msg27(); break;
    case 248: dir = g_Text.tc_macro_msg28(); break;
    case 249: dir = g_Text.tc_macro_msg25(); break;
    case 250: dir = g_Text.tc_macro_msg26(); break;
    case 251: return g_Text.tc_macro_msg29();
    default: break;
  }
  return dir + FromUtf8(StrFormat(" %u", unsigned(amount)));
}

MACRO_ROWS MacroToRows(const ST_MACRO& rec, const MACRO_LIMITS& limits) {
  MACRO_ROWS rows;
  const int n = EventListLength(&rec, MacroEventMaximum(limits));
  for (int i = 0; i < n; ++i) {
    const MACRO_EVENT& e = rec.Events[i];
    const DWORD delay = e.Delay();
    const DWORD low = e.wCode & 0xFF;
    if (IsMouseMoveCode(low))
      rows.push_back(MouseMoveRow(low, e.wCode >> 8));
    else
      rows.push_back({e.wState ? MACRO_ROW_PRESSED : MACRO_ROW_RELEASED, e.wCode, GetVkName(low)});
    if (delay) rows.push_back(DelayRow(delay));
  }
  return rows;
}

void NormalizeRows(MACRO_ROWS& rows, const MACRO_LIMITS& limits) {
  size_t start = 0;
  while (start < rows.size() && DroppedBeforeStart(rows[start])) ++start;
  const unsigned long long max = static_cast<unsigned long long>(MacroDelayMaximum(limits));
  MACRO_ROWS out;
  out.reserve(rows.size());
  for (size_t i = start; i < rows.size();) {
    if (rows[i].nType != MACRO_ROW_DELAY) {
      out.push_back(rows[i++]);
      continue;
    }
    const size_t first = i;
    unsigned long long total = 0;
    for (; i < rows.size() && rows[i].nType == MACRO_ROW_DELAY; ++i) total += rows[i].dwValue;
    if (i - first == 1 && total <= max) {
      out.push_back(rows[first]);  // a lone delay within the limit stays as it is
      continue;
    }
    // Before the run stands an event row: the leading delays were dropped.
    const MACRO_ROW carrier = SplitCarrier(out, MACRO_ROWS(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end()));
    out.push_back(DelayRow(DWORD(std::min(total, max))));
    for (unsigned long long rest = total - std::min(total, max); rest > 0; rest -= std::min(rest, max)) {
      out.push_back(carrier);
      out.push_back(DelayRow(DWORD(std::min(rest, max))));
    }
  }
  rows.swap(out);
}

MACRO_ROWS_CUT CutRowsToEventMaximum(MACRO_ROWS& rows, const MACRO_LIMITS& limits, int eventsAfter) {
  const std::vector<ROW_EVENT> events = EventsOfRows(rows);
  const int max = MacroEventMaximum(limits);
  const int total = static_cast<int>(events.size()) + std::max(0, eventsAfter);
  if (total <= max) return {};
  std::vector<MACRO_EVENT> plain;
  plain.reserve(events.size());
  for (const ROW_EVENT& e : events) plain.push_back(e.event);
  const MACRO_CUT cut =
      CutMacroEvents(plain.data(), std::min(static_cast<int>(plain.size()), max), MacroHeldKey,
                     [max](int kept, int releases) { return kept + releases <= max; });
  const size_t keptRows = cut.events > 0 ? events[size_t(cut.events) - 1].end : 0;
  MACRO_ROWS out(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keptRows));
  MACRO_ROWS_CUT result;
  result.nLeftOut = total - cut.events;
  for (const WORD key : cut.releases) {
    // A copy of the key's last press: a button keeps the text of its menu item.
    MACRO_ROW release = KeyRow(key, false);
    for (auto it = out.rbegin(); it != out.rend(); ++it)
      if (it->nType == MACRO_ROW_PRESSED && (it->dwValue & 0xFF) == key) {
        release = *it;
        release.nType = MACRO_ROW_RELEASED;
        break;
      }
    result.released.push_back(release.text);
    out.push_back(std::move(release));
  }
  rows.swap(out);
  return result;
}

int RowsToMacro(MACRO_ROWS rows, ST_MACRO* rec, const MACRO_LIMITS& limits, int eventsAfter) {
  if (!rec) return 0;
  NormalizeRows(rows, limits);
  CutRowsToEventMaximum(rows, limits, eventsAfter);
  for (const MACRO_ROW& r : rows)
    if (IsKeyRow(r) && (r.dwValue & 0xFF) == 0) {
      g_pfnLog("Capture keycode=0");
      if (g_nDebugLevel != 0) SysMessageBox(nullptr, "Capture keycode=0", "Warning", MB_OK);
    }
  MACRO_EVENT slots[MACRO_EVENT_SLOTS] = {};
  int n = 0;
  for (const ROW_EVENT& e : EventsOfRows(rows)) {
    if (n >= MACRO_MAX_EVENTS) break;  // the cut holds the maximum; the last slot stays the end
    slots[n++] = e.event;
  }
  std::memcpy(rec->Events, slots, sizeof slots);
  return n;
}

int CleanedEventCount(MACRO_ROWS rows, const MACRO_LIMITS& limits) {
  NormalizeRows(rows, limits);
  return RowEventCount(rows);
}

int RowEventCount(const MACRO_ROWS& rows) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                        [](const MACRO_ROW& r) { return r.nType != MACRO_ROW_DELAY; }));
}

bool RowsHaveRoom(const MACRO_ROWS& rows, int newEvents, const MACRO_LIMITS& limits) {
  const int keyRows = static_cast<int>(std::count_if(rows.begin(), rows.end(), IsKeyRow));
  if (2 + 3 * keyRows >= limits.nBufBytes) return false;
  return RowEventCount(rows) + newEvents <= MacroEventMaximum(limits);
}

// ---- Inserting and editing ----

std::vector<MACRO_INSERT_ITEM> MacroInsertItems(DWORD msKeyMask, int msFw) {
  std::vector<MACRO_INSERT_ITEM> items;
  items.push_back({MACRO_INSERT_STROKE, g_Text.tc_stroke()});
  items.push_back({MACRO_INSERT_DELAY, g_Text.tc_macro_msg16()});
  const std::u16string mouse[7] = {g_Text.tc_click(),   g_Text.tc_menu(),     g_Text.tc_middle(),
                                   g_Text.tc_forward(), g_Text.tc_back(),     g_Text.tc_scrollup(),
                                   g_Text.tc_scrolldown()};
  for (int i = 0; i < 7; ++i)
    if (msKeyMask & (1u << i)) items.push_back({MACRO_CODE_LEFT + DWORD(i), mouse[i]});
  if (msFw == 18 || msFw == 274 || msFw == 530) {
    items.push_back({MACRO_INSERT_WHEEL, g_Text.tc_macro_msg23()});
    items.push_back({MACRO_INSERT_MOVE, g_Text.tc_macro_msg24()});
  }
  return items;
}

MACRO_ROWS MouseItemRows(DWORD code, const std::u16string& text, bool insertDelays) {
  if (code == MACRO_CODE_WHEEL_UP) return {{MACRO_ROW_RELEASED, code, text}};
  if (code == MACRO_CODE_WHEEL_DOWN) return {{MACRO_ROW_PRESSED, code, text}};
  if (code < MACRO_CODE_LEFT || code > MACRO_CODE_BACK) return {};
  MACRO_ROWS rows{{MACRO_ROW_PRESSED, code, text}};
  if (insertDelays) rows.push_back(DelayRow(kInsertedHalfDelay));
  rows.push_back({MACRO_ROW_RELEASED, code, text});
  return rows;
}

MACRO_ROWS KeyStrokeRows(DWORD vk, bool insertDelays) {
  if (vk == 0) return {};
  MACRO_ROWS rows{KeyRow(vk, true)};
  if (insertDelays) rows.push_back(DelayRow(kInsertedHalfDelay));
  rows.push_back(KeyRow(vk, false));
  return rows;
}

DWORD StrokeKeyOf(const KEY_COMBO& combo) {
  if (combo.byKey1) return combo.byKey1;
  static constexpr BYTE kModifierKeys[8] = {162, 160, 164, 91, 163, 161, 165, 92};
  for (int i = 0; i < 8; ++i)
    if (combo.byModifiers & (1u << i)) return kModifierKeys[i];
  return 0;
}

DWORD LimitedDelay(long long ms, const MACRO_LIMITS& limits) {
  return static_cast<DWORD>(ClampToRange(ms, MacroDelayRange(limits)));
}

// ---- Recording ----

void CMacroRecorder::Start() {
  m_nCount = 0;
  m_bFull = false;
  m_bHasLast = false;
  m_dwLastVk = 0;
  m_bLastUp = false;
  m_dwLastTick = 0;
}

int CMacroRecorder::RecordKey(DWORD vk, bool up, DWORD tickMs, bool insertDelays, MACRO_ROWS& rows,
                              const MACRO_LIMITS& limits) {
  if (vk == 0 || vk > 0xFF) return 0;
  if (m_bHasLast && vk == m_dwLastVk && up == m_bLastUp) return 0;
  if (m_bFull) return 1;
  ++m_nCount;
  if (insertDelays && !rows.empty() && m_bHasLast) {
    const auto diff = static_cast<int32_t>(tickMs - m_dwLastTick);
    if (diff > 0) {
      const DWORD ms = std::min<DWORD>(DWORD(diff), DWORD(std::max(0, limits.nMaxDelay)));
      if (ms) rows.push_back(DelayRow(ms));
    }
  }
  rows.push_back(KeyRow(vk, !up));
  m_dwLastVk = vk;
  m_bLastUp = up;
  m_dwLastTick = tickMs;
  m_bHasLast = true;
  if (CleanedEventCount(rows, limits) > MacroEventMaximum(limits)) {
    NormalizeRows(rows, limits);
    CutRowsToEventMaximum(rows, limits);
    m_bFull = true;
    --m_nCount;  // the key that did not fit is not taken
  }
  return 1;
}

// ---- Options ----

MACRO_OPTIONS OptionsOf(const ST_MACRO& rec) {
  return {rec.dwKey ? 1 : 0, rec.nRepeatMode, rec.LoopCount};
}

void StoreOptions(ST_MACRO* rec, const MACRO_OPTIONS& options) {
  if (!rec) return;
  rec->dwKey = options.bInsertDelays ? 1 : 0;
  rec->nRepeatMode = options.nLoopMode;
  // Loop modes 1 and 2 empty the loop-count edit, which stores as 1.
  rec->LoopCount = options.nLoopMode == 0 ? static_cast<WORD>(std::clamp(options.nLoopCount, 1, 0xFFFF)) : 1;
}

// ---- Names ----

NameCheck ValidateMacroName(std::u16string_view entry, bool folder, std::u16string* name) {
  std::u16string s = CutTo(entry, MACRO_NAME_CHARS - 1);
  static constexpr std::u16string_view kRefused = u"/\\?+=-*&%!#";
  if (s.find_first_of(kRefused) != std::u16string::npos) return NameCheck::Invalid;
  const size_t dot = s.rfind(u'.');
  if (dot != std::u16string::npos) s.resize(dot);
  // A name of blanks alone would give a blank item and a file of blanks.
  if (IsBlankName(s)) return NameCheck::Empty;
  if (!IsSafeFileName(s)) return NameCheck::Invalid;
  if (folder && (s[0] == u'.' || s[0] == u'$')) return NameCheck::Invalid;
  if (name) *name = s;
  return NameCheck::Ok;
}

bool SameMacroName(std::u16string_view a, std::u16string_view b) { return IEquals(a, b); }

std::u16string MacroStoreFullText() {
  return FromUtf8(MessageText(u"tc_macro_store_full", ToUtf8(MACRO_MSG_STORE_FULL).c_str()));
}

std::u16string BulletStoreFullText() {
  return FromUtf8(MessageText(u"tc_bullet_store_full", "The number of bullet is up to the maximum"));
}

std::u16string MacroListFullText() {
  return FromUtf8(MessageText(u"tc_macro_list_full", ToUtf8(MACRO_MSG_LIST_FULL).c_str()));
}

std::u16string InvalidNameText() {
  return FromUtf8(MessageText(u"tc_invalid_name", ToUtf8(MACRO_MSG_INVALID_NAME).c_str()));
}
