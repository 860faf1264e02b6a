// Key-combination capture in the message dialog, with key events as the
// window system sends them (native scan codes of a PC keyboard).
#include <QKeyEvent>
#include <QLineEdit>

#include "base/messages.h"
#include "core/keys/keycombo.h"
#include "dlgfixture.h"

using namespace dlgtest;

namespace {

// This builds a key event with the Qt key, modifiers and native scan code, with the other native
// fields zero, and delivers it synchronously to `to`.
void Key(QWidget* to, QEvent::Type type, int key, quint32 scan, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(type, key, mods, scan, 0, 0);
  QApplication::sendEvent(to, &e);
}
void Press(QWidget* to, int key, quint32 scan) {
  Key(to, QEvent::KeyPress, key, scan);
}
void Release(QWidget* to, int key, quint32 scan) { Key(to, QEvent::KeyRelease, key, scan); }

class KeyComboDlgTest : public DialogTest {
 protected:
  // Run sets key-combination mode and the prompt before DoModal; `act` must close the dialog or
  // DoModal never returns.
  int Run(CMsgDlg& dlg, std::function<void(CMsgDlg*)> act) {
    dlg.m_nMode = MSGDLG_KEYCOMBO;
    dlg.m_strText = u"Press the key combination to assign.";
    auto watch = OnModal([&](QWidget*) { act(&dlg); });
    return dlg.DoModal();
  }
};

}  // namespace

TEST_F(KeyComboDlgTest, RightHandModifiersAndAFunctionKey) {
  CMsgDlg dlg;
  EXPECT_EQ(Run(dlg,
                [](CMsgDlg* d) {
                  QWidget* e = d->Edit();
                  Press(e, Qt::Key_Control, 105);
                  Press(e, Qt::Key_Alt, 108);
                  Press(e, Qt::Key_F5, 71);
                  // The same Qt::Key_Control reads as R-Ctrl here, so the dialog tells the side
                  // from the scan code and not from the Qt key.
                  EXPECT_EQ(Text(d->Edit()), "R-Ctrl + R-Alt + F5");
                  // Enter is a key here, not OK.
                  Release(e, Qt::Key_F5, 71);
                  // After F5 is released, Return becomes the main key with the modifiers still
                  // held, and it does not press OK.
                  Press(e, Qt::Key_Return, 36);
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(Text(d->Edit()), "R-Ctrl + R-Alt + Enter");
                  Click(d->OkButton());
                }),
            IDOK);
  EXPECT_EQ(dlg.m_KeyCombo, (KEY_COMBO{0x50, 13, 0, 0}));
}

TEST_F(KeyComboDlgTest, CheckBoxesGiveTheModifiers) {
  CMsgDlg dlg;
  // With modifier checks on, the modifiers come from the four boxes and no longer from modifier
  // keys.
  dlg.m_bModifierChecks = 1;
  EXPECT_EQ(Run(dlg,
                [](CMsgDlg* d) {
                  for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->ModifierCheck(i).isVisible()) << i;
                  Click(d->ModifierCheck(0));  // Ctrl
                  Click(d->ModifierCheck(2));  // Alt
                  Click(d->ModifierCheck(1));  // Shift, and off again
                  Click(d->ModifierCheck(1));
                  Press(d->Edit(), Qt::Key_Control, 37);  // modifier keys count for nothing
                  Press(d->Edit(), Qt::Key_A, 38);
                  EXPECT_EQ(Text(d->Edit()), "A");
                  Click(d->OkButton());
                }),
            IDOK);
  // Ctrl and Alt stay ticked and Shift is ticked and unticked, which gives 0x05 in the first
  // field.
  EXPECT_EQ(dlg.m_KeyCombo, (KEY_COMBO{0x05, 'A', 0, 0}));
}

// The capture step also comes as a message, with the same rules.
TEST_F(KeyComboDlgTest, RecordKeyMessage) {
  CMsgDlg dlg;
  EXPECT_EQ(Run(dlg,
                [](CMsgDlg* d) {
                  // The message returns 1 when the key changes the capture and 0 when the same key
                  // comes again.
                  EXPECT_EQ(SendMessage(d->GetSafeHwnd(), WM_RECORD_KEY, 160, 0), 1);
                  EXPECT_EQ(SendMessage(d->GetSafeHwnd(), WM_RECORD_KEY, 160, 0), 0);  // a repeat
                  EXPECT_EQ(SendMessage(d->GetSafeHwnd(), WM_RECORD_KEY, 'Z', 0), 1);
                  EXPECT_EQ(Text(d->Edit()), "L-Shift + Z");
                  Click(d->OkButton());
                }),
            IDOK);
  EXPECT_EQ(dlg.m_KeyCombo, (KEY_COMBO{0x02, 'Z', 0, 0}));
}

TEST_F(KeyComboDlgTest, SingleKeyAndAutoRepeat) {
  CMsgDlg dlg;
  // In single-key mode the boxes are hidden, modifier keys are ignored, and an auto-repeated press
  // of another key, flagged by the last argument at 797, does not replace B.
  dlg.m_bSingleKey = 1;
  EXPECT_EQ(Run(dlg,
                [](CMsgDlg* d) {
                  EXPECT_FALSE(d->ModifierCheck(0).isVisible());
                  Press(d->Edit(), Qt::Key_Control, 37);
                  Press(d->Edit(), Qt::Key_B, 56);
                  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 54, 0, 0, "c", true);
                  QApplication::sendEvent(d->Edit(), &repeat);
                  EXPECT_EQ(Text(d->Edit()), "B");
                  Click(d->CloseButton());
                }),
            IDCANCEL);
}
