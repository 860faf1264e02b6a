// A small program folder for the device pictures: plain pictures and masks
// written by the test into its "skins" folder, the message dialog's images,
// an owner window with a handle (the main window's place), and helpers to
// read the picture's off-screen frame.
#pragma once
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/app/gvar.h"
#include "base/messages.h"
#include "core/lighting/colormath.h"
#include "core/lighting/fxtint.h"
#include "ui/dialogs/dlgfixture.h"
#include "ui/controls/ctltest.h"
#include "ui/pictures/fxpicture.h"
#include "ui/support/windowwait.h"

namespace pictest {

constexpr int kW = 40, kH = 30;
// The picture's colour and the background's.
constexpr QRgb kPicture = 0xFF285078;  // 40, 80, 120
constexpr QRgb kBack = 0xFF050505;

// A mask of kW x kH: weight `alpha(x, y)`.
template <class F>
QImage Mask(F alpha) {
  QImage m(kW, kH, QImage::Format_ARGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) m.setPixel(x, y, qRgba(255, 255, 255, alpha(x, y)));
  return m;
}

inline COLORREF Ref(QRgb p) { return ArgbToColorref(p); }
// The frame's pixel as a COLORREF.
inline COLORREF FrameAt(const CFxPicture& pic, int x, int y) { return Ref(pic.Frame().pixel(x, y)); }

class PictureTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    m_back = QImage(200, 200, QImage::Format_ARGB32);
    m_back.fill(kBack);
    owner = std::make_unique<COwner>();
    owner->resize(200, 200);
  }
  void TearDown() override {
    owner.reset();
    DialogTest::TearDown();
  }
  // Places the picture as the main window does: background, creation,
  // place; then shows the owner and waits until the window system shows it
  // (a preview runs only in sight).
  void Place(CFxPicture& pic, RECT rc = RECT{10, 10, 10 + kW, 10 + kH}) {
    pic.SetBackground(&m_back, rc);
    pic.Create(104, owner.get());
    pic.MoveTo(rc);
    pic.show();
    owner->show();
    ASSERT_TRUE(testsupport::WaitExposed(owner.get()));
    Pump();
  }

  std::unique_ptr<COwner> owner;
  QImage m_back;
};

}  // namespace pictest
