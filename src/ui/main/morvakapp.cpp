#include "ui/main/morvakapp.h"

#include <QApplication>

int RunMorvakApp(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
