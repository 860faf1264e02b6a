/*
 * Turns Qt key events into virtual-key codes with an extended flag, and hands captured keys to a
 * sink. KeyToVk takes one source per key, in this order: the native scan code's place (keypad
 * places resolved through Qt's key, others through the place table), then the X keysym for
 * modifiers, then Qt's keypad modifier, then Qt's key alone. TranslateKeyEvent applies it to press
 * and release events. CKeyCaptureFilter, installed on the application, feeds the result to its
 * sink for widgets of one window while its condition holds. DialogKeyOf and IsSpaceForEdit are
 * separate checks on the same event types.
 */
#include "platform/qt/keytranslate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "base/keycodes.h"

namespace {

// These are the codes the tables below use; letters and digits need no constant, because their
// code is the capital letter or digit character itself, as 'A' and '0' in the tables show.
constexpr DWORD VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33,
                VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                VK_SNAPSHOT = 44, VK_INSERT = 45, VK_DELETE = 46, VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93,
                VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SEPARATOR = 108, VK_SUBTRACT = 109,
                VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112, VK_NUMLOCK = 144, VK_SCROLL = 145, VK_LSHIFT = 160,
                VK_RSHIFT = 161, VK_LCONTROL = 162, VK_RCONTROL = 163, VK_LMENU = 164, VK_RMENU = 165,
                VK_VOLUME_MUTE = 173, VK_VOLUME_DOWN = 174, VK_VOLUME_UP = 175, VK_MEDIA_NEXT = 176,
                VK_MEDIA_PREV = 177, VK_MEDIA_STOP = 178, VK_MEDIA_PLAY_PAUSE = 179, VK_OEM_1 = 186,
                VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189, VK_OEM_PERIOD = 190, VK_OEM_2 = 191,
                VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220, VK_OEM_6 = 221, VK_OEM_7 = 222, VK_OEM_102 = 226;

struct KeyCode {
  uint16_t code;  // the kernel's key number (XKB keycode - 8)
  uint8_t vk;
  // When this row is chosen, KeyToVk copies this flag to its extended output.
  bool extended;
};

// The keys whose code follows their place, by the kernel's key number. The
// keypad is not here: its codes depend on Num Lock, which Qt's key tells.
constexpr KeyCode kByPlace[] = {
    {1, VK_ESCAPE, false},     {2, '1', false},          {3, '2', false},           {4, '3', false},
    {5, '4', false},           {6, '5', false},          {7, '6', false},           {8, '7', false},
    {9, '8', false},           {10, '9', false},         {11, '0', false},          {12, VK_OEM_MINUS, false},
    {13, VK_OEM_PLUS, false},  {14, VK_BACK, false},     {15, VK_TAB, false},       {16, 'Q', false},
    {17, 'W', false},          {18, 'E', false},         {19, 'R', false},          {20, 'T', false},
    {21, 'Y', false},          {22, 'U', false},         {23, 'I', false},          {24, 'O', false},
    {25, 'P', false},          {26, VK_OEM_4, false},    {27, VK_OEM_6, false},     {28, VK_RETURN, false},
    {29, VK_LCONTROL, false},  {30, 'A', false},         {31, 'S', false},          {32, 'D', false},
    {33, 'F', false},          {34, 'G', false},         {35, 'H', false},          {36, 'J', false},
    {37, 'K', false},          {38, 'L', false},         {39, VK_OEM_1, false},     {40, VK_OEM_7, false},
    {41, VK_OEM_3, false},     {42, VK_LSHIFT, false},   {43, VK_OEM_5, false},     {44, 'Z', false},
    {45, 'X', false},          {46, 'C', false},         {47, 'V', false},          {48, 'B', false},
    {49, 'N', false},          {50, 'M', false},         {51, VK_OEM_COMMA, false}, {52, VK_OEM_PERIOD, false},
    {53, VK_OEM_2, false},     {54, VK_RSHIFT, false},   {56, VK_LMENU, false},     {57, VK_SPACE, false},
    {58, VK_CAPITAL, false},   {59, VK_F1, false},       {60, VK_F1 + 1, false},    {61, VK_F1 + 2, false},
    {62, VK_F1 + 3, false},    {63, VK_F1 + 4, false},   {64, VK_F1 + 5, false},    {65, VK_F1 + 6, false},
    {66, VK_F1 + 7, false},    {67, VK_F1 + 8, false},   {68, VK_F1 + 9, false},    {69, VK_NUMLOCK, true},
    {70, VK_SCROLL, false},    {86, VK_OEM_102, false},  {87, VK_F1 + 10, false},   {88, VK_F1 + 11, false},
    {96, VK_NUMPAD_ENTER, true},     {97, VK_RCONTROL, true},  {98, VK_DIVIDE, true},     {99, VK_SNAPSHOT, true},
    {100, VK_RMENU, true},     {102, VK_HOME, true},     {103, VK_UP, true},        {104, VK_PRIOR, true},
    {105, VK_LEFT, true},      {106, VK_RIGHT, true},    {107, VK_END, true},       {108, VK_DOWN, true},
    {109, VK_NEXT, true},      {110, VK_INSERT, true},   {111, VK_DELETE, true},    {113, VK_VOLUME_MUTE, true},
    {114, VK_VOLUME_DOWN, true}, {115, VK_VOLUME_UP, true}, {119, VK_PAUSE, false}, {125, VK_LWIN, true},
    {126, VK_RWIN, true},      {127, VK_APPS, true},     {139, VK_APPS, true},      {163, VK_MEDIA_NEXT, true},
    {164, VK_MEDIA_PLAY_PAUSE, true}, {165, VK_MEDIA_PREV, true}, {166, VK_MEDIA_STOP, true},
    {183, VK_F1 + 12, false},  {184, VK_F1 + 13, false}, {185, VK_F1 + 14, false},  {186, VK_F1 + 15, false},
    {187, VK_F1 + 16, false},  {188, VK_F1 + 17, false}, {189, VK_F1 + 18, false},  {190, VK_F1 + 19, false},
    {191, VK_F1 + 20, false},  {192, VK_F1 + 21, false}, {193, VK_F1 + 22, false},  {194, VK_F1 + 23, false},
};

// Kernel key numbers of the keypad (digits, point, operators).
bool IsKeypadPlace(uint32_t code) {
  return (code >= 71 && code <= 83) || code == 55 || code == 117 || code == 121;
}

// This is a linear search over the place table. A place with no row, such as 84 or anything above
// 194, returns null, and KeyToVk then goes on to the keysym and Qt-key fallbacks.
const KeyCode* ByPlace(uint32_t code) {
  for (const KeyCode& k : kByPlace)
    if (k.code == code) return &k;
  return nullptr;
}

// Modifiers by X keysym, where no scan code came.
DWORD ModifierByKeysym(uint32_t sym) {
  // Left and right keys get separate codes here, unlike the generic shift, control and menu codes
  // that ByQtKey gives. Any other keysym returns 0, which KeyToVk reads as no match.
  switch (sym) {
    case 0xffe1: return VK_LSHIFT;
    case 0xffe2: return VK_RSHIFT;
    case 0xffe3: return VK_LCONTROL;
    case 0xffe4: return VK_RCONTROL;
    case 0xffe9: return VK_LMENU;
    case 0xffea: case 0xfe03: return VK_RMENU;  // right Alt, AltGr
    case 0xffeb: case 0xffe7: return VK_LWIN;   // left Super or Meta
    case 0xffec: case 0xffe8: return VK_RWIN;
    default: return 0;
  }
}

// Keypad keys by Qt's key, which tells Num Lock's state.
DWORD KeypadByQtKey(int key) {
  // Digits map onto the consecutive numpad codes, so Qt::Key_7 gives VK_NUMPAD0 + 7 = 103.
  // Navigation keys map to the same codes as the cursor block, and any other key returns 0.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + DWORD(key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Enter: return VK_NUMPAD_ENTER;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Clear: return VK_CLEAR;
    default: return 0;
  }
}

