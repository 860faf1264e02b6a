// The "mouse" family: a mouse of the 7163 controller family.
//
// Collections, in order:
//   0  page 0x0001 usage 2, input 8: the pointer (never opened by the program)
//   1  page 0xFF00 usage 1, feature 6: commands (report 5)
//   2  page 0xFF00 usage 1, feature 520: data blocks (report 4)
//   3  page 0xFF00 usage 1, input 8: notifications (report 7)
//
// Commands (report 5, bytes 1-5): 02 00 asks the mode, 02 m sets mode m (1 to
// the mode count); 11/21/31 asks the general data of mode 1/2/3 and 12/22/32
// its key matrix, each read back as the next data report (the 500 data bytes
// from byte 8); 41 01 B0 announces an extra data block. A read of report 5
// answers the last command with the mode in byte 2.
//
// Data blocks (report 4, payload from byte 1): 11/21/31 00 7B general data of
// a mode, 12/22/32 00 50 key matrix, 32 00 25 gun data, 30 02 00 macro block
// (buffer number in byte 8), each with its data from byte 8 (the macro's from
// byte 9). The sensor number (general byte 1, low six bits) is the device's
// own and survives writes. Any other block is refused.
//
// Keys: sensor (sensor number the mouse reports, default 2), modes (1-3,
// default 3), mode (the mode at start, default 1).
//
// Commands for tests and the demo:
//   "press mode"   next mode, then the notification report
//   "press dpi"    next enabled DPI level of the current mode, then the report
//   "press rate"   next report rate of the current mode, then the report
//   "sensor N"     the sensor number the mouse reports from now on
//   "refuse K N"   refuses the next N writes of block kind K (general,
//                  matrix, macro, gun, mode), as a mouse that is busy would
//   "clear"        forgets macros, matrices and gun data
// Queries: "mode"; "general M" (140 bytes of mode M, hex); "matrix M" (80
// bytes); "macro N" (510 bytes of buffer N, empty when never written);
// "macros" (the written buffer numbers, in order); "gun" (63 bytes);
// "gunvalue"; "extra" (the last extra block, hex).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "simfamily.h"

namespace {

using namespace hidsim;

constexpr int kPointer = 0, kCommand = 1, kData = 2, kNotify = 3;
constexpr size_t kCmdReport = 6;
constexpr size_t kDataReport = 520;
constexpr size_t kDataBytes = 500;     // read back from byte 8
constexpr size_t kWriteBytes = 511;    // written from payload byte 7
constexpr size_t kMacroBytes = 510;

class CSimMouse : public DeviceModel {
 public:
  CSimMouse(DeviceHost& host, const DeviceParams& params) : m_host(host) {
    m_modes = static_cast<int>(std::clamp<long long>(params.GetInt("modes", 3), 1, 3));
    m_mode = static_cast<int>(std::clamp<long long>(params.GetInt("mode", 1), 1, m_modes));
    m_sensor = static_cast<uint8_t>(params.GetInt("sensor", 2) & 0x3F);
    for (auto& g : m_general) {
      g.fill(0);
      g[0] = 0x64;
      g[2] = 0x03;  // 500 reports per second
      g[3] = 0x16;  // level 1 of six enabled levels
      g[4] = 0xC0;  // levels 6 and 7 off
      for (int i = 0; i < 6; ++i) g[5 + i] = static_cast<uint8_t>(i + 1);
    }
    for (auto& m : m_matrix) m.fill(0);
    m_gun.fill(0);
  }

