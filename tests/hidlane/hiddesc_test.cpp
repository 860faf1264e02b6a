// Report descriptor reader: lengths per top-level collection, from small
// hand-written descriptors.
#include <gtest/gtest.h>

#include <vector>

#include "../../lib/hidlane/hiddesc.h"

namespace {

using hidlane::HidDescriptorInfo;
using hidlane::ParseReportDescriptor;
using Bytes = std::vector<uint8_t>;

HidDescriptorInfo Parse(const Bytes& b) { return ParseReportDescriptor(b.data(), b.size()); }

// A vendor collection with a 5-byte command (id 5), a 519-byte data block
// (id 4) and a 7-byte notification (id 7), then a consumer-control
// collection with a 2-byte input report (id 2).
const Bytes kWithIds = {
    0x06, 0x00, 0xFF,        // usage page 0xFF00
    0x09, 0x01,              // usage 1
    0xA1, 0x01,              // collection (application)
    0x15, 0x00, 0x26, 0xFF, 0x00,  // logical 0..255
    0x75, 0x08,              //   report size 8
    0x85, 0x05,              //   report id 5
    0x09, 0x01, 0x95, 0x05,  //   usage 1, count 5
    0xB1, 0x02,              //   feature
    0x85, 0x04,              //   report id 4
    0x09, 0x01, 0x96, 0x07, 0x02,  // usage 1, count 519
    0xB1, 0x02,              //   feature
    0x85, 0x07,              //   report id 7
    0x09, 0x01, 0x95, 0x07,  //   usage 1, count 7
    0x81, 0x02,              //   input
    0xC0,                    // end collection
    0x05, 0x0C,              // usage page consumer
    0x09, 0x01,              // usage 1
    0xA1, 0x01,              // collection
    0x85, 0x02,              //   report id 2
    0x75, 0x08, 0x95, 0x02,  //   size 8, count 2
    0x81, 0x00,              //   input
    0xC0,
};

// A boot keyboard without report identifiers: modifiers, a reserved byte,
// five LED bits with three padding bits, six key bytes; a physical
// collection nested inside.
const Bytes kWithoutIds = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // generic desktop, keyboard, collection
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //   key codes, usage min/max
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   8 x 1 bit input
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,  //   1 x 8 bit input (constant)
    0xA1, 0x00,                          //   collection (physical)
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02,  // 5 LED bits out
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,  //     3 padding bits out
    0xC0,
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65,
    0x81, 0x00,                          //   6 x 8 bit input
    0xC0,
};

TEST(HidDescriptor, CollectionsWithReportIds) {
  const HidDescriptorInfo info = Parse(kWithIds);
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_TRUE(info.usesReportIds);
  ASSERT_EQ(info.collections.size(), 2u);

  const auto& vendor = info.collections[0];
  EXPECT_EQ(vendor.usagePage, 0xFF00);
  EXPECT_EQ(vendor.usage, 1);
  EXPECT_EQ(vendor.featureLength, 520);  // the longer of 5 and 519, plus the id
  EXPECT_EQ(vendor.inputLength, 8);
  EXPECT_EQ(vendor.outputLength, 0);
  EXPECT_EQ(vendor.inputIds, std::vector<uint8_t>{7});

  const auto& consumer = info.collections[1];
  EXPECT_EQ(consumer.usagePage, 0x000C);
  EXPECT_EQ(consumer.usage, 1);
  EXPECT_EQ(consumer.inputLength, 3);
  EXPECT_EQ(consumer.featureLength, 0);
  EXPECT_EQ(consumer.inputIds, std::vector<uint8_t>{2});
}

TEST(HidDescriptor, CollectionWithoutReportIds) {
  const HidDescriptorInfo info = Parse(kWithoutIds);
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_FALSE(info.usesReportIds);
  ASSERT_EQ(info.collections.size(), 1u);  // the nested physical one is not top-level
  const auto& kb = info.collections[0];
  EXPECT_EQ(kb.usagePage, 0x0001);
  EXPECT_EQ(kb.usage, 6);
  EXPECT_EQ(kb.inputLength, 9);   // 8 bytes and the zero id
  EXPECT_EQ(kb.outputLength, 2);  // 5 + 3 bits
  EXPECT_EQ(kb.featureLength, 0);
  EXPECT_EQ(kb.inputIds, std::vector<uint8_t>{0});
}

TEST(HidDescriptor, ItemDetailsThatShapeTheLengths) {
  // A four-byte usage carries its own page; bits round up to whole bytes;
  // push and pop restore the report size; a long item is skipped.
  const Bytes b = {
      0x05, 0x01,                    // page 1 ...
      0x0B, 0x01, 0x00, 0x0C, 0x00,  // ... but usage 0x000C:0001
      0xA1, 0x01,
      0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  // 3 bits of input -> 1 byte
      0xA4,                                // push (size 1)
      0x75, 0x10, 0x95, 0x02, 0xB1, 0x02,  // 2 x 16 bits feature
      0xB4,                                // pop: size 1 again
      0x95, 0x09, 0x91, 0x02,              // 9 bits of output -> 2 bytes
      0xFE, 0x02, 0x10, 0xAA, 0xBB,        // long item
      0xC0,
  };
  const HidDescriptorInfo info = Parse(b);
  ASSERT_TRUE(info.ok) << info.error;
  ASSERT_EQ(info.collections.size(), 1u);
  EXPECT_EQ(info.collections[0].usagePage, 0x000C);
  EXPECT_EQ(info.collections[0].usage, 1);
  EXPECT_EQ(info.collections[0].inputLength, 2);
  EXPECT_EQ(info.collections[0].featureLength, 5);
  EXPECT_EQ(info.collections[0].outputLength, 3);
}

TEST(HidDescriptor, EmptyDescriptorHasNoCollections) {
  const HidDescriptorInfo info = Parse({});
  EXPECT_TRUE(info.ok);
  EXPECT_TRUE(info.collections.empty());
}

TEST(HidDescriptor, MalformedDescriptorsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"item cut short", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x96, 0x07}},
      {"long item cut short", {0xFE, 0x08, 0x10, 0x01, 0x02}},
      {"end without collection", {0x09, 0x01, 0xC0}},
      {"collection never closed", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
      {"report id 0", {0x09, 0x01, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
      {"report id above 255", {0x09, 0x01, 0xA1, 0x01, 0x86, 0x00, 0x01, 0xC0}},
      {"pop without push", {0xB4}},
      {"report of 2^32 bits", {0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0xC0}},
  };
  for (const Case& c : cases) {
    const HidDescriptorInfo info = Parse(c.bytes);
    EXPECT_FALSE(info.ok) << c.what;
    EXPECT_FALSE(info.error.empty()) << c.what;
    EXPECT_TRUE(info.collections.empty()) << c.what;
  }
}

TEST(HidDescriptor, NestingAndStackDepthAreBounded) {
  Bytes deep;
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {0xA1, 0x00});
  for (int i = 0; i < 100; ++i) deep.push_back(0xC0);
  EXPECT_FALSE(Parse(deep).ok);

  Bytes pushes(100, 0xA4);
  EXPECT_FALSE(Parse(pushes).ok);
}

}  // namespace
