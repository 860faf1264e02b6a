// The "raw" family: a device that keeps what it is sent. A feature report
// set on a collection is stored under its identifier and given back by a get
// of that identifier (zeros when nothing was stored); GetInputReport gives
// the report stored with the "input" command. Used by tests of the
// simulator and of transports that need a plain device.
//
// Keys:
//   collections = page,usage,input,feature[,output] | ...
//       default 0xFF00,1,0,65: one collection with 64-byte feature reports.
// Commands: "input <collection> <hex bytes>" stores an input report (its
// first byte is the identifier); "clear" forgets everything stored.
// Query: "feature <collection> <id>" gives the stored report in hex, e.g.
// "05 02 01 00 00 00", empty when none is stored.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "simfamily.h"
#include "simini.h"

namespace {

using namespace hidsim;

bool ParseCollections(std::string_view text, std::vector<SimCollection>& out) {
  while (!text.empty()) {
    const size_t bar = text.find('|');
    std::string_view item = Trim(text.substr(0, bar));
    text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
    std::vector<long long> v;
    while (!item.empty()) {
      const size_t comma = item.find(',');
      long long n = 0;
      if (!ParseInt(item.substr(0, comma), n)) return false;
      v.push_back(n);
      item.remove_prefix(comma == std::string_view::npos ? item.size() : comma + 1);
    }
    if (v.size() < 4 || v.size() > 5) return false;
    if (v[0] < 0 || v[0] > 0xFFFF || v[1] < 0 || v[1] > 0xFFFF) return false;
    for (size_t i = 2; i < v.size(); ++i)
      if (v[i] < 0 || v[i] > 65536) return false;
    SimCollection c;
    c.usagePage = uint16_t(v[0]);
    c.usage = uint16_t(v[1]);
    c.inputLength = int(v[2]);
    c.featureLength = int(v[3]);
    c.outputLength = v.size() > 4 ? int(v[4]) : 0;
    out.push_back(c);
  }
  return !out.empty();
}

class CSimRaw : public DeviceModel {
 public:
  explicit CSimRaw(std::vector<SimCollection> collections) : m_collections(std::move(collections)) {}

  // A device whose "collections" key does not parse is refused.
  static std::unique_ptr<DeviceModel> Make(DeviceHost& host, const DeviceParams& params) {
    std::vector<SimCollection> collections;
    if (!ParseCollections(params.Get("collections", "0xFF00,1,0,65"), collections)) {
      host.Log("bad collections value '%s'", params.Get("collections").c_str());
      return nullptr;
    }
    return std::make_unique<CSimRaw>(std::move(collections));
  }

  std::vector<SimCollection> Collections() const override { return m_collections; }

  bool SetFeature(int collection, const uint8_t* report, size_t length) override {
    m_features[{collection, report[0]}].assign(report, report + length);
    return true;
  }

  bool GetFeature(int collection, uint8_t* report, size_t length) override {
    return Fill(m_features, collection, report, length);
  }

  bool GetInputReport(int collection, uint8_t* report, size_t length) override {
    return Fill(m_inputs, collection, report, length);
  }

  int Command(const std::string& command) override {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    if (verb == "clear") {
      m_features.clear();
      m_inputs.clear();
      return 1;
    }
    if (verb == "input") {
      int collection = -1;
      in >> collection;
      std::vector<uint8_t> bytes;
      std::string word;
      while (in >> word) {
        long long v = 0;
        if (!ParseInt("0x" + word, v) || v > 0xFF) return 0;
        bytes.push_back(uint8_t(v));
      }
      if (collection < 0 || size_t(collection) >= m_collections.size() || bytes.empty()) return 0;
      m_inputs[{collection, bytes[0]}] = bytes;
      return 1;
    }
    return 0;
  }

  std::string Query(const std::string& key) const override {
    std::istringstream in(key);
    std::string verb;
    int collection = -1, id = -1;
    in >> verb >> collection >> id;
    if (verb != "feature") return {};
    auto it = m_features.find({collection, id});
    return it == m_features.end() ? std::string() : Hex(it->second.data(), it->second.size());
  }

 private:
  using Store = std::map<std::pair<int, int>, std::vector<uint8_t>>;

  static bool Fill(const Store& store, int collection, uint8_t* report, size_t length) {
    auto it = store.find({collection, report[0]});
    if (it != store.end()) std::copy_n(it->second.begin(), std::min(length, it->second.size()), report);
    return true;
  }

  std::vector<SimCollection> m_collections;
  Store m_features;
  Store m_inputs;
};

HIDSIM_FAMILY("raw", CSimRaw);

}  // namespace
