// The start-up floor of bench_startup: a bare Qt Widgets window of the main
// window's size (the size of the picture given) that draws one line of text
// with the program's font, and marks its first paint in the log file given,
// as the program does. Its heap is set up for start-up as the program's
// (ui/main/startheap.h), so that both pay the same for their memory. With
// MORVAK_STARTUP_MARKS set it notes its phases as the program does
// (ui/main/startmarks.h).
//   bench_window LOG PICTURE FONTFILE FACE PIXELSIZE
// FONTFILE may be empty (the system's face is then taken, as the program does).
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "ui/main/startheap.h"
#include "ui/main/startmarks.h"

namespace {

class Window : public QWidget {
 public:
  Window(QString log, QFont font) : m_log(std::move(log)), m_font(std::move(font)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setFont(m_font);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 10, width() - 20, 20), Qt::AlignVCenter | Qt::TextSingleLine, "Morvak");
    if (!m_painted) {
      m_painted = true;
      QFile f(m_log);
      if (f.open(QIODevice::Append)) f.write("OnPaint: first\n");
      startmarks::Mark("paint");
      QTimer::singleShot(0, [] { startheap::End(); });
    }
  }

 private:
  QString m_log;
  QFont m_font;
  bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
  startmarks::Mark("main");
  startheap::Begin();
  QApplication app(argc, argv);
  startmarks::Mark("qt");
  if (argc < 6) return 2;
  const QString fontFile = QString::fromLocal8Bit(argv[3]);
  QFont font(QString::fromLocal8Bit(argv[4]));
  font.setWeight(QFont::Thin);  // the weight the program gives the font of its file
  if (fontFile.isEmpty() || QFontDatabase::addApplicationFont(fontFile) < 0)
    font = QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  font.setPixelSize(QString::fromLocal8Bit(argv[5]).toInt());
  startmarks::Mark("fonts");
  const QSize size = QImageReader(QString::fromLocal8Bit(argv[2])).size();
  Window w(QString::fromLocal8Bit(argv[1]), font);
  w.setFixedSize(size.isValid() ? size : QSize(800, 600));
  w.show();
  startmarks::Mark("shown");
  return app.exec();
}
