// The "keyswitch" family: the key-switch keyboard, a keyboard of the 475 or
// 639 controller family whose switch keys, when the program has switched
// them on in the key matrix, send consumer-control reports.
//
// Collections: those of its controller (see family_kb475.cpp and
// family_kb639.cpp), then page 0x000C usage 1, input 3: consumer control
// (report 2: the usage, low byte first).
//
// Keys: ic (1141 for the 475 controller, 1593 for the 639; 1141 by default);
// the controller's own keys.
//
// Commands: "press N" presses the key at matrix index N: a key the matrix
// makes a consumer key raises [2, usage low, usage high] and answers 1; an
// ordinary key raises nothing and answers 2; 0 for an index outside the
// matrix. Every other command and query goes to the controller.
#include <sstream>

#include "kbmodels.h"

namespace hidsim {
namespace {

class CSimKeySwitch : public DeviceModel {
 public:
  CSimKeySwitch(DeviceHost& host, std::unique_ptr<KeyMatrixModel> inner)
      : m_host(host), m_inner(std::move(inner)), m_consumer(int(m_inner->Collections().size())) {}

  // The controller that the key "ic" names; none for another value.
  static std::unique_ptr<DeviceModel> Make(DeviceHost& host, const DeviceParams& params) {
    const long long ic = params.GetInt("ic", 1141);
    if (ic == 1141) return std::make_unique<CSimKeySwitch>(host, MakeKb475(host, params));
    if (ic == 1593) return std::make_unique<CSimKeySwitch>(host, MakeKb639(host, params));
    host.Log("ic=%lld is neither 1141 nor 1593", ic);
    return nullptr;
  }

  std::vector<SimCollection> Collections() const override {
    std::vector<SimCollection> c = m_inner->Collections();
    c.push_back({0x000C, 1, 3, 0, 0});
    return c;
  }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    return collection < m_consumer && m_inner->SetFeature(collection, report, length);
  }
  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    return collection < m_consumer && m_inner->GetFeature(collection, report, length);
  }

  int Command(const std::string& command) override {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    if (verb != "press") return m_inner->Command(command);
    int index = -1;
    in >> index;
    if (in.fail()) return 0;
    const int usage = m_inner->ConsumerUsageAt(index);
    if (usage < 0) return 0;
    if (usage == 0) return 2;
    const uint8_t report[3] = {2, uint8_t(usage), uint8_t(usage >> 8)};
    m_host.RaiseInput(m_consumer, report, sizeof report);
    return 1;
  }

  std::string Query(const std::string& key) const override { return m_inner->Query(key); }

 private:
  DeviceHost& m_host;
  std::unique_ptr<KeyMatrixModel> m_inner;
  int m_consumer;
};

HIDSIM_FAMILY("keyswitch", CSimKeySwitch);

}  // namespace
}  // namespace hidsim
