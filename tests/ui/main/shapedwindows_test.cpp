// Windows shaped by a keyed colour of their picture, as they reach the
// screen: the X server's picture of its root window under X11
// (scripts/with-xvfb), the compositor's output under Wayland
// (scripts/with-weston, whose compositor lets a client take screenshots with
// weston-screenshooter). Outside its shape a window leaves the screen as it
// was, and no pixel of the key colour shows. On the offscreen platform the
// tests are skipped. With MORVAK_SHOT_DIR set, each test keeps what the
// screen showed around its windows.
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/config/sensor.h"
#include "core/keys/mousefire.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/chijimodedlg.h"
#include "ui/keys/keyfixture.h"
#include "ui/main/mainrules.h"
#include "ui/main/notifydlg.h"
#include "ui/support/screen.h"
#include "ui/support/windowwait.h"

namespace keytest {
namespace {

using testsupport::FindDrawn;
using testsupport::OnWaylandPlatform;
using testsupport::OnX11Platform;
using testsupport::ScreenNow;
using testsupport::SettledScreen;
using testsupport::ShapeMap;

// Waits until the screen shows `shown` again: the windows of an earlier
// check are gone.
::testing::AssertionResult ScreenReturnsTo(const QImage& shown) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < testsupport::kScreenWaitDeadline) {
    if (ScreenNow() == shown) return ::testing::AssertionSuccess();
    testsupport::PumpOnce();
  }
  return ::testing::AssertionFailure() << "the screen did not return to what it showed before";
}

bool Near(QRgb c, QRgb key, int tolerance) {
  return std::abs(qRed(c) - qRed(key)) <= tolerance && std::abs(qGreen(c) - qGreen(key)) <= tolerance &&
         std::abs(qBlue(c) - qBlue(key)) <= tolerance;
}

// `window`, shown over a screen that showed `before`, reaches the screen with
// its shape alone: outside the shape the screen shows what it showed before,
// and nowhere in the window's place a colour within `tolerance` of `key`.
// The window is found by the opaque pixels it draws in `probe`.
::testing::AssertionResult ShowsItsShapeAlone(QWidget* window, const QImage& before, const QRect& probe, QRgb key,
                                              int tolerance, const QString& shotName) {
  const QImage shape = ShapeMap(window);
  const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  QImage screen;
  std::optional<QPoint> at;
  const auto start = std::chrono::steady_clock::now();
  while (!at && std::chrono::steady_clock::now() - start < testsupport::kScreenWaitDeadline) {
    testsupport::PumpOnce();
    screen = ScreenNow();
    if (!screen.isNull()) at = FindDrawn(screen, drawn, shape, probe);
  }
  if (!at) return ::testing::AssertionFailure() << "the window never showed on the screen";
  const QRect place(*at, window->size());
  if (const char* dir = std::getenv("MORVAK_SHOT_DIR"))
    screen.copy(place.adjusted(-16, -16, 16, 16)).save(QString("%1/%2.png").arg(dir, shotName));
  int changed = 0, keyed = 0;
  QPoint firstChanged, firstKeyed;
  for (int y = 0; y < window->height(); ++y)
    for (int x = 0; x < window->width(); ++x) {
      const QPoint s = *at + QPoint(x, y);
      if (!screen.rect().contains(s)) continue;
      const QRgb now = screen.pixel(s);
      if (!shape.constScanLine(y)[x] && now != before.pixel(s) && changed++ == 0) firstChanged = QPoint(x, y);
      if (Near(now, key, tolerance) && keyed++ == 0) firstKeyed = QPoint(x, y);
    }
  if (changed == 0 && keyed == 0) return ::testing::AssertionSuccess();
  auto f = ::testing::AssertionFailure();
  if (changed)
    f << changed << " pixels outside the window's shape changed on the screen, the first at (" << firstChanged.x()
      << ", " << firstChanged.y() << ") to #" << std::hex << (screen.pixel(*at + firstChanged) & 0xFFFFFF)
      << std::dec << "; ";
  if (keyed)
    f << keyed << " pixels of the key colour reached the screen, the first at (" << firstKeyed.x() << ", "
      << firstKeyed.y() << ")";
  return f;
}

class ShapedWindowsOnScreen : public KeyPanelTest {
 protected:
  void SetUp() override {
    if (!OnX11Platform() && !OnWaylandPlatform())
      GTEST_SKIP() << "reads the screen of an X server or of weston (scripts/with-xvfb, scripts/with-weston)";
    KeyPanelTest::SetUp();
  }

  // The demo mouse with its main window out of sight: nothing but the window
  // under test changes on the screen.
  void StartAlone() {
    Start();
    dlg->hide();
    Pump();
  }