// Qt's key alone: what a platform without native codes gives. Shifted
// symbols go to the key that carries them on a US layout.
DWORD ByQtKey(int key, bool* extended) {
  // Letters, digits and F1 to F24 come from their offset in Qt's contiguous ranges, so Key_F5
  // gives VK_F1 + 4 = 116. These three paths leave *extended untouched, so the caller has to
  // preset it.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return DWORD('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return DWORD('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + DWORD(key - Qt::Key_F1);
  struct Pair {
    int key;
    DWORD vk;
    bool ext;
  };
  // This table is searched only after the ranges above. The symbols that share one US key map to
  // the same code, so Key_Exclam and Key_1 both give '1'.
  static constexpr Pair kPairs[] = {
      {Qt::Key_Escape, VK_ESCAPE, false},   {Qt::Key_Tab, VK_TAB, false},           {Qt::Key_Backtab, VK_TAB, false},
      {Qt::Key_Backspace, VK_BACK, false},  {Qt::Key_Return, VK_RETURN, false},     {Qt::Key_Enter, VK_NUMPAD_ENTER, true},
      {Qt::Key_Insert, VK_INSERT, true},    {Qt::Key_Delete, VK_DELETE, true},      {Qt::Key_Pause, VK_PAUSE, false},
      {Qt::Key_Print, VK_SNAPSHOT, true},   {Qt::Key_Home, VK_HOME, true},          {Qt::Key_End, VK_END, true},
      {Qt::Key_Left, VK_LEFT, true},        {Qt::Key_Up, VK_UP, true},              {Qt::Key_Right, VK_RIGHT, true},
      {Qt::Key_Down, VK_DOWN, true},        {Qt::Key_PageUp, VK_PRIOR, true},       {Qt::Key_PageDown, VK_NEXT, true},
      {Qt::Key_Shift, VK_SHIFT, false},     {Qt::Key_Control, VK_CONTROL, false},   {Qt::Key_Alt, VK_MENU, false},
      {Qt::Key_AltGr, VK_RMENU, true},      {Qt::Key_Meta, VK_LWIN, true},          {Qt::Key_Super_L, VK_LWIN, true},
      {Qt::Key_Super_R, VK_RWIN, true},     {Qt::Key_Menu, VK_APPS, true},          {Qt::Key_CapsLock, VK_CAPITAL, false},
      {Qt::Key_NumLock, VK_NUMLOCK, true},  {Qt::Key_ScrollLock, VK_SCROLL, false}, {Qt::Key_Space, VK_SPACE, false},
      {Qt::Key_Clear, VK_CLEAR, false},     {Qt::Key_VolumeMute, VK_VOLUME_MUTE, true},
      {Qt::Key_VolumeDown, VK_VOLUME_DOWN, true}, {Qt::Key_VolumeUp, VK_VOLUME_UP, true},
      {Qt::Key_MediaNext, VK_MEDIA_NEXT, true}, {Qt::Key_MediaPrevious, VK_MEDIA_PREV, true},
      {Qt::Key_MediaStop, VK_MEDIA_STOP, true}, {Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE, true},
      {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE, true},
      // Punctuation and the symbols of the shifted keys.
      {Qt::Key_Exclam, '1', false},         {Qt::Key_At, '2', false},               {Qt::Key_NumberSign, '3', false},
      {Qt::Key_Dollar, '4', false},         {Qt::Key_Percent, '5', false},          {Qt::Key_AsciiCircum, '6', false},
      {Qt::Key_Ampersand, '7', false},      {Qt::Key_Asterisk, '8', false},         {Qt::Key_ParenLeft, '9', false},
      {Qt::Key_ParenRight, '0', false},     {Qt::Key_Minus, VK_OEM_MINUS, false},   {Qt::Key_Underscore, VK_OEM_MINUS, false},
      {Qt::Key_Equal, VK_OEM_PLUS, false},  {Qt::Key_Plus, VK_OEM_PLUS, false},     {Qt::Key_BracketLeft, VK_OEM_4, false},
      {Qt::Key_BraceLeft, VK_OEM_4, false}, {Qt::Key_BracketRight, VK_OEM_6, false}, {Qt::Key_BraceRight, VK_OEM_6, false},
      {Qt::Key_Semicolon, VK_OEM_1, false}, {Qt::Key_Colon, VK_OEM_1, false},      {Qt::Key_Apostrophe, VK_OEM_7, false},
      {Qt::Key_QuoteDbl, VK_OEM_7, false},  {Qt::Key_QuoteLeft, VK_OEM_3, false},   {Qt::Key_AsciiTilde, VK_OEM_3, false},
      {Qt::Key_Backslash, VK_OEM_5, false}, {Qt::Key_Bar, VK_OEM_5, false},         {Qt::Key_Comma, VK_OEM_COMMA, false},
      {Qt::Key_Less, VK_OEM_COMMA, false},  {Qt::Key_Period, VK_OEM_PERIOD, false}, {Qt::Key_Greater, VK_OEM_PERIOD, false},
      {Qt::Key_Slash, VK_OEM_2, false},     {Qt::Key_Question, VK_OEM_2, false},
  };
  // The first match wins. An unlisted key returns 0 and leaves *extended unchanged.
  for (const Pair& p : kPairs)
    if (p.key == key) {
      if (extended) *extended = p.ext;
      return p.vk;
    }
  return 0;
}

}  // namespace

