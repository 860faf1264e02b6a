// Shared pieces of the control tests: an owner window that records the
// messages its controls send and post, a fixture that delivers posted
// messages through the Qt event loop and records message boxes, a small
// skin folder written by the test, and pixel helpers. The fixtures holding
// them start from the program's fresh global state and leave it fresh
// (testsupport::FreshGlobalsTest), which also takes back what these install.
#pragma once
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"
#include "support/globals.h"
#include "support/recordingbox.h"
#include "platform/msghub.h"
#include "platform/qt/msgwindow.h"

struct Msg {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class COwner : public QWidget, public CMsgWindow {
 public:
  explicit COwner(QWidget* parent = nullptr) : QWidget(parent) {
    AttachWindow(this, u"TestOwner", parent == nullptr);
    resize(600, 400);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    m_msgs.push_back({msg, wParam, lParam});
    return m_onMessage ? m_onMessage(msg, wParam, lParam) : 0;
  }
  std::vector<Msg> Of(UINT msg) const {
    std::vector<Msg> out;
    for (const Msg& m : m_msgs)
      if (m.msg == msg) out.push_back(m);
    return out;
  }
  std::vector<Msg> m_msgs;
  std::function<LRESULT(UINT, WPARAM, LPARAM)> m_onMessage;
};

// A double click as the window system delivers it: press, release, double
// click, release.
void DoubleClick(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// Runs posted messages and other pending events.
inline void Pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Posted messages go through the Qt event loop; message boxes are recorded.
// Pending events run before it goes.
class CQtMsgFixture {
 public:
  CQtMsgFixture() {
    InstallQtPlatform();
    SetMessageBoxImpl(&m_boxes);
  }
  ~CQtMsgFixture() { Pump(); }
  CRecordingMessageBox m_boxes;
};

// A program folder in a temporary directory whose "skins" folder holds
// plain images written by the test; g_szModuleDir points at it.
class CTestSkin {
 public:
  CTestSkin();
  std::string Dir() const;  // the skins folder, with '/'
  // Writes a w x h image filled with `fill` (ARGB) as `name` in the skins folder.
  void Write(const std::string& name, int w, int h, QRgb fill);
  void WriteImage(const std::string& name, const QImage& img);

 private:
  QTemporaryDir m_dir;
};

// The colour of the widget's rendering at a point.
QRgb PixelAt(QWidget* w, int x, int y);
QImage Grab(QWidget* w);
