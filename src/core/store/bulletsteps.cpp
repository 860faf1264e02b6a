/*
 * Converts between a recoil-macro record's events and the editor's step list, and edits that list.
 * Each event becomes one step, followed by a separate delay step when its delay is not zero.
 * StepsToBullet reverses this, letting each event step absorb the delay step after it. Before
 * writing, MergeDelaySteps joins runs of delays and splits totals above the device limit.
 * Selection-aware helpers insert, add and delete steps and return the index to select. The
 * remaining functions produce list texts, insert-menu entries and the value box's ranges, and
 * check values typed or edited in the box.
 */
#include "core/store/bulletsteps.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/strutil.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/text/texttable.h"

namespace {

// List texts longer than this many characters are cut.
constexpr int kMaxStepText = 99;

// Insert-menu codes beside the mouse codes 240-246.
constexpr int kInsertKey = 247;
constexpr int kInsertDelay = 249;
constexpr int kInsertMove = 251;

// Every kind except a delay becomes an event of its own.
bool IsEventStep(int kind) { return kind != BSTEP_DELAY; }

MACRO_EVENT EventOf(const BULLET_STEP& s, DWORD delay) {
  switch (s.nKind) {
    // A move keeps only the low 16 bits of its value as the event state.
    case BSTEP_MOVE: return MakeMacroEvent(MACRO_CODE_MOVE, WORD(s.dwValue & 0xFFFF), delay);
    case BSTEP_CLICK: return MakeMacroEvent(WORD(StepKeyCode(s.dwValue)), WORD(ClickHold(s.dwValue)), delay);
    // Presses and releases are told apart from clicks by the BULLET_KEY_EVENT offset on the code,
    // and carry state 1 or 0.
    case BSTEP_PRESS: return MakeMacroEvent(WORD(BULLET_KEY_EVENT + StepKeyCode(s.dwValue)), 1, delay);
    default: return MakeMacroEvent(WORD(BULLET_KEY_EVENT + StepKeyCode(s.dwValue)), 0, delay);
  }
}

std::u16string Cut(std::u16string s) {
  if (s.size() > kMaxStepText) s.resize(kMaxStepText);
  return s;
}

std::u16string Num(long long n) { return FromUtf8(std::to_string(n)); }

}  // namespace

// ---------------------------------------------------------------------------
// Record and list

std::vector<BULLET_STEP> BulletToSteps(const ST_MACRO* rec) {
  std::vector<BULLET_STEP> steps;
  if (!rec) return steps;
  const int n = EventListLength(rec, MACRO_MAX_EVENTS);
  for (int i = 0; i < n; ++i) {
    const MACRO_EVENT& e = rec->Events[i];
    // The low byte is the key; a non-zero high byte marks a press or release, whose state decides
    // which of the two it is.
    const DWORD low = e.wCode & 0xFF;
    if (low == MACRO_CODE_MOVE)
      steps.push_back({BSTEP_MOVE, e.wState});
    else if (e.wCode >> 8)
      steps.push_back({e.wState ? BSTEP_PRESS : BSTEP_RELEASE, low});
    else
      steps.push_back({BSTEP_CLICK, ClickValue(low, e.wState)});
    // A zero delay adds no step, so a record read and written back produces the same events.
    if (e.Delay()) steps.push_back({BSTEP_DELAY, e.Delay()});
  }
  return steps;
}

bool MergeDelaySteps(std::vector<BULLET_STEP>& steps, int maxDelay, int* selected) {
  const unsigned long long max = static_cast<unsigned long long>(DelayMaximum(maxDelay));
  std::vector<BULLET_STEP> out;
  out.reserve(steps.size());
  // When nothing is selected, -1 is returned; a selected index is moved to the step that now
  // stands for it.
  int newSelected = selected ? *selected : -1;
  for (size_t i = 0; i < steps.size();) {
    if (steps[i].nKind != BSTEP_DELAY) {
      if (selected && static_cast<int>(i) == *selected) newSelected = static_cast<int>(out.size());
      out.push_back(steps[i++]);
      continue;
    }
    const size_t first = i;
    unsigned long long total = 0;
    for (; i < steps.size() && steps[i].nKind == BSTEP_DELAY; ++i) total += steps[i].dwValue;
    // A selection anywhere in a run of delays moves to the run's first output step.
    if (selected && *selected >= static_cast<int>(first) && *selected < static_cast<int>(i))
      newSelected = static_cast<int>(out.size());
    if (i - first == 1 && total <= max) {
      out.push_back(steps[first]);  // a lone delay within the limit stays as it is
      continue;
    }
    out.push_back({BSTEP_DELAY, DWORD(std::min(total, max))});
    // Each chunk above the limit is carried by a zero move followed by a delay, since one event
    // holds one delay; for example, with a limit of 1000, delays 700 and 800 total 1500 and become
    // delay 1000, move (0,0), delay 500.
    for (unsigned long long rest = total - std::min(total, max); rest > 0; rest -= std::min(rest, max)) {
      out.push_back({BSTEP_MOVE, MoveValue(0, 0)});
      out.push_back({BSTEP_DELAY, DWORD(std::min(rest, max))});
    }
  }
  const bool changed = out != steps;
  steps.swap(out);
  if (selected) *selected = newSelected;
  return changed;
}

