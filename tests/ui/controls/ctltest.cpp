/*
 * Gives the control tests a throwaway program folder and ways to read a widget's rendering.
 * CTestSkin creates a temporary directory with a skins subfolder and points g_szModuleDir at it,
 * and its Write and WriteImage save PNG files there. Grab and PixelAt render a widget off screen,
 * and DoubleClick replays a full double-click sequence.
 */
#include "ctltest.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>

#include "core/app/gvar.h"

CTestSkin::CTestSkin() {
  gVar.Skins.SkinsNum = 0;  // the skin folder is "skins" of the program folder
  QDir(m_dir.path()).mkpath(QStringLiteral("skins"));
  // The trailing '/' lets Dir append "skins/" directly.
  g_szModuleDir = m_dir.path().toStdString() + "/";
}

std::string CTestSkin::Dir() const { return m_dir.path().toStdString() + "/skins/"; }

void CTestSkin::Write(const std::string& name, int w, int h, QRgb fill) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  WriteImage(name, img);
}

void CTestSkin::WriteImage(const std::string& name, const QImage& img) {
  QString path = QString::fromStdString(Dir() + name);
  // Creates any subfolders named in name before saving.
  QDir().mkpath(QFileInfo(path).path());
  img.save(path, "PNG");
}

QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The mask drops alpha, so results compare with plain 0xRRGGBB values.
QRgb PixelAt(QWidget* w, int x, int y) { return Grab(w).pixel(x, y) & 0xFFFFFF; }

void DoubleClick(QWidget* w, QPoint pos, Qt::MouseButton button) {
  QTest::mousePress(w, button, {}, pos);
  QTest::mouseRelease(w, button, {}, pos);
  QTest::mouseDClick(w, button, {}, pos);
  QTest::mouseRelease(w, button, {}, pos);
}
