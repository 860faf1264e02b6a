/*
 * Tests the turning of Qt key events into the program's virtual-key codes, and the capture that
 * records them. KeyToVk uses the XKB scan code first to tell the key's side and place, then the
 * keysym, and then the generic code, while Num Lock and the keypad change the result.
 * TranslateKeyEvent fills a CAPTURED_KEY from an event and skips auto-repeats. CKeyCaptureFilter
 * swallows keys on one window while it is active and reports a clean sequence of downs and ups.
 * DialogKeyOf and IsSpaceForEdit decide which keys a dialog takes for itself.
 */
#include "platform/qt/keytranslate.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/keys/keyinfo.h"

namespace {

// XKB keycodes (the kernel's key number + 8) of a PC keyboard.
constexpr uint32_t kLShift = 50, kRShift = 62, kLCtrl = 37, kRCtrl = 105, kLAlt = 64, kRAlt = 108, kLSuper = 133,
                   kRSuper = 134, kA = 38, kQ = 24, k1 = 10, kF5 = 71, kKp7 = 79, kKpEnter = 104, kHome = 110,
                   kEsc = 9, kReturn = 36;

// Reorders KeyToVk's arguments so the tables can leave out the keysym, the modifiers and the
// extended flag.
DWORD Vk(int key, uint32_t scan, uint32_t sym = 0, Qt::KeyboardModifiers mods = Qt::NoModifier, bool* ext = nullptr) {
  return KeyToVk(key, mods, scan, sym, ext);
}

}  // namespace

TEST(KeyTranslate, SidesOfTheModifiers) {
  const struct {
    int key;
    uint32_t scan, sym;
    DWORD vk;
  } cases[] = {
      {Qt::Key_Shift, kLShift, 0, 160},    {Qt::Key_Shift, kRShift, 0, 161},  {Qt::Key_Control, kLCtrl, 0, 162},
      {Qt::Key_Control, kRCtrl, 0, 163},   {Qt::Key_Alt, kLAlt, 0, 164},      {Qt::Key_AltGr, kRAlt, 0, 165},
      {Qt::Key_Alt, kRAlt, 0, 165},        {Qt::Key_Meta, kLSuper, 0, 91},    {Qt::Key_Meta, kRSuper, 0, 92},
      // No scan code: the keysym tells the side.
      {Qt::Key_Control, 0, 0xffe4, 163},   {Qt::Key_Shift, 0, 0xffe1, 160},   {Qt::Key_Super_R, 0, 0xffec, 92},
      // Neither: the generic codes, which count as left-hand keys.
      {Qt::Key_Shift, 0, 0, 16},           {Qt::Key_Control, 0, 0, 17},       {Qt::Key_Alt, 0, 0, 18},
  };
  // Left and right give distinct codes, such as 160 and 161 for the two Shift keys. AltGr and Alt
  // on the right Alt key both give 165.
  for (const auto& c : cases) EXPECT_EQ(Vk(c.key, c.scan, c.sym), c.vk) << c.key << " " << c.scan;
}

TEST(KeyTranslate, KeysByPlaceAndLayout) {
  EXPECT_EQ(Vk(Qt::Key_A, kA), DWORD('A'));
  // For a Latin letter the Qt key decides, whatever the key's place.
  EXPECT_EQ(Vk(Qt::Key_A, kQ), DWORD('A'));                  // a French layout's A sits where Q is
  EXPECT_EQ(Vk(0x0424, kA), DWORD('A'));        // non-Latin letters: the key's place
  // A shifted character on the 1 key gives the code of the unshifted digit.
  EXPECT_EQ(Vk(Qt::Key_Exclam, k1, 0, Qt::ShiftModifier), DWORD('1'));
  EXPECT_EQ(Vk(Qt::Key_Exclam, 0, 0, Qt::ShiftModifier), DWORD('1'));  // without a scan code too
  EXPECT_EQ(Vk(Qt::Key_F5, kF5), 116u);
  EXPECT_EQ(Vk(Qt::Key_Escape, kEsc), 27u);
  EXPECT_EQ(Vk(Qt::Key_Return, kReturn), 13u);
  bool ext = false;
  // Home outside the keypad sets the extended flag.
  EXPECT_EQ(Vk(Qt::Key_Home, kHome, 0, Qt::NoModifier, &ext), 36u);
  EXPECT_TRUE(ext);
  // The keypad: Num Lock decides, and its Enter is the program's own code.
  EXPECT_EQ(Vk(Qt::Key_7, kKp7, 0, Qt::KeypadModifier), 103u);
  // With Num Lock off, the same keypad key gives Home (36) but is not extended, unlike the Home
  // key itself.
  EXPECT_EQ(Vk(Qt::Key_Home, kKp7, 0, Qt::KeypadModifier, &ext), 36u);
  EXPECT_FALSE(ext);
  EXPECT_EQ(Vk(Qt::Key_Enter, kKpEnter, 0, Qt::KeypadModifier), DWORD(VK_NUMPAD_ENTER));
  EXPECT_EQ(Vk(Qt::Key_Enter, 0, 0, Qt::KeypadModifier), DWORD(VK_NUMPAD_ENTER));
  EXPECT_EQ(Vk(Qt::Key_unknown, 0), 0u);
}

