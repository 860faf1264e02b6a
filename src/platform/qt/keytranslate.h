// The one path from the keyboard to the program's key codes (the Windows
// virtual-key numbers that records store). Left and right Shift, Ctrl, Alt and
// Super are told apart (160/161, 162/163, 164/165, 91/92) from the native scan
// code; the keypad's Enter is the program's own code 0xFD.
//
// Every key capture (key combinations, the macro recorder, the key picker, the
// reactive preview) uses a CKeyCaptureFilter: construct it with the window that
// captures and a sink, switch it on with SetActive or SetActiveWhen, and the
// sink gets (code, up) once per press and once per release of every key typed
// into that window, whichever of its controls has the focus. Auto-repeat and
// keys without a code never reach the sink; while active the filter eats every
// key event of the window, so no button, shortcut or dialog key acts on it.
// The filter is a child of the window and lives on the UI thread.
//
// Outside a capture a dialog keeps Enter, Esc, Space and F1 from its controls
// (they would close it or press its focused button): its event filter asks
// DialogKeyOf which of its swallowed keys an event is and eats those. Space
// typed into an edit box is text, not a dialog key (IsSpaceForEdit): the
// dialogs that take names let it through to the box.
#pragma once
#include <QObject>
#include <Qt>
#include <cstdint>
#include <functional>

#include "base/types.h"

class QEvent;
class QKeyEvent;
class QWidget;

// A key event as the captures see it.
struct CAPTURED_KEY {
  DWORD vk;       // virtual-key code, 0 when the key has none
  bool up;        // released
  bool extended;  // a key of the extended set (right Ctrl/Alt, the navigation block, keypad Enter and /)
};

// Translates a key press or release. False for other events, for
// auto-repeated presses and releases, and for keys without a code.
bool TranslateKeyEvent(const QEvent* event, CAPTURED_KEY* out);

// The code of a key from its parts: Qt's key and modifiers, and the native
// scan code (an XKB keycode: the kernel's key number plus 8) and native
// virtual key (an X keysym) where the platform gives them, 0 otherwise.
// Letters follow the keyboard layout; digits and punctuation follow the key's
// place (the code of the key on a US layout), as Windows gives them.
DWORD KeyToVk(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode, uint32_t nativeVirtualKey,
              bool* extended = nullptr);

// Takes the key events of one window for a capture (see the top of this file).
class CKeyCaptureFilter : public QObject {
  Q_OBJECT
 public:
  // Receives a captured key: its code and whether it was released.
  using Sink = std::function<void(DWORD vk, bool up)>;

  // Inactive until SetActive or SetActiveWhen switches it on.
  CKeyCaptureFilter(QWidget* window, Sink sink);
  ~CKeyCaptureFilter() override;

  void SetActive(bool on);
  // Active while `when` returns true, asked at each key event.
  void SetActiveWhen(std::function<bool()> when);
  bool IsActive() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_pWindow;
  Sink m_sink;
  std::function<bool()> m_when;
};

// The keys a dialog swallows, as bits.
enum DialogKey : unsigned {
  DLGKEY_ENTER = 1,   // Return and the keypad's Enter
  DLGKEY_ESCAPE = 2,
  DLGKEY_SPACE = 4,
  DLGKEY_F1 = 8,
};
inline constexpr unsigned DLGKEYS_ALL = DLGKEY_ENTER | DLGKEY_ESCAPE | DLGKEY_SPACE | DLGKEY_F1;

// Which of the swallowed `keys` a key press, release or shortcut override is
// (one DLGKEY_ bit), 0 for other keys and events. A shortcut override of such
// a key is accepted, so the key arrives as a press that the dialog eats.
unsigned DialogKeyOf(QEvent* event, unsigned keys = DLGKEYS_ALL);

// True for a Space press, release or shortcut override addressed to an edit
// box that takes typed text (a QLineEdit that is not read-only): the key
// belongs to the box, so that a name can hold a space.
bool IsSpaceForEdit(const QObject* target, const QEvent* event);