int BulletEventLimit() { return g_nMacroMaxEvents > 0 ? g_nMacroMaxEvents : MACRO_MAX_EVENTS; }

int StepsToBullet(std::vector<BULLET_STEP>& steps, ST_MACRO* rec, int limit) {
  // The list is merged in place even when rec is null, so callers see the merged steps.
  MergeDelaySteps(steps, g_nMacroMaxDelay);
  if (!rec) return 0;
  // The limit is clamped so the write never runs past Events, which is zeroed in full first so
  // unused slots are empty.
  limit = std::clamp(limit, 0, MACRO_MAX_EVENTS);
  std::memset(rec->Events, 0, sizeof rec->Events);
  int n = 0;
  for (size_t i = 0; i < steps.size() && n < limit; ++i) {
    // Delays are taken by the step before them; one with no event step
    // before it (only at the top after the merge) is left out.
    if (!IsEventStep(steps[i].nKind)) continue;
    // After the merge, at most one delay follows an event step, so looking one step ahead is
    // enough.
    const DWORD delay = i + 1 < steps.size() && steps[i + 1].nKind == BSTEP_DELAY ? steps[i + 1].dwValue : 0;
    // A step of key 0 without a delay would end the list and hide the steps
    // after it: left out.
    const MACRO_EVENT e = EventOf(steps[i], delay);
    if (IsEventListEnd(e)) continue;
    rec->Events[n++] = e;
  }
  return n;
}

int CountStepUnits(const std::vector<BULLET_STEP>& steps) {
  int units = 0;
  // Moves count 2 units and clicks 1; presses, releases and delays count nothing.
  for (const BULLET_STEP& s : steps) units += s.nKind == BSTEP_MOVE ? 2 : s.nKind == BSTEP_CLICK ? 1 : 0;
  return units;
}

int CountStepEvents(const std::vector<BULLET_STEP>& steps) {
  return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const BULLET_STEP& s) {
    return IsEventStep(s.nKind);
  }));
}

bool CanAddSteps(const std::vector<BULLET_STEP>& steps, const std::vector<BULLET_STEP>& added) {
  if (CountStepUnits(steps) > BULLET_MAX_STEP_UNITS) return false;
  // The unit test checks only the present steps, while the event test adds the new steps' events
  // and compares against the configured or default limit.
  return CountStepEvents(steps) + CountStepEvents(added) <= BulletEventLimit();
}

// ---------------------------------------------------------------------------
// Texts

std::u16string BulletKeyName(DWORD code) {
  // Codes 240 to 246 get the language file's mouse names; any other code gets its key name.
  switch (code) {
    case 240: return g_Text.tc_click();
    case 241: return g_Text.tc_menu();
    case 242: return g_Text.tc_middle();
    case 243: return g_Text.tc_forward();
    case 244: return g_Text.tc_back();
    case 245: return g_Text.tc_scrollup();
    case 246: return g_Text.tc_scrolldown();
    default: return GetVkName(code);
  }
}

std::u16string FormatStepText(const BULLET_STEP& s, DWORD fireKey) {
  switch (s.nKind) {
    case BSTEP_MOVE:
      return Cut(g_Text.tc_bullet(1) + u"     X= " + Num(MoveX(s.dwValue)) + u",   Y= " + Num(MoveY(s.dwValue)));
    case BSTEP_DELAY: return Cut(Num(s.dwValue) + u" ms");
    case BSTEP_CLICK: {
      const DWORD key = StepKeyCode(s.dwValue);
      // Only the fire key's low byte is compared, and a click on it shows the fire-button text
      // instead of the key name.
      const std::u16string name = key == (fireKey & 0xFF) ? g_Text.tc_bullet(5) : BulletKeyName(key);
      return Cut(name + u"        " + Num(ClickHold(s.dwValue)) + u" ms");
    }
    default: return Cut(BulletKeyName(StepKeyCode(s.dwValue)));
  }
}

// ---------------------------------------------------------------------------
// Inserting, adding, deleting

