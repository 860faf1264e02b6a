// HID report descriptor reader: the report lengths of each top-level
// collection, as the program expects them (the longest report of a kind plus
// one byte for the report identifier).
//
// The descriptor comes from the device, so every item is bounds-checked and
// a descriptor that does not hold together gives ok = false with a reason,
// never a partial or out-of-range result.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hidlane {

struct HidCollectionCaps {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  int inputLength = 0;  // bytes with the identifier byte; 0 when the collection has none
  int outputLength = 0;
  int featureLength = 0;
  std::vector<uint8_t> inputIds;  // identifiers of its input reports; {0} without identifiers
};

struct HidDescriptorInfo {
  bool ok = false;
  std::string error;  // why the descriptor was refused; empty when ok
  bool usesReportIds = false;
  std::vector<HidCollectionCaps> collections;  // top-level collections in descriptor order
};

namespace desc_detail {

enum Kind { kInput = 0, kOutput = 1, kFeature = 2 };

constexpr size_t kMaxCollections = 255;
constexpr int kMaxNesting = 64;
constexpr int kMaxPush = 32;
// A report longer than this many bits (8 KiB) is refused: no device the
// program serves comes near it and it keeps every length well inside int.
constexpr uint64_t kMaxReportBits = 8ull * 8192;

struct Globals {
  uint32_t usagePage = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

struct Work {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  std::array<std::array<uint32_t, 256>, 3> bits{};  // [kind][report id]
};

inline HidDescriptorInfo Fail(const char* why, size_t offset) {
  HidDescriptorInfo r;
  r.error = std::string(why) + " at byte " + std::to_string(offset);
  return r;
}

}  // namespace desc_detail

inline HidDescriptorInfo ParseReportDescriptor(const uint8_t* data, size_t size) {
  using namespace desc_detail;
  if (!data && size) return Fail("no data", 0);

  Globals g;
  std::vector<Globals> stack;
  bool haveUsage = false;
  uint32_t firstUsage = 0;  // page in the high half
  int depth = 0;
  bool usesIds = false;
  std::vector<Work> work;

  size_t pos = 0;
  while (pos < size) {
    const size_t at = pos;
    const uint8_t prefix = data[pos++];
    if (prefix == 0xFE) {  // long item: size, tag, data; nothing the lengths need
      if (size - pos < 2) return Fail("truncated long item", at);
      const size_t len = data[pos];
      pos += 2;
      if (size - pos < len) return Fail("truncated long item", at);
      pos += len;
      continue;
    }
    const size_t len = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (size - pos < len) return Fail("truncated item", at);
    uint32_t value = 0;
    for (size_t i = 0; i < len; ++i) value |= uint32_t(data[pos + i]) << (8 * i);
    pos += len;
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;

    if (type == 0) {  // main
      switch (tag) {
        case 0x8:
        case 0x9:
        case 0xB: {
          const Kind kind = tag == 0x8 ? kInput : tag == 0x9 ? kOutput : kFeature;
          const uint64_t add = uint64_t(g.reportSize) * g.reportCount;
          // Items outside every collection belong to none and are not counted.
          if (depth > 0 && !work.empty()) {
            uint32_t& slot = work.back().bits[kind][g.reportId];
            if (slot + add > kMaxReportBits) return Fail("report too long", at);
            slot += uint32_t(add);
          }
          break;
        }
        case 0xA:  // collection
          if (depth == 0) {
            if (work.size() >= kMaxCollections) return Fail("too many collections", at);
            Work w;
            w.usagePage = uint16_t(haveUsage ? firstUsage >> 16 : g.usagePage);
            w.usage = uint16_t(haveUsage ? firstUsage : 0);
            work.push_back(w);
          }
          if (++depth > kMaxNesting) return Fail("collections nested too deep", at);
          break;
        case 0xC:  // end collection
          if (depth == 0) return Fail("end of a collection that was not opened", at);
          --depth;
          break;
        default:
          break;  // reserved main items carry nothing the lengths need
      }
      haveUsage = false;  // local items end with each main item
      firstUsage = 0;
    } else if (type == 1) {  // global
      switch (tag) {
        case 0x0: g.usagePage = value & 0xFFFF; break;
        case 0x7: g.reportSize = value; break;
        case 0x8:
          if (value == 0 || value > 255) return Fail("invalid report identifier", at);
          g.reportId = value;
          usesIds = true;
          break;
        case 0x9: g.reportCount = value; break;
        case 0xA:
          if (stack.size() >= size_t(kMaxPush)) return Fail("push nested too deep", at);
          stack.push_back(g);
          break;
        case 0xB:
          if (stack.empty()) return Fail("pop without push", at);
          g = stack.back();
          stack.pop_back();
          break;
        default: break;  // logical and physical ranges, units: not needed
      }
    } else if (type == 2) {  // local
      if (tag == 0x0 && !haveUsage) {
        haveUsage = true;
        firstUsage = len == 4 ? value : ((g.usagePage & 0xFFFF) << 16) | (value & 0xFFFF);
      }
    }  // reserved item type: skipped, its size is known
  }
  if (depth != 0) return Fail("collection not closed", size);

  HidDescriptorInfo r;
  r.ok = true;
  r.usesReportIds = usesIds;
  for (const Work& w : work) {
    HidCollectionCaps c;
    c.usagePage = w.usagePage;
    c.usage = w.usage;
    int* lengths[3] = {&c.inputLength, &c.outputLength, &c.featureLength};
    for (int k = 0; k < 3; ++k) {
      uint32_t most = 0;
      for (int id = 0; id < 256; ++id) {
        const uint32_t bits = w.bits[k][id];
        if (bits == 0) continue;
        if (bits > most) most = bits;
        if (k == kInput) c.inputIds.push_back(uint8_t(id));
      }
      *lengths[k] = most ? int((most + 7) / 8) + 1 : 0;
    }
    r.collections.push_back(std::move(c));
  }
  return r;
}

}  // namespace hidlane