// Returns 0 when no source knows the key. When extended is given it is always written, and it
// stays false unless the chosen row or rule sets it.
DWORD KeyToVk(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode, uint32_t nativeVirtualKey,
              bool* extended) {
  bool ext = false;
  DWORD vk = 0;
  // Scan codes below 8 give place 0, which skips both place-based branches. For example, scan code
  // 38 gives place 30, the row for 'A'.
  const uint32_t place = nativeScanCode >= 8 ? nativeScanCode - 8 : 0;
  // For keypad places only Qt's key decides, and ext stays false. A keypad key that Qt reports as
  // unlisted yields 0 and does not fall through to the later branches.
  if (place && IsKeypadPlace(place)) {
    vk = KeypadByQtKey(qtKey);
  } else if (const KeyCode* k = place ? ByPlace(place) : nullptr) {
    vk = k->vk;
    ext = k->extended;
    // Letters follow the layout when the layout gives a Latin letter.
    const bool letterPlace = (vk >= 'A' && vk <= 'Z');
    // For example, place 30 on a layout that gives Qt::Key_Q there yields 'Q'. A non-Latin letter
    // keeps 'A' from the table.
    if (letterPlace && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) vk = DWORD('A' + (qtKey - Qt::Key_A));
  } else if (const DWORD m = ModifierByKeysym(nativeVirtualKey)) {
    vk = m;
    // Right Ctrl, right Alt and both Win keys are extended, the same as their rows in the place
    // table.
    ext = m == VK_RCONTROL || m == VK_RMENU || m == VK_LWIN || m == VK_RWIN;
  } else if (modifiers & Qt::KeypadModifier) {
    vk = KeypadByQtKey(qtKey);
    ext = qtKey == Qt::Key_Enter || qtKey == Qt::Key_Slash;
  } else {
    vk = ByQtKey(qtKey, &ext);
  }
  if (extended) *extended = ext;
  return vk;
}

