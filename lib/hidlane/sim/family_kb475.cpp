// The "kb475" family: a keyboard of the 475 controller family.
//
// Collections, in order:
//   0  page 0xFF00 usage 1, feature 7 (or 6, see cmdlen): commands (report 5)
//   1  page 0xFF00 usage 1, feature 1032: data blocks (report 6)
//
// Keyboards of the family declare their command collection with a feature
// report of 7 bytes (identifier and 6 command bytes) or of 6 bytes
// (identifier and 5); a command is taken only at the declared length.
//
// Commands (report 5, bytes 1-6 or 1-5): 83 asks the configuration block, 84 C8 the
// key matrix; each is read back as the next data report (report 6): the
// configuration answer starts with 83, its 136 bytes from byte 8; the matrix
// answer carries its 1,024 bytes from byte 8.
//
// Data blocks (report 6, the whole 1,032 bytes, header in bytes 1-7, data
// from byte 8): 03 00 00 00 00 00 00 configuration block (136 bytes);
// 04 C8 00 40 00 00 00 key matrix; 05 bank 00 40 macro bank CC, D0, D4 or
// D8; 08 A8 00 40 colour table (21 zero bytes, then 273 bytes); 09 address
// 00 40 per-key colours to an address. Any other block is refused.
//
// Keys: keys ("N:U,..." plain keys of the factory matrix, usage in hex);
// cmdlen (6 or 7, the command collection's feature length; 7 by default).
//
// Commands: "key N U" makes matrix word N the plain key of usage U (hex);
// "garble" makes the next configuration answer start with 00 instead of 83;
// "clear" forgets banks, colour table and colour packets.
// Queries: "config" (136 bytes, hex); "matrix" (1,024 bytes); "word N" (the
// matrix word N as 8 hex digits); "bank XX" (1,024 bytes, empty when never
// written); "banks" (written banks in order of writing, "CC D0"); "rgbtab"
// (273 bytes, empty when never written); "rgbpad" (the 21 bytes before it);
// "led XX" (1,024 bytes sent to address XX, hex; empty when never written);
// "leds" (addresses in order of writing); "configwrites" (number of
// configuration writes).
#include <algorithm>
#include <cstring>
#include <sstream>

#include "kbmodels.h"

namespace hidsim {

std::vector<std::pair<int, int>> ParseKeyList(const std::string& text) {
  std::vector<std::pair<int, int>> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    long long index = -1, usage = -1;
    if (!ParseInt(item.substr(0, colon), index)) continue;
    try {
      usage = std::stoll(item.substr(colon + 1), nullptr, 16);
    } catch (...) {
      continue;
    }
    if (index >= 0 && usage >= 0 && usage <= 0xFFFF) out.emplace_back(int(index), int(usage));
  }
  return out;
}

namespace {

constexpr int kCommand = 0, kData = 1;
constexpr size_t kDataReport = 1032;
constexpr size_t kData0 = 8;  // first data byte of a data report
constexpr size_t kCfgLen = 136;
constexpr size_t kBlock = 1024;
constexpr size_t kRgbPad = 21, kRgbLen = 273;

class CSimKb475 : public KeyMatrixModel {
 public:
  CSimKb475(DeviceHost& /*host*/, const DeviceParams& params)
      : m_cmdLen(params.GetInt("cmdlen", 7) == 6 ? 6 : 7) {
    // A factory block: every byte distinct from its neighbours, so that a
    // test sees which bytes the program kept.
    for (size_t i = 0; i < kCfgLen; ++i) m_config[i] = uint8_t(i * 7 + 3);
    m_matrix.fill(0);
    for (auto [index, usage] : ParseKeyList(params.Get("keys"))) SetWord(index, uint32_t(usage));
  }

