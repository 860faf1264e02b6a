// The screen as the window system shows it, and where a window's pixels are
// on it: the X server's picture of its root window under X11
// (scripts/with-xvfb), the compositor's output under Wayland (scripts/with-weston,
// whose compositor lets a client take screenshots with weston-screenshooter).
// On Wayland the program is not told where its windows are: a test finds a
// window on the screen by the pixels it draws.
#pragma once
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "support/tempdir.h"
#include "support/waituntil.h"

namespace testsupport {

// How long a wait that reads the screen may take before it fails. Under
// Wayland each look is a screenshot the compositor writes and a program of
// its own saves, many times slower than a look at a window's state, and a
// loaded machine slows every step of it; only a fault reaches this.
inline constexpr std::chrono::milliseconds kScreenWaitDeadline{60000};

inline bool OnWaylandPlatform() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
inline bool OnX11Platform() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// What the screen shows now; a null image where it cannot be read. Under
// Wayland the program answers the compositor while the screenshot is taken.
inline QImage ScreenNow() {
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
  if (!WaitUntil([&] { return shooter.state() == QProcess::NotRunning; }, "the screenshot", kScreenWaitDeadline)) {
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
inline QImage SettledScreen() {
  QImage last, now;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kScreenWaitDeadline) {
    now = ScreenNow();
    const bool drawn = !now.isNull() && !(OnWaylandPlatform() && now.pixel(0, 0) == qRgb(0, 0, 0));
    if (drawn && now == last) return now;
    last = now;
    PumpOnce();
  }
  ADD_FAILURE() << "the screen did not settle";
  return now;
}

// The pixels of `window` inside its shape (all of it without a mask): 1.
inline QImage ShapeMap(const QWidget* window) {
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
inline std::optional<QPoint> FindDrawn(const QImage& screen, const QImage& drawn, const QImage& shape, const QRect& probe) {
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

}  // namespace testsupport