// Key events carry numbers from the window system: whatever they hold, the
// code given is one of the key codes the records store (a byte), or none.
TEST(KeyTranslate, AnyNativeCodeGivesAKeyCodeOrNone) {
  // Negative, huge and out-of-range keys, keysyms and scan codes must never yield a code above a
  // byte's 0xFE.
  const int keys[] = {0, Qt::Key_A, Qt::Key_Z + 1, Qt::Key_9, Qt::Key_F35, Qt::Key_Enter, Qt::Key_unknown, -1, 0x7FFFFFFF};
  const uint32_t syms[] = {0, 0xffe1, 0xffec, 0xfe03, 0xffffffff};
  for (uint32_t scan : {0u, 7u, 8u, 0xFFFFFFFFu, 0x80000008u})
    for (int key : keys)
      for (uint32_t sym : syms)
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)})
          EXPECT_LE(Vk(key, scan, sym, mods), 0xFEu) << key << " " << scan << " " << sym;
  // Every scan code below 1024 is checked with each key.
  for (uint32_t scan = 0; scan < 1024; ++scan)
    for (int key : keys) EXPECT_LE(Vk(key, scan), 0xFEu) << key << " " << scan;
}

TEST(KeyTranslate, EventsAndAutoRepeat) {
  CAPTURED_KEY k{};
  // Right Ctrl goes in as scan code kRCtrl with keysym 0xffe4, and comes out as 163 with the
  // extended flag set.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, kRCtrl, 0xffe4, 0);
  ASSERT_TRUE(TranslateKeyEvent(&down, &k));
  EXPECT_EQ(k.vk, 163u);
  EXPECT_FALSE(k.up);
  EXPECT_TRUE(k.extended);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, kA, 0x61, 0, "a", /*autorep*/ true);
  // An auto-repeated press yields no key, so a held key is reported once.
  EXPECT_FALSE(TranslateKeyEvent(&repeat, &k));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, kA, 0x61, 0, "a");
  ASSERT_TRUE(TranslateKeyEvent(&up, &k));
  EXPECT_EQ(k.vk, DWORD('A'));
  EXPECT_TRUE(k.up);
  // An event that is not a key event gives false.
  QEvent other(QEvent::FocusIn);
  EXPECT_FALSE(TranslateKeyEvent(&other, &k));
}

namespace {

// Sends a key event as the window system would, to the focused control.
bool Send(QWidget* to, QEvent::Type type, int key, uint32_t scan, bool repeat = false, const QString& text = {}) {
  // The event carries only the scan code, with no keysym, so translation relies on the key's
  // place.
  QKeyEvent e(type, key, Qt::NoModifier, scan, 0, 0, text, repeat);
  QCoreApplication::sendEvent(to, &e);
  // The caller learns whether the receiver accepted the event.
  return e.isAccepted();
}

}  // namespace

TEST(KeyCapture, AutoRepeatAndBothShiftKeysGiveOneCleanSequence) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  std::vector<std::pair<DWORD, bool>> got;
  CKeyCaptureFilter capture(&window, [&](DWORD vk, bool up) { got.emplace_back(vk, up); });
  capture.SetActive(true);

  Send(edit, QEvent::KeyPress, Qt::Key_Shift, kLShift);
  // The auto-repeated Shift press, the auto-repeated A release and press, and the key without a
  // code all leave no entry in the list below.
  Send(edit, QEvent::KeyPress, Qt::Key_Shift, kLShift, true);
  Send(edit, QEvent::KeyPress, Qt::Key_Shift, kRShift);
  Send(edit, QEvent::KeyPress, Qt::Key_A, kA, false, "A");
  Send(edit, QEvent::KeyRelease, Qt::Key_A, kA, true, "A");
  Send(edit, QEvent::KeyPress, Qt::Key_A, kA, true, "A");
  Send(edit, QEvent::KeyPress, Qt::Key_unknown, 0);  // a key without a code
  Send(edit, QEvent::KeyRelease, Qt::Key_A, kA, false, "A");
  Send(edit, QEvent::KeyRelease, Qt::Key_Shift, kRShift);
  // The release goes to the window itself rather than to the edit, and is still captured.
  Send(&window, QEvent::KeyRelease, Qt::Key_Shift, kLShift);  // the window itself counts too

  const std::vector<std::pair<DWORD, bool>> want = {{160, false}, {161, false}, {'A', false},
                                                    {'A', true},  {161, true},  {160, true}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(edit->text().isEmpty()) << "the capture eats the keys";
}

