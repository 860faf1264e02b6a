/*
 * Reads the device switches and ids from cfg.ini and turns them into udev hidraw rule lines.
 * ConfiguredUsbIds decides which ids are listed; UdevRulesText only formats them.
 */
#include "core/device/udevrules.h"

#include <algorithm>
#include <cstdint>

#include "base/strutil.h"
#include "core/app/cfgread.h"

std::vector<std::pair<WORD, WORD>> ConfiguredUsbIds(const std::string& cfg) {
  std::vector<std::pair<WORD, WORD>> ids;
  auto add = [&](int vid, int pid) {
    const std::pair<WORD, WORD> id{static_cast<WORD>(vid), static_cast<WORD>(pid)};
    // A product id of 0, such as an unset PID, is skipped. A repeated id keeps its first place.
    if (id.second != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  const bool mouse = ReadIniInt("OPT", "MsFw", cfg, 0) != 0;
  if (mouse) {
    // As the mouse's transport looks for it: the configured id, then 0x1007 and 0x0028.
    const int vid = ReadIniInt("MS", "VID", cfg, 9610);
    add(vid, ReadIniInt("MS", "PID", cfg, 0));
    add(vid, 0x1007);
    add(vid, 0x0028);
  }
  uint8_t keySwitch[3] = {0, 0, 0};
  if (mouse) ReadIniByteList("MS", "KeySwVk", cfg, keySwitch, 3, 16);
  // A nonzero first key-switch byte adds the keyboard's ids even when KbFw is 0.
  if (ReadIniInt("OPT", "KbFw", cfg, 0) != 0 || keySwitch[0] != 0)
    add(ReadIniInt("KB", "VID", cfg, 0), ReadIniInt("KB", "PID", cfg, 0));
  if (ReadIniInt("OPT", "PadFw", cfg, 0) != 0) add(ReadIniInt("PAD", "VID", cfg, 0), ReadIniInt("PAD", "PID", cfg, 0));
  return ids;
}

std::string UdevRulesText(const std::vector<std::pair<WORD, WORD>>& ids) {
  std::string text =
      "# Gives the logged-in user access to the devices this program configures.\n"
      "# Made from cfg.ini when the program was built; install-udev-rules installs it.\n";
  for (const auto& [vid, pid] : ids)
    text += StrFormat("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                      "TAG+=\"uaccess\"\n",
                      vid, pid);
  return text;
}