  std::vector<SimCollection> Collections() const override {
    return {{0xFF00, 1, 0, 0, int(m_cmdLen)}, {0xFF00, 1, 0, 0, int(kDataReport)}};
  }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    if (collection == kCommand) {
      if (report[0] != 5 || length != m_cmdLen) return false;
      if (report[1] == 0x83) m_pending = 0x83;
      else if (report[1] == 0x84 && report[2] == 0xC8) m_pending = 0x84;
      else return false;
      return true;
    }
    if (collection != kData || report[0] != 6 || length != kDataReport) return false;
    const uint8_t* h = report + 1;
    const uint8_t* data = report + kData0;
    if (h[0] == 0x03 && !h[1] && !h[2] && !h[3] && !h[4] && !h[5] && !h[6]) {
      std::memcpy(m_config.data(), data, kCfgLen);
      ++m_configWrites;
      return true;
    }
    const bool bulk = h[2] == 0 && h[3] == 0x40 && !h[4] && !h[5] && !h[6];
    if (!bulk) return false;
    if (h[0] == 0x04 && h[1] == 0xC8) {
      std::memcpy(m_matrix.data(), data, kBlock);
      return true;
    }
    if (h[0] == 0x05 && (h[1] == 0xCC || h[1] == 0xD0 || h[1] == 0xD4 || h[1] == 0xD8)) {
      m_banks[h[1]].assign(data, data + kBlock);
      m_bankOrder.push_back(h[1]);
      return true;
    }
    if (h[0] == 0x08 && h[1] == 0xA8) {
      m_rgb.assign(data, data + kRgbPad + kRgbLen);
      return true;
    }
    if (h[0] == 0x09) {
      m_leds[h[1]].assign(data, data + kBlock);
      m_ledOrder.push_back(h[1]);
      return true;
    }
    return false;
  }

  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    if (collection != kData || report[0] != 6 || length != kDataReport) return false;
    if (m_pending == 0x83) {
      report[1] = m_garble ? 0x00 : 0x83;
      m_garble = false;
      std::memcpy(report + kData0, m_config.data(), kCfgLen);
      return true;
    }
    if (m_pending == 0x84) {
      report[1] = 0x84;
      report[2] = 0xC8;
      std::memcpy(report + kData0, m_matrix.data(), kBlock);
      return true;
    }
    return false;
  }

  int ConsumerUsageAt(int index) const override {
    if (index < 0 || size_t(index) * 4 + 4 > kBlock) return -1;
    const uint32_t w = Word(index);
    return (w >> 24) == 0x04 ? int(w & 0xFFFF) : 0;
  }

  int Command(const std::string& command) override {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    if (verb == "key") {
      int index = -1;
      unsigned usage = 0;
      in >> index >> std::hex >> usage;
      if (in.fail() || index < 0 || size_t(index) * 4 + 4 > kBlock) return 0;
      SetWord(index, usage);
      return 1;
    }
    if (verb == "garble") {
      m_garble = true;
      return 1;
    }
    if (verb == "clear") {
      m_banks.clear();
      m_bankOrder.clear();
      m_rgb.clear();
      m_leds.clear();
      m_ledOrder.clear();
      return 1;
    }
    return 0;
  }

  std::string Query(const std::string& key) const override {
    std::istringstream in(key);
    std::string verb;
    in >> verb;
    if (verb == "config") return Hex(m_config.data(), kCfgLen);
    if (verb == "configwrites") return std::to_string(m_configWrites);
    if (verb == "matrix") return Hex(m_matrix.data(), kBlock);
    if (verb == "word") {
      int index = -1;
      in >> index;
      if (in.fail() || index < 0 || size_t(index) * 4 + 4 > kBlock) return {};
      char b[12];
      std::snprintf(b, sizeof b, "%08X", unsigned(Word(index)));
      return b;
    }
    if (verb == "bank" || verb == "led") {
      unsigned id = 0;
      in >> std::hex >> id;
      const auto& map = verb == "bank" ? m_banks : m_leds;
      auto it = map.find(uint8_t(id));
      return in.fail() || it == map.end() ? std::string() : Hex(it->second.data(), it->second.size());
    }
    if (verb == "banks") return Hex(m_bankOrder.data(), m_bankOrder.size());
    if (verb == "leds") return Hex(m_ledOrder.data(), m_ledOrder.size());
    if (verb == "rgbtab") return m_rgb.empty() ? std::string() : Hex(m_rgb.data() + kRgbPad, kRgbLen);
    if (verb == "rgbpad") return m_rgb.empty() ? std::string() : Hex(m_rgb.data(), kRgbPad);
    return {};
  }

 private:
  uint32_t Word(int index) const {
    const uint8_t* p = m_matrix.data() + 4 * index;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  void SetWord(int index, uint32_t w) {
    if (index < 0 || size_t(index) * 4 + 4 > kBlock) return;
    uint8_t* p = m_matrix.data() + 4 * index;
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
  }

  const size_t m_cmdLen;
  std::array<uint8_t, kCfgLen> m_config{};
  std::array<uint8_t, kBlock> m_matrix{};
  std::map<uint8_t, std::vector<uint8_t>> m_banks, m_leds;
  std::vector<uint8_t> m_bankOrder, m_ledOrder, m_rgb;
  int m_pending = 0;
  int m_configWrites = 0;
  bool m_garble = false;
};

HIDSIM_FAMILY("kb475", CSimKb475);

}  // namespace

std::unique_ptr<KeyMatrixModel> MakeKb475(DeviceHost& host, const DeviceParams& params) {
  return std::make_unique<CSimKb475>(host, params);
}

}  // namespace hidsim