TEST(KeyCapture, AnInactiveCaptureOrAnotherWindowLeavesTheKeysAlone) {
  QWidget window, other;
  auto* edit = new QLineEdit(&window);
  auto* otherEdit = new QLineEdit(&other);
  int calls = 0;
  bool on = false;
  CKeyCaptureFilter capture(&window, [&](DWORD, bool) { ++calls; });
  // The capture takes its active state from the predicate, so flipping on changes it without
  // another call.
  capture.SetActiveWhen([&] { return on; });
  EXPECT_FALSE(capture.IsActive());
  Send(edit, QEvent::KeyPress, Qt::Key_A, kA, false, "a");
  EXPECT_EQ(edit->text(), "a");
  on = true;
  // Once active, the capture still leaves keys alone when they go to a window other than its own.
  Send(otherEdit, QEvent::KeyPress, Qt::Key_A, kA, false, "a");
  EXPECT_EQ(otherEdit->text(), "a");
  EXPECT_EQ(calls, 0);
  // Shortcuts give way to the capture.
  QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, kEsc, 0, 0);
  shortcut.ignore();
  QCoreApplication::sendEvent(edit, &shortcut);
  // The capture accepts the override, so a shortcut never takes a key first, yet the override is
  // not reported as a key.
  EXPECT_TRUE(shortcut.isAccepted());
  EXPECT_EQ(calls, 0);
}

TEST(KeyCapture, DialogKeysAreTheSwallowedOnesOnly) {
  const struct {
    QEvent::Type type;
    int key;
    unsigned keys, want;
  } cases[] = {
      {QEvent::KeyPress, Qt::Key_Return, DLGKEYS_ALL, DLGKEY_ENTER},
      {QEvent::KeyRelease, Qt::Key_Enter, DLGKEYS_ALL, DLGKEY_ENTER},
      {QEvent::KeyPress, Qt::Key_Escape, DLGKEYS_ALL, DLGKEY_ESCAPE},
      {QEvent::KeyPress, Qt::Key_Space, DLGKEYS_ALL, DLGKEY_SPACE},
      {QEvent::ShortcutOverride, Qt::Key_F1, DLGKEYS_ALL, DLGKEY_F1},
      {QEvent::KeyPress, Qt::Key_F1, DLGKEY_ENTER | DLGKEY_ESCAPE | DLGKEY_SPACE, 0},
      {QEvent::KeyPress, Qt::Key_A, DLGKEYS_ALL, 0},
  };
  // DialogKeyOf returns the key's DLGKEY bit only when the mask holds it, so with F1 left out of
  // the mask it returns 0. It accepts only a ShortcutOverride that matched.
  for (const auto& c : cases) {
    QKeyEvent e(c.type, c.key, Qt::NoModifier);
    // The event starts ignored, so the acceptance check sees only what DialogKeyOf did.
    e.ignore();
    EXPECT_EQ(DialogKeyOf(&e, c.keys), c.want) << c.key;
    EXPECT_EQ(e.isAccepted(), c.type == QEvent::ShortcutOverride && c.want != 0) << c.key;
  }
  QEvent focus(QEvent::FocusIn);
  // Without a mask argument, a non-key event still gives 0.
  EXPECT_EQ(DialogKeyOf(&focus), 0u);
}

// Space is text for an edit box that takes typing, and a dialog key for
// everything else: a read-only box, the dialog or any other widget.
TEST(KeyCapture, SpaceBelongsToAnEditBoxThatTakesTyping) {
  QWidget dialog;
  QLineEdit edit(&dialog), readOnly(&dialog);
  readOnly.setReadOnly(true);
  const struct {
    const char* what;
    const QObject* target;
    QEvent::Type type;
    int key;
    bool want;
  } cases[] = {
      {"press in an edit", &edit, QEvent::KeyPress, Qt::Key_Space, true},
      {"release in an edit", &edit, QEvent::KeyRelease, Qt::Key_Space, true},
      {"override in an edit", &edit, QEvent::ShortcutOverride, Qt::Key_Space, true},
      {"Enter in an edit", &edit, QEvent::KeyPress, Qt::Key_Return, false},
      {"a read-only edit", &readOnly, QEvent::KeyPress, Qt::Key_Space, false},
      {"the dialog", &dialog, QEvent::KeyPress, Qt::Key_Space, false},
      {"no target", nullptr, QEvent::KeyPress, Qt::Key_Space, false},
  };
  // Only a writable QLineEdit keeps Space, on press, release and override alike. A read-only box,
  // the dialog and a null target all give false.
  for (const auto& c : cases) {
    QKeyEvent e(c.type, c.key, Qt::NoModifier, c.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    EXPECT_EQ(IsSpaceForEdit(c.target, &e), c.want) << c.what;
  }
  QEvent focus(QEvent::FocusIn);
  EXPECT_FALSE(IsSpaceForEdit(&edit, &focus));
}