std::vector<int> InsertMenuCodes(DWORD msKeyMask) {
  std::vector<int> codes{kInsertKey, kInsertMove, kInsertDelay};
  // One mouse entry is added per set bit among the mask's low 7 bits, in bit order after the three
  // fixed entries; for example, a mask of 0b101 adds MACRO_CODE_MS_FIRST and MACRO_CODE_MS_FIRST +
  // 2.
  for (int i = 0; i < 7; ++i)
    if (msKeyMask & (1u << i)) codes.push_back(MACRO_CODE_MS_FIRST + i);
  return codes;
}

std::u16string InsertMenuText(int code) {
  switch (code) {
    case kInsertKey: return g_Text.tc_stroke();
    case kInsertMove: return g_Text.tc_bullet(1);
    case kInsertDelay: return g_Text.tc_macro_msg16();
    default: return code >= 240 && code <= 246 ? BulletKeyName(DWORD(code)) : std::u16string();
  }
}

InsertInput InsertInputOf(int code) {
  switch (code) {
    case kInsertKey: return InsertInput::Key;
    case kInsertMove: return InsertInput::Move;
    case kInsertDelay: return InsertInput::Delay;
    default: return InsertInput::None;
  }
}

std::vector<BULLET_STEP> StepsForInsert(int code, DWORD key, int x, int y, int delay) {
  // A keystroke is a press, the fixed key delay, and a release of the key's low byte.
  auto keyStroke = [](DWORD k) {
    return std::vector<BULLET_STEP>{{BSTEP_PRESS, k & 0xFF}, {BSTEP_DELAY, BULLET_KEY_STEP_DELAY},
                                    {BSTEP_RELEASE, k & 0xFF}};
  };
  switch (code) {
    // A key of 0 inserts nothing.
    case kInsertKey: return key ? keyStroke(key) : std::vector<BULLET_STEP>{};
    case kInsertMove: return {{BSTEP_MOVE, MoveValue(x, y)}};
    // The delay is clamped into the insert range, whose minimum is the configured smallest delay.
    case kInsertDelay: return {{BSTEP_DELAY, DWORD(ClampToRange(delay, BulletInsertDelayRange()))}};
    case 240: return {{BSTEP_CLICK, ClickValue(240, 20)}};
    case 245:
    case 246: return {{BSTEP_CLICK, ClickValue(DWORD(code), 1)}};
    case 241:
    case 242:
    case 243:
    case 244: return keyStroke(DWORD(code));
    default: return {};
  }
}

DWORD KeyFromCombo(const KEY_COMBO& combo) {
  // The main key wins; otherwise the lowest set modifier bit picks its key from the table, and 0
  // means no key.
  if (combo.byKey1) return combo.byKey1;
  static constexpr DWORD kModifierKeys[8] = {162, 160, 164, 91, 163, 161, 165, 92};
  for (int i = 0; i < 8; ++i)
    if (combo.byModifiers & (1u << i)) return kModifierKeys[i];
  return 0;
}

int InsertSteps(std::vector<BULLET_STEP>& steps, int selected, const std::vector<BULLET_STEP>& added) {
  if (added.empty()) return selected;
  if (selected >= 0 && selected < static_cast<int>(steps.size())) {
    // A valid selection inserts the new steps before it, and the returned index points at the
    // first inserted step.
    steps.insert(steps.begin() + selected, added.begin(), added.end());
    return selected;
  }
  steps.insert(steps.end(), added.begin(), added.end());
  // Without a valid selection the steps are appended and the last one is selected.
  return static_cast<int>(steps.size()) - 1;
}

std::vector<BULLET_STEP> StepGroup(DWORD fireKey) {
  return {{BSTEP_CLICK, ClickValue(fireKey, 20)}, {BSTEP_DELAY, 10}, {BSTEP_MOVE, MoveValue(0, 10)}, {BSTEP_DELAY, 20}};
}

int AddStepGroup(std::vector<BULLET_STEP>& steps, int selected, DWORD fireKey) {
  const std::vector<BULLET_STEP> group = StepGroup(fireKey);
  const bool after = selected >= 0 && selected < static_cast<int>(steps.size());
  const size_t at = after ? static_cast<size_t>(selected) + 1 : steps.size();
  steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), group.begin(), group.end());
  // The returned index is the group's last step; for example, with 3 steps and selection 1, the
  // group goes in at 2 and 5 is returned.
  return static_cast<int>(at + group.size()) - 1;
}

