/*
 * Entry point: passes argc and argv to RunMorvakApp and returns its result.
 */
#include "ui/main/morvakapp.h"

int main(int argc, char** argv) {
  return RunMorvakApp(argc, argv);
}
