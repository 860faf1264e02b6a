// Windows shaped by a keyed colour of their picture, as they reach the
// screen: the X server's picture of its root window under X11
// (scripts/with-xvfb), the compositor's output under Wayland
// (scripts/with-weston, whose compositor lets a client take screenshots with
// weston-screenshooter). Outside its shape a window leaves the screen as it
// was, and no pixel of the key colour shows. On the offscreen platform the
// tests are skipped. With MORVAK_SHOT_DIR set, each test keeps what the
// screen showed around its windows.
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QScreen>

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

namespace keytest {
namespace {

bool OnWaylandPlatform() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
bool OnX11Platform() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// What the screen shows now; a null image where it cannot be read. Under
// Wayland the program answers the compositor while the screenshot is taken.
QImage ScreenNow() {
  if (OnX11Platform()) {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
  }
  if (!OnWaylandPlatform()) return {};
  TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  QProcess shooter;
  shooter.setWorkingDirectory(folder);
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  if (!testsupport::WaitUntil([&] { return shooter.state() == QProcess::NotRunning; }, "the screenshot")) {
    shooter.kill();
    shooter.waitForFinished();
    return {};
  }
  const QStringList shots = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (shooter.exitCode() != 0 || shots.size() != 1) return {};
  return QImage(QDir(folder).filePath(shots[0])).convertToFormat(QImage::Format_RGB32);
}

// The screen once it shows what it will keep showing: two shots alike in a
// row, and under Wayland the desktop drawn (the output starts black).
QImage SettledScreen() {
  QImage last, now;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < testsupport::kWaitDeadline) {
    now = ScreenNow();
    const bool drawn = !now.isNull() && !(OnWaylandPlatform() && now.pixel(0, 0) == qRgb(0, 0, 0));
    if (drawn && now == last) return now;
    last = now;
    testsupport::PumpOnce();
  }
  ADD_FAILURE() << "the screen did not settle";
  return now;
}

// Waits until the screen shows `shown` again: the windows of an earlier
// check are gone.
::testing::AssertionResult ScreenReturnsTo(const QImage& shown) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < testsupport::kWaitDeadline) {
    if (ScreenNow() == shown) return ::testing::AssertionSuccess();
    testsupport::PumpOnce();
  }
  return ::testing::AssertionFailure() << "the screen did not return to what it showed before";
}

// The pixels of `window` inside its shape (all of it without a mask): 1.
QImage ShapeMap(const QWidget* window) {
  QImage map(window->size(), QImage::Format_Grayscale8);
  map.fill(0);
  QPainter p(&map);
  if (!window->mask().isEmpty()) p.setClipRegion(window->mask());
  p.fillRect(map.rect(), QColor(1, 1, 1));
  return map;
}

// Where the window that drew `drawn` (with `shape`) has its top-left corner
// on `screen`: the place where every pixel of `probe` that the window drew
// opaque inside its shape shows unchanged.
std::optional<QPoint> FindDrawn(const QImage& screen, const QImage& drawn, const QImage& shape, const QRect& probe) {
  struct Px {
    QPoint at;
    QRgb rgb;
  };
  std::vector<Px> px;
  const QRect r = probe & drawn.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = drawn.pixel(x, y);
      if (qAlpha(c) == 255 && shape.constScanLine(y)[x]) px.push_back({QPoint(x, y), c | 0xFF000000u});
    }
  if (px.empty()) return std::nullopt;
  for (int oy = -r.top(); oy + r.bottom() < screen.height(); ++oy)
    for (int ox = -r.left(); ox + r.right() < screen.width(); ++ox) {
      bool all = true;
      for (const Px& p : px) {
        const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(oy + p.at.y()));
        if ((row[ox + p.at.x()] | 0xFF000000u) != p.rgb) {
          all = false;
          break;
        }
      }
      if (all) return QPoint(ox, oy);
    }
  return std::nullopt;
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
  while (!at && std::chrono::steady_clock::now() - start < testsupport::kWaitDeadline) {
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
// picture is cut away.
TEST_F(ShapedWindowsOnScreen, TheNotificationShowsItsCardAlone) {
  StartAlone();
  const QImage before = SettledScreen();
  for (const Language& lang : kLanguages) {
    LoadUiTexts((std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml").c_str());
    CNotifyDlg n;
    n.m_nPresetX = 50;
    n.m_nPresetY = 50;
    ASSERT_TRUE(n.Create());
    n.m_nShowTime = 600000;  // no fading while the screen is read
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