int DeleteStep(std::vector<BULLET_STEP>& steps, int selected) {
  if (selected < 0 || selected >= static_cast<int>(steps.size())) return -1;
  steps.erase(steps.begin() + selected);
  if (steps.empty()) return -1;
  // The step that moved into the deleted place stays selected, or the new last step when the last
  // one was deleted.
  return std::min(selected, static_cast<int>(steps.size()) - 1);
}

// ---------------------------------------------------------------------------
// The value box

STEP_VALUE_VIEW StepValueView(const BULLET_STEP& s) {
  STEP_VALUE_VIEW v;
  switch (s.nKind) {
    case BSTEP_MOVE:
      v.bFirst = v.bSecond = true;
      v.nFirst = MoveX(s.dwValue);
      v.nSecond = MoveY(s.dwValue);
      break;
    case BSTEP_DELAY:
      v.bFirst = true;
      // Delays above INT_MAX are shown as INT_MAX so the int box never shows a negative value.
      v.nFirst = static_cast<int>(std::min<DWORD>(s.dwValue, INT_MAX));
      break;
    case BSTEP_CLICK:
      v.bFirst = true;
      v.nFirst = static_cast<int>(ClickHold(s.dwValue));
      break;
    default: break;
  }
  return v;
}

VALUE_RANGE BulletDelayRange() { return {0, DelayMaximum(g_nMacroMaxDelay)}; }

VALUE_RANGE BulletInsertDelayRange() {
  const int max = DelayMaximum(g_nMacroMaxDelay);
  // The configured minimum is clamped into 0 .. max, so the range never inverts.
  return {std::clamp(g_nMacroMinDelay, 0, max), max};
}

VALUE_RANGE StepValueRange(const BULLET_STEP& s, bool second) {
  // Only a move has a second value; any other kind gets the empty range.
  if (second && s.nKind != BSTEP_MOVE) return {0, 0};
  switch (s.nKind) {
    case BSTEP_MOVE: return BULLET_MOVE_RANGE;
    case BSTEP_DELAY: return BulletDelayRange();
    case BSTEP_CLICK: return BULLET_HOLD_RANGE;
    default: return {0, 0};
  }
}

TYPED_VALUE ApplyTypedValue(const BULLET_STEP& s, bool second, std::u16string_view text) {
  TYPED_VALUE r;
  if (second && s.nKind != BSTEP_MOVE) return r;
  // The typed text is turned into a number by the box rule within the step's range.
  const int n = BoxValue(text, StepValueRange(s, second));
  switch (s.nKind) {
    // Only the edited coordinate of a move changes, and a click keeps its key while its hold
    // changes.
    case BSTEP_MOVE: r.dwValue = second ? MoveValue(MoveX(s.dwValue), n) : MoveValue(n, MoveY(s.dwValue)); break;
    case BSTEP_DELAY: r.dwValue = DWORD(n); break;
    case BSTEP_CLICK: r.dwValue = ClickValue(StepKeyCode(s.dwValue), DWORD(n)); break;
    default: return r;
  }
  r.bChanged = true;
  return r;
}

// The number of values the edit dialog offers for a step: two for a move, one for a delay or
// click, none for a press or release.
int EditValueCount(const BULLET_STEP& s) {
  switch (s.nKind) {
    case BSTEP_MOVE: return 2;
    case BSTEP_DELAY:
    case BSTEP_CLICK: return 1;
    default: return 0;
  }
}

void EditStartValues(const BULLET_STEP& s, int values[2]) {
  const STEP_VALUE_VIEW v = StepValueView(s);
  values[0] = v.nFirst;
  values[1] = v.nSecond;
}

// Unlike typed values, edited values are not clamped: any value out of range refuses the edit and
// leaves *value untouched.
bool EditedStepValue(const BULLET_STEP& s, const int values[2], DWORD* value) {
  if (!value) return false;
  auto fits = [&s, values](bool second) {
    const VALUE_RANGE r = StepValueRange(s, second);
    const int v = values[second ? 1 : 0];
    return v >= r.nMin && v <= r.nMax;
  };
  switch (s.nKind) {
    case BSTEP_MOVE:
      if (!fits(false) || !fits(true)) return false;
      *value = MoveValue(values[0], values[1]);
      return true;
    case BSTEP_DELAY:
      if (!fits(false)) return false;
      *value = DWORD(values[0]);
      return true;
    case BSTEP_CLICK:
      if (!fits(false)) return false;
      *value = ClickValue(StepKeyCode(s.dwValue), DWORD(values[0]));
      return true;
    default: return false;
  }
}

int LeadingNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long n = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + (text[i] - u'0');
    // The value saturates at INT_MAX + 1 so that "-2147483648" stays exact after negation and long
    // digit runs cannot overflow; the final clamp turns "99999999999" into INT_MAX.
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}
