// Writes the udev rule for the devices of a cfg.ini: udevrules <cfg.ini> <rules file>.
#include <cstdio>
#include <string>

#include "core/device/udevrules.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: udevrules <cfg.ini> <rules file>\n");
    return 2;
  }
  if (!folders::PathExists(argv[1])) {
    std::fprintf(stderr, "udevrules: %s is missing\n", argv[1]);
    return 1;
  }
  const std::string text = UdevRulesText(ConfiguredUsbIds(argv[1]));
  if (!folders::WriteFileAtomic(argv[2], text.data(), text.size())) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
