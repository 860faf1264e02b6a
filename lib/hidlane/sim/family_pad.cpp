// The "pad" family: a mouse pad.
//
// Collections: 0  page 0xFF00 usage 1, feature 27: general data (report 0x30).
//
// The general data is 26 bytes: bytes 0 and 1 are the pad's own (its
// firmware), byte 2 the lighting mode, byte 3 brightness and speed, byte 4
// the colour count or direction, bytes 5-25 colours as red, green, blue. A
// write stores all 26 bytes as sent.
//
// Keys: fw (the two own bytes as one number, first byte high; 0x1A2B by
// default).
// Commands: "writable 0" makes the pad refuse writes, "writable 1" takes
// them again.
// Queries: "general" (26 bytes, hex); "writes" (number of writes).
#include <array>
#include <cstring>

#include "kbmodels.h"

namespace hidsim {
namespace {

constexpr size_t kGeneralReport = 27;

class CSimPad : public DeviceModel {
 public:
  CSimPad(DeviceHost& /*host*/, const DeviceParams& params) {
    const long long fw = params.GetInt("fw", 0x1A2B);
    m_general.fill(0);
    m_general[0] = uint8_t(fw >> 8);
    m_general[1] = uint8_t(fw);
    m_general[2] = 1;
    m_general[3] = 0x42;
  }

  std::vector<SimCollection> Collections() const override { return {{0xFF00, 1, 0, 0, int(kGeneralReport)}}; }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    if (collection != 0 || report[0] != 0x30 || length != kGeneralReport || !m_writable) return false;
    std::memcpy(m_general.data(), report + 1, m_general.size());
    ++m_writes;
    return true;
  }

  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    if (collection != 0 || report[0] != 0x30 || length != kGeneralReport) return false;
    std::memcpy(report + 1, m_general.data(), m_general.size());
    return true;
  }

  int Command(const std::string& command) override {
    if (command == "writable 0" || command == "writable 1") {
      m_writable = command.back() == '1';
      return 1;
    }
    return 0;
  }

  std::string Query(const std::string& key) const override {
    if (key == "general") return Hex(m_general.data(), m_general.size());
    if (key == "writes") return std::to_string(m_writes);
    return {};
  }

 private:
  std::array<uint8_t, kGeneralReport - 1> m_general{};
  int m_writes = 0;
  bool m_writable = true;
};

HIDSIM_FAMILY("pad", CSimPad);

}  // namespace
}  // namespace hidsim
