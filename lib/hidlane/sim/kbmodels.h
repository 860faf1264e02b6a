// The keyboard controllers the simulator emulates, shared by the keyboard
// families and the key-switch keyboard, which is one of them with a
// consumer-control collection added.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simfamily.h"

namespace hidsim {

// A keyboard whose key matrix can say what one of its keys sends.
class KeyMatrixModel : public DeviceModel {
 public:
  // The consumer usage the key at `index` sends when pressed; 0 for an
  // ordinary key, -1 for an index outside the matrix.
  virtual int ConsumerUsageAt(int index) const = 0;
};

// The 475 controller: a command collection (report 5, 6 bytes) and a data
// collection (report 6, 1,031 bytes) that moves the configuration block, the
// key matrix (words most significant byte first), macro banks, the colour
// table and per-key colour packets.
std::unique_ptr<KeyMatrixModel> MakeKb475(DeviceHost& host, const DeviceParams& params);
// The 639 controller: a key-matrix collection (report 9, 504 bytes of
// little-endian words) and three collections the program never opens.
std::unique_ptr<KeyMatrixModel> MakeKb639(DeviceHost& host, const DeviceParams& params);

// Initial plain keys from a parameter "N:U,N:U,..." (matrix index, HID usage
// in hexadecimal).
std::vector<std::pair<int, int>> ParseKeyList(const std::string& text);

}  // namespace hidsim
