// Which configured device a plug or unplug event names. The interface name
// comes from outside (a udev device's name, or the simulator's plug event)
// and carries "VID_xxxx&PID_xxxx"; it is matched against patterns made from
// the identifiers of [MS], [KB] and [PAD], without regard to case. Reads
// gVar, so the UI thread calls it.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"

// "USB#VID_%04x&PID_%04x".
std::string MakeDevicePattern(WORD vid, WORD pid);
// The patterns in matching order: mouse A, B, C, keyboard, pad. Mouse A is
// empty when [MS] PID is 0, 0x1007 or 0x0028.
std::vector<std::pair<int, std::string>> DevicePatterns();
// The kind (DEV_MOUSE, DEV_KEYBOARD, DEV_PAD) of the first pattern found in
// the interface name, ignoring case; DEV_NONE when none is.
int MatchDeviceKind(std::string_view interfaceName);
