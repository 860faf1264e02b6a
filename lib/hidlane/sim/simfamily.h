// The simulator's device families.
//
// A family emulates one controller: it presents HID collections and answers
// the reports sent to them. Each simulated device (a section of
// simdevices.ini, or SimAddDevice) names its family; the simulator asks the
// family's factory for a model of that one device, which keeps the device's
// state for as long as the device exists.
//
// A family lives in its own .cpp file in this folder and registers itself,
// every family the same way, at namespace scope after its model class:
//
//     class CSimMouse : public hidsim::DeviceModel { ... };
//     HIDSIM_FAMILY("mouse", CSimMouse);
//
// where CSimMouse has a constructor (hidsim::DeviceHost&, const
// hidsim::DeviceParams&). A family that refuses some devices (a bad key in
// the device's section) gives its class instead a static
//     std::unique_ptr<hidsim::DeviceModel> Make(hidsim::DeviceHost&, const hidsim::DeviceParams&);
// that logs why and returns null for them.
//
// Threads: the simulator calls a model only while it holds its own lock, one
// call at a time, so a model needs no locking of its own. A model may call
// its host only from inside those calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hidsim {

// One top-level collection. Lengths count the report identifier byte and are
// 0 when the collection has no report of that kind.
struct SimCollection {
  uint16_t usagePage = 0xFF00;
  uint16_t usage = 1;
  int inputLength = 0;
  int outputLength = 0;
  int featureLength = 0;
};

// The keys of a device's section, names in lower case, values trimmed.
class DeviceParams {
 public:
  void Set(std::string_view key, std::string_view value);
  bool Has(std::string_view key) const;
  std::string Get(std::string_view key, std::string_view def = {}) const;
  // Decimal, or hexadecimal after "0x"; `def` when missing or not a number.
  long long GetInt(std::string_view key, long long def) const;
  const std::map<std::string, std::string>& All() const { return m_values; }

 private:
  std::map<std::string, std::string> m_values;
};

// Parses an integer as GetInt does; false when `text` is not one.
bool ParseInt(std::string_view text, long long& value);

// "01 02 AB" for a byte sequence, as the families answer queries.
inline std::string Hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  return s;
}

// What a model may ask of the simulator.
class DeviceHost {
 public:
  virtual ~DeviceHost() = default;
  virtual const std::string& Name() const = 0;
  virtual uint16_t VendorId() const = 0;
  virtual uint16_t ProductId() const = 0;
  // Queues an input report (identifier in byte 0, at most the collection's
  // input length) on every open handle of the collection; a report raised
  // while no handle is open is lost, as with a real device.
  virtual void RaiseInput(int collection, const uint8_t* report, size_t length) = 0;
  // A line on standard error, prefixed with the simulator's and the device's name.
  virtual void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// One simulated device of a family.
class DeviceModel {
 public:
  virtual ~DeviceModel() = default;

  // The collections the device presents, in order; asked once, right after
  // the model is made. Collection numbers below are indexes into this list.
  virtual std::vector<SimCollection> Collections() const = 0;

  // A feature report from the program: report[0] is the identifier and
  // `length` (1 to the collection's feature length) counts it. False
  // refuses it: the program's call fails.
  virtual bool SetFeature(int collection, const uint8_t* report, size_t length) = 0;

  // The program asks for a feature report: report[0] holds the identifier
  // and the other `length` - 1 bytes are zero; fill in the answer. False
  // refuses it.
  virtual bool GetFeature(int collection, uint8_t* report, size_t length) = 0;

  // An input report asked for through the control channel; same rules.
  virtual bool GetInputReport(int collection, uint8_t* report, size_t length) { return false; }

  // After the device was plugged in (true) or out (false).
  virtual void OnPlug(bool plugged) {}

  // Test and demo hooks (SimDeviceCommand, SimDeviceQuery): a family may
  // offer commands such as pressing one of the device's own buttons, and
  // queries of its state. The texts are the family's own.
  virtual int Command(const std::string& command) { return 0; }
  virtual std::string Query(const std::string& key) const { return {}; }
};

// Makes the model of one device; null refuses the device (after a Log line
// saying why), which is then skipped.
using FamilyFactory = std::function<std::unique_ptr<DeviceModel>(DeviceHost&, const DeviceParams&)>;

// Registers a family under `name` (matched without regard to case). Returns
// false, and keeps the first, when the name is taken.
bool RegisterFamily(const std::string& name, FamilyFactory factory);

// HIDSIM_FAMILY's registration of a model class.
template <class Model>
bool RegisterFamilyClass(const char* name) {
  return RegisterFamily(name, [](DeviceHost& host, const DeviceParams& params) -> std::unique_ptr<DeviceModel> {
    if constexpr (requires { Model::Make(host, params); }) return Model::Make(host, params);
    else return std::make_unique<Model>(host, params);
  });
}

}  // namespace hidsim

#define HIDSIM_FAMILY(name, Model) \
  [[maybe_unused]] static const bool g_hidsimRegistered_##Model = ::hidsim::RegisterFamilyClass<Model>(name)