// Returns false and leaves *out unchanged for null arguments, non-key events, auto-repeats and
// keys that KeyToVk cannot map.
bool TranslateKeyEvent(const QEvent* event, CAPTURED_KEY* out) {
  if (!event || !out) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* e = static_cast<const QKeyEvent*>(event);
  // Repeats of a held key are dropped, so the sink sees one press and one release for it.
  if (e->isAutoRepeat()) return false;
  bool ext = false;
  const DWORD vk = KeyToVk(e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(), &ext);
  if (vk == 0) return false;
  *out = CAPTURED_KEY{vk, event->type() == QEvent::KeyRelease, ext};
  return true;
}

// Parenting the filter to the window ties its lifetime to the window. The destructor removes it
// from the application.
CKeyCaptureFilter::CKeyCaptureFilter(QWidget* window, Sink sink)
    : QObject(window), m_pWindow(window), m_sink(std::move(sink)) {
  // On the application, so the keys of controls created later are taken too,
  // and before the filters of the window and its controls.
  if (qApp) qApp->installEventFilter(this);
}

CKeyCaptureFilter::~CKeyCaptureFilter() {
  if (qApp) qApp->removeEventFilter(this);
}

// Replaces any condition set by SetActiveWhen, because both write m_when, so the last call wins.
void CKeyCaptureFilter::SetActive(bool on) {
  m_when = [on] { return on; };
}

void CKeyCaptureFilter::SetActiveWhen(std::function<bool()> when) { m_when = std::move(when); }

// The filter is inactive when no condition was ever set.
bool CKeyCaptureFilter::IsActive() const { return m_when && m_when(); }

// While active, swallows every press, release and shortcut override aimed at a widget of this
// window, even keys that cannot be translated, so none of them reaches the widget. Other events
// and other windows pass on.
bool CKeyCaptureFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
  // Widgets only: the platform window hands each key on to the focused widget.
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != m_pWindow || !IsActive()) return false;
  // Accepting the override stops window shortcuts from firing, so the key arrives as a press that
  // this filter then captures.
  if (t == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  CAPTURED_KEY k{};
  // The sink gets only the code and whether the key went up; the extended flag is not passed on.
  if (TranslateKeyEvent(event, &k) && m_sink) m_sink(k.vk, k.up);
  return true;
}

// Returns the DLGKEY bit for Return or Enter, Escape, Space or F1 only when that bit is set in
// keys, and 0 otherwise. The event is never consumed here, so the caller decides what happens to
// it.
unsigned DialogKeyOf(QEvent* event, unsigned keys) {
  const QEvent::Type t = event->type();
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return 0;
  unsigned bit = 0;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: bit = DLGKEY_ENTER; break;
    case Qt::Key_Escape: bit = DLGKEY_ESCAPE; break;
    case Qt::Key_Space: bit = DLGKEY_SPACE; break;
    case Qt::Key_F1: bit = DLGKEY_F1; break;
    default: return 0;
  }
  if (!(keys & bit)) return 0;
  // Accepting the override lets the key arrive as a key event instead of triggering a shortcut.
  if (t == QEvent::ShortcutOverride) event->accept();
  return bit;
}

bool IsSpaceForEdit(const QObject* target, const QEvent* event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
  if (static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
  const auto* edit = qobject_cast<const QLineEdit*>(target);
  // True only for Space aimed at an editable line edit; read-only edits and other widgets give
  // false.
  return edit && !edit->isReadOnly();
}