  // The default skin, but a main picture with a frame of `width` pixels in
  // `key` colour all round.
  void UseMainPictureFramedIn(QColor key, int width) {
    namespace fs = std::filesystem;
    const fs::path skins = prog.file("skins"), from = MORVAK_BINARY_DIR "/bin/skins";
    fs::remove(skins);
    fs::create_directory(skins);
    for (const auto& e : fs::directory_iterator(from))
      if (e.path().filename() != "main_nr.png") fs::create_symlink(e.path(), skins / e.path().filename());
    QImage main(QString::fromStdString((from / "main_nr.png").string()));
    ASSERT_FALSE(main.isNull());
    QPainter p(&main);
    p.setClipRegion(QRegion(main.rect()) - QRegion(main.rect().adjusted(width, width, -width, -width)));
    p.fillRect(main.rect(), key);
    p.end();
    ASSERT_TRUE(main.save(QString::fromStdString((skins / "main_nr.png").string())));
  }

  static QString Platform() { return OnWaylandPlatform() ? QStringLiteral("wayland") : QStringLiteral("x11"); }
};

struct Language {
  const char* folder;
  const char* tag;
};
constexpr Language kLanguages[] = {{"English", "en"}, {"German", "de"}};

// The game-mode dialogs' backgrounds are cards on pure green (the gun
// dialog's, the recoil-macro choice's and the gun slots'); the green is cut
// away.
TEST_F(ShapedWindowsOnScreen, TheGameModeDialogsShowTheirCardsWithoutTheGreenAroundThem) {
  StartAlone();
  ShowMode(1);
  const QImage before = SettledScreen();
  auto expectAlone = [&](CSkinPopupDlg& d, const QString& shot) {
    bool checked = false;
    QTimer::singleShot(0, &d, [&] {
      // The card's top-left corner with its caption band and accent mark.
      EXPECT_TRUE(ShowsItsShapeAlone(&d, before, QRect(20, 80, 60, 40), qRgb(0, 255, 0), 10, shot))
          << shot.toStdString();
      checked = true;
      Click(d.CloseButton());
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(ScreenReturnsTo(before)) << shot.toStdString();
  };
  for (const Language& lang : kLanguages) {
    LoadUiTexts((std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml").c_str());
    const QString tail = "-" + Platform() + "-" + lang.tag;
    ChijiDlg gun(panel);
    gun.m_KeyInfo = PackFireMsKey(0xF0, 50, 0);
    expectAlone(gun, "gun-dialog" + tail);
    ChijiDlg recoil(panel);
    recoil.m_bBulletOnly = TRUE;
    expectAlone(recoil, "recoil-choice" + tail);
    ChijiModeDlg gunSlots(panel);
    expectAlone(gunSlots, "gun-slots" + tail);
  }
}

// The notification's picture is a rounded card; what lies around it in the
// picture is cut away. The main window is in sight under it, its mouse
// picture still: where the compositor places windows (Wayland) the card is a
// popup of the program's window in sight, and shows only while there is one.
TEST_F(ShapedWindowsOnScreen, TheNotificationShowsItsCardAlone) {
  Start();
  dlg->PausePreview(1);
  if (!dlg->isVisible()) dlg->show();
  ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  const QImage before = SettledScreen();
  for (const Language& lang : kLanguages) {
    LoadUiTexts((std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml").c_str());
    CNotifyDlg n;
    n.m_nPresetX = 50;
    n.m_nPresetY = 50;
    ASSERT_TRUE(n.Create());
    n.m_nShowTime = 600000;  // no fading while the screen is read
    n.m_byStartAlpha = 255;  // opaque: the screen shows its pixels as drawn
    const PROFILE* p = GetCurProfile();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pSensorCfg);
    const BEHAVIOR_TEXT t = BuildBehaviorLines(1, 0, p->Ms.Mode[0].Dpi[0], pSensorCfg->Sensor);
    n.ShowNotify(t.line4.c_str(), t.line3.c_str(), t.line2.c_str(), t.line1.c_str());
    // The card's left edge, top to bottom.
    EXPECT_TRUE(ShowsItsShapeAlone(&n, before, QRect(0, 0, 24, n.height()), qRgb(0x22, 0x20, 0x20), 0,
                                   "notify-" + Platform() + "-" + lang.tag))
        << lang.folder;
    n.hide();
    EXPECT_TRUE(ScreenReturnsTo(before)) << lang.folder;
  }
}

// A skin may key the main window's outline with clrMask (tolerance 10 a
// channel). The frame stays clear of the close button, which draws its own
// cut of the picture.
TEST_F(ShapedWindowsOnScreen, TheMainWindowWithAMaskColourShowsItsPictureWithoutTheKeyedFrame) {
  const QImage before = SettledScreen();
  Start("clrMask=200,60,140", [&] { UseMainPictureFramedIn(QColor(200, 60, 140), 2); });
  if (!dlg->isVisible()) dlg->show();
  // The header band's left end, inside the frame.
  EXPECT_TRUE(ShowsItsShapeAlone(dlg.get(), before, QRect(0, 0, 300, 60), qRgb(200, 60, 140), 10,
                                 "main-window-" + Platform()));
}

}  // namespace
}  // namespace keytest