  std::vector<SimCollection> Collections() const override {
    return {{0x0001, 2, 8, 0, 0}, {0xFF00, 1, 0, 0, int(kCmdReport)}, {0xFF00, 1, 0, 0, int(kDataReport)},
            {0xFF00, 1, 8, 0, 0}};
  }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    if (collection == kCommand) return Command(report, length);
    if (collection == kData) return Data(report, length);
    return false;
  }

  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    if (collection == kCommand) {
      if (report[0] != 5 || length != kCmdReport) return false;
      std::memcpy(report + 1, m_answer.data(), std::min(length - 1, m_answer.size()));
      return true;
    }
    if (collection == kData) {
      if (report[0] != 4 || length != kDataReport) return false;
      std::memcpy(report + 1, m_lastCmd.data(), m_lastCmd.size());
      std::memcpy(report + 8, m_read.data(), kDataBytes);
      return true;
    }
    return false;
  }

  int Command(const std::string& command) override {
    std::istringstream in(command);
    std::string verb, what;
    in >> verb;
    if (verb == "press") {
      in >> what;
      auto& g = m_general[size_t(m_mode - 1)];
      if (what == "mode") {
        m_mode = m_mode % m_modes + 1;
      } else if (what == "dpi") {
        const int count = std::max(1, g[3] & 0x0F);
        const int pos = (g[3] >> 4) % count + 1;
        g[3] = static_cast<uint8_t>(pos << 4 | (g[3] & 0x0F));
      } else if (what == "rate") {
        const int rate = (g[2] & 0x0F) % 4 + 1;
        g[2] = static_cast<uint8_t>((g[2] & 0xF0) | rate);
      } else {
        return 0;
      }
      Notify();
      return 1;
    }
    if (verb == "sensor") {
      int n = -1;
      in >> n;
      if (n < 0 || n > 0x3F) return 0;
      m_sensor = static_cast<uint8_t>(n);
      return 1;
    }
    if (verb == "refuse") {
      int n = -1;
      in >> what >> n;
      if (n < 0 || !m_refuse.count(what)) return 0;
      m_refuse[what] = n;
      return 1;
    }
    if (verb == "clear") {
      m_macros.clear();
      for (auto& m : m_matrix) m.fill(0);
      m_gun.fill(0);
      m_gunWritten = false;
      return 1;
    }
    return 0;
  }

  std::string Query(const std::string& key) const override {
    std::istringstream in(key);
    std::string verb;
    int n = -1;
    in >> verb >> n;
    if (verb == "mode") return std::to_string(m_mode);
    if (verb == "general" && n >= 1 && n <= 3) {
      std::array<uint8_t, kDataBytes> g = m_general[size_t(n - 1)];
      g[1] = static_cast<uint8_t>((g[1] & 0xC0) | m_sensor);
      return Hex(g.data(), 140);
    }
    if (verb == "matrix" && n >= 1 && n <= 3) return Hex(m_matrix[size_t(n - 1)].data(), 80);
    if (verb == "macro") {
      auto it = m_macros.find(n);
      return it == m_macros.end() ? std::string() : Hex(it->second.data(), it->second.size());
    }
    if (verb == "macros") {
      std::string s;
      for (const auto& [number, bytes] : m_macros) s += (s.empty() ? "" : " ") + std::to_string(number);
      return s;
    }
    if (verb == "gun") return m_gunWritten ? Hex(m_gun.data(), 63) : std::string();
    if (verb == "gunvalue") return std::to_string(m_gun[36]);
    if (verb == "extra") return Hex(m_extra.data(), m_extra.size());
    return {};
  }

 private:
  static int ModeOf(uint8_t b) { return (b >> 4) >= 1 && (b >> 4) <= 3 ? b >> 4 : 0; }

  // True when the next write of this kind is to be refused.
  bool Refused(const char* kind) {
    int& n = m_refuse[kind];
    if (n <= 0) return false;
    --n;
    m_host.Log("%s write refused", kind);
    return true;
  }

  bool Command(const uint8_t* report, size_t length) {
    if (report[0] != 5 || length != kCmdReport) return false;
    const uint8_t* c = report + 1;
    if (c[0] == 0x02 && c[1] != 0 && Refused("mode")) return false;
    std::copy(c, c + 5, m_lastCmd.begin());
    m_lastCmd[5] = m_lastCmd[6] = 0;
    m_answer.fill(0);
    m_answer[0] = c[0];
    m_expectExtra = false;
    if (c[0] == 0x02) {
      if (c[1] >= 1 && c[1] <= m_modes) m_mode = c[1];
      else if (c[1] != 0) return false;
      m_answer[1] = static_cast<uint8_t>(m_mode);
      return true;
    }
    const int mode = ModeOf(c[0]);
    if (mode && (c[0] & 0x0F) == 1) {
      m_read = m_general[size_t(mode - 1)];
      m_read[1] = static_cast<uint8_t>((m_read[1] & 0xC0) | m_sensor);
      return true;
    }
    if (mode && (c[0] & 0x0F) == 2) {
      m_read.fill(0);
      std::copy(m_matrix[size_t(mode - 1)].begin(), m_matrix[size_t(mode - 1)].end(), m_read.begin());
      return true;
    }
    if (c[0] == 0x41 && c[1] == 0x01 && c[2] == 0xB0) {
      m_expectExtra = true;
      return true;
    }
    m_host.Log("unknown command %02X %02X %02X %02X %02X", c[0], c[1], c[2], c[3], c[4]);
    return false;
  }

  bool Data(const uint8_t* report, size_t length) {
    if (report[0] != 4 || length != kDataReport) return false;
    const uint8_t* p = report + 1;
    const uint8_t* data = p + 7;
    if (m_expectExtra) {
      m_expectExtra = false;
      m_extra.assign(p, p + 519);
      return true;
    }
    const int mode = ModeOf(p[0]);
    if (mode && (p[0] & 0x0F) == 1 && p[1] == 0x00 && p[2] == 0x7B) {
      if (Refused("general")) return false;
      auto& g = m_general[size_t(mode - 1)];
      std::copy(data, data + kDataBytes, g.begin());
      g[1] &= 0xC0;  // the sensor number is the device's own
      return true;
    }
    if (mode && (p[0] & 0x0F) == 2 && p[1] == 0x00 && p[2] == 0x50) {
      if (Refused("matrix")) return false;
      std::copy(data, data + 80, m_matrix[size_t(mode - 1)].begin());
      return true;
    }
    if (p[0] == 0x32 && p[1] == 0x00 && p[2] == 0x25) {
      if (Refused("gun")) return false;
      std::copy(data, data + m_gun.size(), m_gun.begin());
      m_gunWritten = true;
      return true;
    }
    if (p[0] == 0x30 && p[1] == 0x02 && p[2] == 0x00 && p[7] != 0) {
      if (Refused("macro")) return false;
      m_macros[p[7]].assign(p + 8, p + 8 + kMacroBytes);
      return true;
    }
    m_host.Log("unknown data block %02X %02X %02X", p[0], p[1], p[2]);
    return false;
  }

  // The notification report of the mouse's own buttons: mode, DPI position,
  // report-rate code.
  void Notify() {
    const auto& g = m_general[size_t(m_mode - 1)];
    const uint8_t report[8] = {7, static_cast<uint8_t>(m_mode), static_cast<uint8_t>(g[3] >> 4), 0, 0,
                               static_cast<uint8_t>(g[2] & 0x0F), 0, 0};
    m_host.RaiseInput(kNotify, report, sizeof report);
  }

  DeviceHost& m_host;
  int m_modes = 3;
  int m_mode = 1;
  uint8_t m_sensor = 2;
  std::array<std::array<uint8_t, kDataBytes>, 3> m_general{};
  std::array<std::array<uint8_t, 80>, 3> m_matrix{};
  std::array<uint8_t, kWriteBytes> m_gun{};
  bool m_gunWritten = false;
  std::map<int, std::vector<uint8_t>> m_macros;
  std::vector<uint8_t> m_extra;
  bool m_expectExtra = false;
  std::array<uint8_t, 7> m_lastCmd{};
  std::array<uint8_t, 5> m_answer{};
  std::array<uint8_t, kDataBytes> m_read{};
  std::map<std::string, int> m_refuse{{"general", 0}, {"matrix", 0}, {"macro", 0}, {"gun", 0}, {"mode", 0}};
};

}  // namespace

HIDSIM_FAMILY("mouse", CSimMouse);
