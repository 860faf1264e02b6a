// The udev rule that gives the logged-in user access to the hidraw nodes of
// the devices cfg.ini configures (a stock system lets only root open them).
// Made at build time from the program folder's cfg.ini; installed by the
// program folder's install-udev-rules.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

// The vendor and product ids the program looks for with this cfg.ini, in
// that order without repeats: the mouse's configured id and its two
// fallback product ids, the keyboard (or key-switch keyboard), the pad.
std::vector<std::pair<WORD, WORD>> ConfiguredUsbIds(const std::string& cfgPath);

// One rule line per id: hidraw nodes of that USB device get the "uaccess" tag.
std::string UdevRulesText(const std::vector<std::pair<WORD, WORD>>& ids);
