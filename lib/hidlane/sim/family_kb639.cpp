// The "kb639" family: a keyboard of the 639 controller family.
//
// Collections, in order:
//   0  page 0xFF00 usage 1, feature 505: key matrix (report 9)
//   1  page 0xFF00 usage 1, feature 42: lighting (never opened)
//   2  page 0xFF00 usage 1, feature 127: colours (never opened)
//   3  page 0xFF00 usage 1, feature 1921: macros (never opened)
//
// The key matrix is 126 little-endian words, one per matrix index: a plain
// key is usage << 16 (bytes 00 00 U 00), a consumer key has the bytes
// 01 00 UH UL. Reports on the other collections are refused.
//
// Keys: keys ("N:U,..." plain keys of the factory matrix, usage in hex).
// Commands: "key N U" makes word N the plain key of usage U (hex).
// Queries: "matrix" (504 bytes, hex); "word N" (word N as 8 hex digits);
// "matrixwrites" (number of matrix writes).
#include <cstring>
#include <sstream>

#include "kbmodels.h"

namespace hidsim {
namespace {

constexpr int kMatrix = 0;
constexpr size_t kMatrixReport = 505;
constexpr int kWords = 126;

class CSimKb639 : public KeyMatrixModel {
 public:
  CSimKb639(DeviceHost& /*host*/, const DeviceParams& params) {
    m_matrix.fill(0);
    for (auto [index, usage] : ParseKeyList(params.Get("keys"))) SetWord(index, uint32_t(usage) << 16);
  }

  std::vector<SimCollection> Collections() const override {
    return {{0xFF00, 1, 0, 0, int(kMatrixReport)}, {0xFF00, 1, 0, 0, 42}, {0xFF00, 1, 0, 0, 127},
            {0xFF00, 1, 0, 0, 1921}};
  }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    if (collection != kMatrix || report[0] != 9 || length != kMatrixReport) return false;
    std::memcpy(m_matrix.data(), report + 1, kMatrixReport - 1);
    ++m_writes;
    return true;
  }

  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    if (collection != kMatrix || report[0] != 9 || length != kMatrixReport) return false;
    std::memcpy(report + 1, m_matrix.data(), kMatrixReport - 1);
    return true;
  }

  int ConsumerUsageAt(int index) const override {
    if (index < 0 || index >= kWords) return -1;
    const uint8_t* p = m_matrix.data() + 4 * index;
    return p[0] == 0x01 ? int(p[2]) << 8 | p[3] : 0;
  }

  int Command(const std::string& command) override {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    if (verb == "key") {
      int index = -1;
      unsigned usage = 0;
      in >> index >> std::hex >> usage;
      if (in.fail() || index < 0 || index >= kWords || usage > 0xFF) return 0;
      SetWord(index, usage << 16);
      return 1;
    }
    return 0;
  }

  std::string Query(const std::string& key) const override {
    std::istringstream in(key);
    std::string verb;
    in >> verb;
    if (verb == "matrix") return Hex(m_matrix.data(), m_matrix.size());
    if (verb == "matrixwrites") return std::to_string(m_writes);
    if (verb == "word") {
      int index = -1;
      in >> index;
      if (in.fail() || index < 0 || index >= kWords) return {};
      const uint8_t* p = m_matrix.data() + 4 * index;
      char b[12];
      std::snprintf(b, sizeof b, "%08X",
                    unsigned(p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24));
      return b;
    }
    return {};
  }

 private:
  void SetWord(int index, uint32_t w) {
    if (index < 0 || index >= kWords) return;
    uint8_t* p = m_matrix.data() + 4 * index;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(w >> (8 * i));
  }

  std::array<uint8_t, kMatrixReport - 1> m_matrix{};
  int m_writes = 0;
};

HIDSIM_FAMILY("kb639", CSimKb639);

}  // namespace

std::unique_ptr<KeyMatrixModel> MakeKb639(DeviceHost& host, const DeviceParams& params) {
  return std::make_unique<CSimKb639>(host, params);
}

}  // namespace hidsim
