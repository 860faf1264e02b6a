/*
 * Checks that the USB ids derived from a cfg.ini configuration match the devices the program
 * opens, and that the udev rules text grants access to each. IdsOf writes each configuration to a
 * fresh temporary file, clears the ini cache and reads the ids back.
 */
#include "core/device/udevrules.h"

#include <gtest/gtest.h>

#include "platform/ini.h"
#include "support/tempdir.h"

namespace {

using Ids = std::vector<std::pair<WORD, WORD>>;

Ids IdsOf(const std::string& cfg) {
  TempDir d;
  const std::string path = d.write("cfg.ini", cfg);
  // Clearing the cache makes each case's file be read afresh rather than from values kept by an
  // earlier read.
  ini::ClearCache();
  return ConfiguredUsbIds(path);
}

}  // namespace

// The ids of the rule are those the program opens with that configuration.
TEST(UdevRules, IdsFollowTheConfiguredDevices) {
  // The ini values are decimal: VID=9610 and PID=4660 give 0x258A and 0x1234, and PID=40 gives
  // 0x0028. A configured fallback id comes first and is not listed twice.
  const struct {
    const char* what;
    std::string cfg;
    Ids ids;
  } cases[] = {
      {"nothing configured", "[OPT]\nMsFw=0\n[MS]\nVID=1\nPID=2\n", {}},
      {"mouse: its id, then the two fallbacks", "[OPT]\nMsFw=259\n[MS]\nVID=9610\nPID=4660\n",
       {{0x258A, 0x1234}, {0x258A, 0x1007}, {0x258A, 0x0028}}},
      {"mouse without a product id, another vendor", "[OPT]\nMsFw=1\n[MS]\nVID=4660\n",
       {{0x1234, 0x1007}, {0x1234, 0x0028}}},
      {"mouse default vendor, a fallback id configured", "[opt]\nmsfw=1\n[MS]\nPID=40\n",
       {{0x258A, 0x0028}, {0x258A, 0x1007}}},
      {"keyboard and pad", "[OPT]\nKbFw=20\nPadFw=40\n[KB]\nVID=9610\nPID=73\n[PAD]\nVID=9610\nPID=97\n",
       {{0x258A, 0x0049}, {0x258A, 0x0061}}},
      {"a key-switch keyboard of the mouse", "[OPT]\nMsFw=1\n[MS]\nPID=40\nKeySwVk=70,71,72\n[KB]\nVID=1\nPID=2\n",
       {{0x258A, 0x0028}, {0x258A, 0x1007}, {0x0001, 0x0002}}},
      {"no key-switch keys: no keyboard", "[OPT]\nMsFw=1\n[MS]\nPID=40\n[KB]\nVID=1\nPID=2\n",
       {{0x258A, 0x0028}, {0x258A, 0x1007}}},
  };
  // The vectors compare in order, so the order of the ids is tested too.
  for (const auto& c : cases) EXPECT_EQ(IdsOf(c.cfg), c.ids) << c.what;
}

TEST(UdevRules, OneUaccessLinePerId) {
  // Ids appear as four lowercase hex digits: 0x0001 gives "0001" and 0xABCD gives "abcd".
  EXPECT_EQ(UdevRulesText({{0x258A, 0x0028}, {0x0001, 0xABCD}}),
            "# Gives the logged-in user access to the devices this program configures.\n"
            "# Made from cfg.ini when the program was built; install-udev-rules installs it.\n"
            "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"258a\", ATTRS{idProduct}==\"0028\", TAG+=\"uaccess\"\n"
            "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0001\", ATTRS{idProduct}==\"abcd\", TAG+=\"uaccess\"\n");
}
