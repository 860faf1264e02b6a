// Draws the default skin into a program folder:
//   skinpaint <program folder> [<cfg.ini> ...]
// Every image of the table is written below <program folder>, then the
// other files (icon, sound, the pictures of the configured layouts). Exits
// non-zero when a file cannot be written or two images of the table name the
// same file, as which of them the program would show would then depend on
// the order the table was filled in.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <set>
#include <string>

#include "skintable.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skinpaint <program folder> [<cfg.ini> ...]\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) SkinConfigs().push_back(argv[i]);
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  int failures = 0;
  std::set<std::string> files;
  for (const SkinImage& s : SkinTable())
    if (!files.insert(s.file).second) {
      std::fprintf(stderr, "skinpaint: %s is drawn twice\n", s.file.c_str());
      ++failures;
    }
  if (failures) return 1;
  for (const SkinImage& s : SkinTable()) {
    QImage img(s.width, s.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      s.paint(p, img.rect());
    }
    const QString path = QDir(root).filePath(QString::fromStdString(s.file));
    QDir().mkpath(QFileInfo(path).path());
    const bool bmp = path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    const QImage out = bmp ? img.convertToFormat(QImage::Format_RGB888) : img.convertToFormat(QImage::Format_ARGB32);
    if (!out.save(path, bmp ? "BMP" : "PNG")) {
      std::fprintf(stderr, "skinpaint: cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  for (const SkinWriter& w : SkinWriters())
    if (!w(root.toStdString())) ++failures;
  return failures ? 1 : 0;
}
