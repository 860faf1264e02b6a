// A program folder whose skins folder holds plain images of every picture the
// common dialogs and the system settings panel use, posted messages through
// the Qt event loop, recorded system message boxes, and helpers to act on a
// modal dialog while it runs; all on the program's fresh global state.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/text/texttable.h"
#include "platform/msghub.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/ctltest.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/uidraw.h"

namespace dlgtest {

// Runs `act` on the first modal dialog other than `except` that is shown
// while the returned timer lives: the watch ends with its scope, never after
// a time, since a loaded machine may show the dialog late.
inline std::unique_ptr<QTimer> OnModal(std::function<void(QWidget*)> act, QWidget* except = nullptr) {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, act, except] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != except && w->isVisible()) {
      t->stop();
      act(w);
    }
  });
  t->start(10);
  return timer;
}

inline void Click(CPngBtn& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(b.width() / 2, b.height() / 2)); }

inline void TypeInto(QLineEdit* e, const QString& text) {
  e->selectAll();
  e->del();
  QTest::keyClicks(e, text);
}

inline QString Text(const QLineEdit* e) { return e ? e->text() : QString(); }

class DialogTest : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    for (const char* name : {"exit_nr.png", "exit_ov.png"}) skin.Write(name, 16, 16, 0xFF404040);
    for (const char* name : {"button3_nr.png", "button3_ov.png"}) skin.Write(name, 96, 26, 0xFF2A2A2A);
    for (const char* name : {"combo2_nr.png", "combo2_ov.png"}) skin.Write(name, 149, 22, 0xFF333333);
    for (const char* name : {"combo_nr.png", "combo_ov.png"}) skin.Write(name, 189, 25, 0xFF333333);
    for (const char* name : {"dot_nr.png", "dot_ov.png"}) skin.Write(name, 46, 20, 0xFF555555);
    for (const char* name : {"check_nr.png", "check_ov.png", "Check_nr.png"}) skin.Write(name, 11, 11, 0xFF202020);
    for (const char* name : {"check_dn.png", "Check_dn.png"}) skin.Write(name, 11, 11, 0xFFE0E0E0);
    skin.Write("msg_nr.png", 525, 200, 0xFF161616);
    skin.Write("pickfundlg.png", 480, 310, 0xFF161616);
    skin.Write("main_nr.png", 900, 640, 0xFF101012);
    skin.Write("slider2.png", 18, 18, 0xFFC0C0C0);
    skin.Write("bar_dot.png", 3, 3, 0xFF808080);
    skin.Write("bar.png", 185, 18, 0xFF303030);
    skin.Write("bar_ov.png", 185, 18, 0xFF6060C0);
    SetText("tc_ok", u"OK");
    SetText("tc_cancel", u"Cancel");
    gVar.UiClr.Txt_clr = RGB(200, 200, 200);
  }
  void TearDown() override { Pump(); }
  static void SetText(const char* key, const std::u16string& text) { g_Text.Slot(TEXT_TABLE::SlotOfKey(key)) = text; }

  CQtMsgFixture qt;
  CTestSkin skin;
};

// Closes the next message dialog with OK and keeps its text.
inline std::unique_ptr<QTimer> AnswerMessage(std::u16string* text, QWidget* except) {
  return OnModal(
      [text](QWidget* w) {
        if (auto* m = dynamic_cast<CMsgDlg*>(w)) {
          if (text) *text = m->m_strText;
          Click(m->OkButton());
        }
      },
      except);
}

}  // namespace dlgtest
