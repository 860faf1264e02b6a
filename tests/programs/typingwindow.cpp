// Another program's window for the desktop tests: a window with one line that
// takes what is typed, run as a process of its own so that the keyboard has
// to go from one client of the window system to another. It tells the test on
// standard output, a line each: "window <id>" once shown (its native window),
// "active" and "inactive" as its line gets and loses the keyboard, and
// "text <text>" after each change of the line's text.
#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {
void Say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // A steady cursor, so that the screen settles for a screenshot.
  app.styleHints()->setCursorFlashTime(0);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Writer"));
  window.resize(420, 80);
  QLineEdit line(&window);
  line.setGeometry(10, 25, 400, 30);
  QObject::connect(&line, &QLineEdit::textChanged, [](const QString& text) { Say(QStringLiteral("text ") + text); });
  bool active = false;
  auto tell = [&] {
    const bool now = window.isActiveWindow() && line.hasFocus();
    if (now != active) Say(now ? QStringLiteral("active") : QStringLiteral("inactive"));
    active = now;
  };
  QObject::connect(&app, &QApplication::focusChanged, tell);
  QObject::connect(&app, &QGuiApplication::focusWindowChanged, tell);
  window.show();
  line.setFocus();
  Say(QStringLiteral("window ") + QString::number(window.winId()));
  tell();
  return app.exec();
}
