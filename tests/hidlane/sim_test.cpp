// The simulator build of the device-access library, loaded as the program
// loads it, with plain "raw" devices shaped like the program's collections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hidlane_api.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Milliseconds elapsed on the steady clock since t, truncated by duration_cast; the timing tests
// use it only as a lower or upper bound, never as an exact value.
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Collections of a mouse: command (feature 6), data (feature 520),
// notification (input 8), and a consumer-control one (input 3).
constexpr const char* kMouseCollections =
    "collections = 0xFF00,1,0,6 | 0xFF00,1,0,520 | 0xFF00,1,8,0 | 0x000C,1,3,0";
// Positions of the four entries in kMouseCollections, which are also the collection numbers the
// transcript reports. For example, kData is 1 because "0xFF00,1,0,520" is the second entry.
constexpr int kCmd = 0, kData = 1, kNotify = 2, kConsumer = 3;

// Each caps callback gets the collection's (usage, input, output, feature) report lengths and
// accepts it by returning nonzero. AcceptFeature6 picks kCmd because that is the only collection
// with a 6-byte feature report.
int AcceptFeature6(int, int, int, int feature) { return feature == 6; }
int AcceptFeature520(int, int, int, int feature) { return feature == 520; }
int AcceptInput8(int, int input, int, int) { return input == 8; }
int AcceptInput3(int, int input, int, int) { return input == 3; }
// Rejects every collection, so an open finds no match and a Found call reports 0.
int AcceptNothing(int, int, int, int) { return 0; }

// A global because a caps callback is a plain function pointer with no context argument; the test
// clears it before each use.
std::vector<std::array<int, 4>> g_offered;
// Returns 0 so that every collection on the page is offered and recorded in turn, and the open
// itself then fails.
int RecordOffer(int a, int b, int c, int d) {
  g_offered.push_back({a, b, c, d});
  return 0;
}

struct PlugEvent {
  int arrived;
  std::string name;
};
// The context is the events vector handed to SimSetPlugCallback. The name is copied into a
// std::string so it outlives the callback.
void RecordPlug(int arrived, const char* name, void* context) {
  static_cast<std::vector<PlugEvent>*>(context)->push_back({arrived, name});
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ok() is false when the library could not be loaded, and error then holds the reason.
    ASSERT_TRUE(api.Ok()) << api.error;
    // A reset first, so each test starts with just one device named "mouse" and no handles or
    // transcript left over from another test.
    api.SimReset();
    ASSERT_EQ(api.SimAddDevice("mouse", "raw", 0x258A, 0x0028, kMouseCollections), 1);
  }
  void TearDown() override { api.SimReset(); }

  // The found pointer is nullptr, so this call really opens a handle. It returns nullptr when the
  // callback accepts no collection on the page.
  HidHandle Open(HidCapsCallback cb, const char16_t* filter = u"VID_258A&PID_0028", uint16_t page = 0xFF00) {
    return api.OpenHidDevice(page, 1, filter, cb, 0, 0, 0, 0, HIDLANE_FILE_FLAG_OVERLAPPED, nullptr);
  }

  // With a found pointer the call only reports whether a match exists and opens nothing, which the
  // EXPECT on h checks. found starts at -1 so a value the library never wrote stands out.
  int Found(const char16_t* filter, HidCapsCallback cb = nullptr) {
    int found = -1;
    HidHandle h = api.OpenHidDevice(0xFF00, 1, filter, cb, 0, 0, 0, 0, HIDLANE_FILE_FLAG_OVERLAPPED, &found);
    EXPECT_EQ(h, nullptr);
    return found;
  }

  struct Entry {
    SimReportInfo info;
    Bytes bytes;
  };
  std::vector<Entry> Transcript() {
    std::vector<Entry> out;
    for (int i = 0, n = api.SimTranscriptCount(); i < n; ++i) {
      Entry e{};
      // The first call, with no buffer, fills info and returns the report length; the second
      // copies exactly that many bytes.
      const int len = api.SimTranscriptGet(i, &e.info, nullptr, 0);
      e.bytes.resize(size_t(len));
      api.SimTranscriptGet(i, nullptr, e.bytes.data(), len);
      out.push_back(e);
    }
    return out;
  }

  // The collection a handle is on, from the transcript of a one-byte get.
  int CollectionOf(HidHandle h) {
    // The transcript is cleared first so the one-byte get is its only entry. A result of -1 means
    // the get left no entry.
    api.SimClearTranscript();
    uint8_t b = 0;
    api.GetFeature(h, &b, 1);
    auto t = Transcript();
    return t.size() == 1 ? t[0].info.collection : -1;
  }

  SimApi& api = Sim();
};

TEST_F(SimTest, OpensTheFirstCollectionTheCallbackAccepts) {
  struct Case {
    HidCapsCallback cb;
    uint16_t page;
    int collection;
  };
  // A null callback accepts the first collection on the page, so it opens kCmd.
  const Case cases[] = {
      {AcceptFeature6, 0xFF00, kCmd},
      {AcceptFeature520, 0xFF00, kData},
      {AcceptInput8, 0xFF00, kNotify},
      {AcceptInput3, 0x000C, kConsumer},
      {nullptr, 0xFF00, kCmd},
  };
  for (const Case& c : cases) {
    HidHandle h = Open(c.cb, u"VID_258A&PID_0028", c.page);
    ASSERT_NE(h, nullptr) << c.collection;
    EXPECT_EQ(CollectionOf(h), c.collection);
    api.CloseHidDevice(h);
  }
  // The consumer collection is on page 0x000C, so no collection of page 0xFF00 has input length 3;
  // the open fails with ENODEV.
  EXPECT_EQ(Open(AcceptInput3), nullptr);  // input 3 is on another page
  EXPECT_EQ(errno, ENODEV);

  // The callback is offered (usage, input, output, feature) of each
  // collection with the page and usage asked for.
  g_offered.clear();
  EXPECT_EQ(Open(RecordOffer), nullptr);
  // Only the three 0xFF00 collections are offered, in list order; the consumer collection is
  // skipped by its page before the callback is asked.
  const std::vector<std::array<int, 4>> expected = {{1, 0, 0, 6}, {1, 0, 0, 520}, {1, 8, 0, 0}};
  EXPECT_EQ(g_offered, expected);
  // Rejected opens leave no handle behind.
  EXPECT_EQ(api.SimOpenHandleCount(nullptr), 0);
}

TEST_F(SimTest, FeatureReportsRoundTripAndAreTranscribed) {
  HidHandle cmd = Open(AcceptFeature6);
  HidHandle data = Open(AcceptFeature520);
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(cmd, data);

  // The first byte is the report identifier, 5 here, and the set stores the rest under it.
  const Bytes command = {0x05, 0x02, 0x01, 0x00, 0x00, 0x00};
  ASSERT_TRUE(api.SetFeature(cmd, command.data(), 6));
  // Only the identifier is filled in; the get returns the bytes last set under identifier 5.
  Bytes answer = {0x05, 0, 0, 0, 0, 0};
  ASSERT_TRUE(api.GetFeature(cmd, answer.data(), 6));
  EXPECT_EQ(answer, command);

  Bytes block(520);
  block[0] = 0x04;
  // uint8_t wraps the values: for i = 37, 259 becomes 3.
  for (size_t i = 1; i < block.size(); ++i) block[i] = uint8_t(i * 7);
  ASSERT_TRUE(api.SetFeature(data, block.data(), 520));
  Bytes back(520, 0);
  back[0] = 0x04;
  ASSERT_TRUE(api.GetFeature(data, back.data(), 520));
  EXPECT_EQ(back, block);

  // An identifier never set reads as zeros after the identifier.
  Bytes unset = {0x09, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_TRUE(api.GetFeature(cmd, unset.data(), 6));
  EXPECT_EQ(unset, (Bytes{0x09, 0, 0, 0, 0, 0}));

  const auto t = Transcript();
  // Five entries: set and get on cmd, set and get on data, then the get of identifier 9. A get
  // records the bytes it returned.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].info.kind, SIM_SET_FEATURE);
  EXPECT_EQ(t[0].info.ok, 1);
  EXPECT_EQ(t[0].info.collection, kCmd);
  EXPECT_EQ(t[0].info.handle, cmd);
  EXPECT_STREQ(t[0].info.device, "mouse");
  EXPECT_EQ(t[0].bytes, command);
  EXPECT_EQ(t[1].info.kind, SIM_GET_FEATURE);
  EXPECT_EQ(t[1].bytes, command);
  EXPECT_EQ(t[2].info.collection, kData);
  EXPECT_EQ(t[2].info.length, 520);
  EXPECT_EQ(t[3].bytes, block);

  api.SimClearTranscript();
  EXPECT_EQ(api.SimTranscriptCount(), 0);
  // An index past the end returns -1.
  EXPECT_EQ(api.SimTranscriptGet(0, nullptr, nullptr, 0), -1);
}

TEST_F(SimTest, FilterMatchesVendorAndProductWithoutRegardToCase) {
  struct Case {
    const char16_t* filter;
    int found;
  };
  // The parsing itself is covered by the IdFilter tests; these check the
  // simulator applies it to its devices.
  const Case cases[] = {
      {u"vid_258a&pid_0028", 1},
      {u"\\\\?\\USB#VID_258A&PID_0028#5&1", 1},
      {u"VID_258A", 1},
      {nullptr, 1},
      {u"VID_258A&PID_0029", 0},
      {u"VID_258B&PID_0028", 0},
      {u"VID_25&PID_0028", 0},
  };
  for (const Case& c : cases) {
    const std::u16string shown = c.filter ? c.filter : u"(null)";
    // Narrows each char16_t to char, which is enough for these ASCII filters.
    EXPECT_EQ(Found(c.filter), c.found) << std::string(shown.begin(), shown.end());
  }

  // Two devices of one vendor: the product id picks.
  ASSERT_EQ(api.SimAddDevice("other", "raw", 0x258A, 0x1007, "collections=0xFF00,1,0,6; product=Other"), 1);
  // Both devices share the vendor id, so the product id in the filter decides which one opens.
  HidHandle h = Open(AcceptFeature6, u"VID_258A&PID_1007");
  ASSERT_NE(h, nullptr);
  char16_t name[16] = {};
  ASSERT_TRUE(api.GetProductString(h, name, 16));
  EXPECT_EQ(std::u16string(name), u"Other");
}

TEST_F(SimTest, FoundModeOnlyAsksAndOpensNothing) {
  EXPECT_EQ(Found(u"VID_258A&PID_0028", AcceptFeature520), 1);
  EXPECT_EQ(Found(u"VID_258A&PID_0028", AcceptNothing), 0);
  EXPECT_EQ(Found(u"VID_1234&PID_0028", AcceptFeature520), 0);
  EXPECT_EQ(api.SimOpenHandleCount(nullptr), 0);
  EXPECT_EQ(api.SimTranscriptCount(), 0);
}

// A device node the user may not open: the open fails with EACCES and the
// library keeps which node it was until the thread's next open.
TEST_F(SimTest, ADeniedOpenKeepsTheNodeAndTheReason) {
  // Preset so that an untouched buffer can be told from one that was written.
  char node[64] = "untouched";
  ASSERT_EQ(api.SimDenyOpen("mouse", EACCES), 1);
  EXPECT_EQ(api.SimDenyOpen("nobody", EACCES), 0);
  errno = 0;
  EXPECT_EQ(Open(AcceptFeature6), nullptr);
  EXPECT_EQ(errno, EACCES);
  // Returns the errno of the failed open and copies the node that was refused.
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), EACCES);
  EXPECT_STREQ(node, "sim:mouse");
  char small[5];
  // A 5-byte buffer holds four characters and the terminator, so the node is cut to "sim:".
  EXPECT_EQ(api.GetOpenFailure(small, sizeof small), EACCES);
  EXPECT_STREQ(small, "sim:");
  EXPECT_EQ(api.GetOpenFailure(nullptr, 0), EACCES);
  // A found-mode call counts as an open attempt on this thread and clears the kept failure.
  EXPECT_EQ(Found(u"VID_258A&PID_0028", AcceptFeature6), 1) << "it is there";
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), 0) << "asking opens nothing, so nothing failed";
  // Each thread has its own.
  Open(AcceptFeature6);
  int other = -1;
  // A new thread has its own failure record, still 0.
  std::thread([&] { other = api.GetOpenFailure(nullptr, 0); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(api.GetOpenFailure(nullptr, 0), EACCES);
  // No matching device: no failure either.
  errno = 0;
  // A missing device is ENODEV but not an open failure, so the kept node becomes empty.
  EXPECT_EQ(Open(AcceptFeature6, u"VID_1234&PID_0028"), nullptr);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), 0);
  EXPECT_STREQ(node, "");

  // A code of 0 ends the denial.
  ASSERT_EQ(api.SimDenyOpen("mouse", 0), 1);
  HidHandle h = Open(AcceptFeature6);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), 0);
  api.CloseHidDevice(h);

  // The same from the device list.
  ASSERT_EQ(api.SimLoadDevicesText("[locked]\nfamily=raw\nvid=0x258A\npid=0x0028\ncollections=0xFF00,1,0,6\n"
                                   "openerror=13\nnode=/dev/hidraw7\n"),
            1);
  // The loaded list replaces the devices. openerror sets the denial code, here matching EACCES,
  // and node is reported exactly as written.
  EXPECT_EQ(Open(AcceptFeature6), nullptr);
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), EACCES);
  EXPECT_STREQ(node, "/dev/hidraw7");
}

TEST_F(SimTest, RefusedAttemptsFailThenTheDeviceAnswersAgain) {
  HidHandle cmd = Open(AcceptFeature6);
  HidHandle data = Open(AcceptFeature520);
  const Bytes command = {0x05, 0x02, 0x02, 0, 0, 0};

  // Collection -1 refuses every collection; the count is how many attempts fail before the device
  // answers again.
  ASSERT_EQ(api.SimRefuse("mouse", -1, 2), 1);
  errno = 0;
  EXPECT_FALSE(api.SetFeature(cmd, command.data(), 6));
  EXPECT_EQ(errno, EIO);
  Bytes answer = {0x05, 0, 0, 0, 0, 0};
  EXPECT_FALSE(api.GetFeature(cmd, answer.data(), 6));
  // The third attempt goes through because both refusals were used up, one by the set and one by
  // the get.
  EXPECT_TRUE(api.SetFeature(cmd, command.data(), 6));
  auto t = Transcript();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].info.ok, 0);
  EXPECT_EQ(t[0].bytes, command);  // a refused set shows what was sent
  EXPECT_EQ(t[1].info.ok, 0);
  EXPECT_EQ(t[1].bytes, Bytes{0x05});  // a refused get shows the request
  EXPECT_EQ(t[2].info.ok, 1);

  // Refusing one collection leaves the others answering.
  ASSERT_EQ(api.SimRefuse("mouse", kData, 1), 1);
  Bytes block(520, 0);
  block[0] = 4;
  EXPECT_TRUE(api.SetFeature(cmd, command.data(), 6));
  // Only kData's next attempt is refused; cmd went through just before.
  EXPECT_FALSE(api.SetFeature(data, block.data(), 520));
  EXPECT_TRUE(api.SetFeature(data, block.data(), 520));

  // A refusal can be ended early.
  ASSERT_EQ(api.SimRefuse("mouse", -1, 5), 1);
  // A count of 0 cancels the five refusals still pending.
  ASSERT_EQ(api.SimRefuse("mouse", -1, 0), 1);
  EXPECT_TRUE(api.SetFeature(cmd, command.data(), 6));

  EXPECT_EQ(api.SimRefuse("nobody", -1, 1), 0);
  // The mouse has collections 0 to 3, so 4 is refused as a target.
  EXPECT_EQ(api.SimRefuse("mouse", 4, 1), 0);
}

TEST_F(SimTest, BadLengthsAndHandlesFailCleanly) {
  HidHandle cmd = Open(AcceptFeature6);
  HidHandle notify = Open(AcceptInput8);
  Bytes seven(7, 0);
  seven[0] = 5;
  errno = 0;
  // The command collection's feature reports are 6 bytes long, so 7 gives EINVAL.
  EXPECT_FALSE(api.SetFeature(cmd, seven.data(), 7));  // longer than the collection's reports
  EXPECT_EQ(errno, EINVAL);
  // kNotify has a feature length of 0.
  EXPECT_FALSE(api.GetFeature(notify, seven.data(), 6));  // no feature reports there
  EXPECT_FALSE(api.SetFeature(cmd, nullptr, 6));
  EXPECT_FALSE(api.SetFeature(cmd, seven.data(), 0));
  EXPECT_EQ(api.ReadInputReport(notify, nullptr, 8, 0), -1);

  // A handle value never returned by an open; calls on it fail with EBADF.
  HidHandle bogus = reinterpret_cast<HidHandle>(uintptr_t(0x12345));
  errno = 0;
  EXPECT_FALSE(api.SetFeature(bogus, seven.data(), 6));
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(api.ReadInputReport(bogus, seven.data(), 7, 0), -1);
  // Closing a null or unknown handle simply returns.
  api.CloseHidDevice(nullptr);
  api.CloseHidDevice(bogus);

  api.CloseHidDevice(cmd);
  errno = 0;
  EXPECT_FALSE(api.SetFeature(cmd, seven.data(), 6));
  EXPECT_EQ(errno, EBADF);
  // The one handle still open is notify.
  EXPECT_EQ(api.SimOpenHandleCount("mouse"), 1);
}

TEST_F(SimTest, UnplugKillsHandlesUntilTheDeviceIsOpenedAgain) {
  std::vector<PlugEvent> events;
  api.SimSetPlugCallback(RecordPlug, &events);
  HidHandle cmd = Open(AcceptFeature6);
  HidHandle notify = Open(AcceptInput8);
  ASSERT_NE(cmd, nullptr);

  // The second unplug returns 0 because the device is already out.
  ASSERT_EQ(api.SimUnplug("mouse"), 1);
  EXPECT_EQ(api.SimUnplug("mouse"), 0);
  const Bytes command = {0x05, 0x02, 0x01, 0, 0, 0};
  errno = 0;
  EXPECT_FALSE(api.SetFeature(cmd, command.data(), 6));
  EXPECT_EQ(errno, ENODEV);
  uint8_t buf[8];
  // On an unplugged device the read fails with -1 at once rather than timing out with 0.
  EXPECT_EQ(api.ReadInputReport(notify, buf, 8, 10), -1);
  char16_t name[8];
  EXPECT_FALSE(api.GetProductString(cmd, name, 8));
  EXPECT_EQ(Found(u"VID_258A&PID_0028"), 0);
  EXPECT_EQ(Open(AcceptFeature6), nullptr);
  EXPECT_EQ(api.SimRaiseInputReport("mouse", kNotify, buf, 8), -1);

  // As with unplugging, a repeat plug returns 0.
  ASSERT_EQ(api.SimPlug("mouse"), 1);
  EXPECT_EQ(api.SimPlug("mouse"), 0);
  EXPECT_FALSE(api.SetFeature(cmd, command.data(), 6));  // the old handle stays dead
  HidHandle again = Open(AcceptFeature6);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(api.SetFeature(again, command.data(), 6));

  // One event per change, unplug (0) then plug (1). Both events carry the same name, in the USB
  // path form.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].arrived, 0);
  EXPECT_NE(events[0].name.find("USB#VID_258A&PID_0028"), std::string::npos) << events[0].name;
  EXPECT_EQ(events[1].arrived, 1);
  EXPECT_EQ(events[1].name, events[0].name);
  // An unknown name gives -1 here, whereas an unplug of an already-unplugged device gave 0.
  EXPECT_EQ(api.SimUnplug("nobody"), -1);

  // Dead handles are still closed normally.
  api.CloseHidDevice(cmd);
  api.CloseHidDevice(notify);
  // The one handle left open is again.
  EXPECT_EQ(api.SimOpenHandleCount("mouse"), 1);
  // With the callback cleared, the unplug below records no event.
  api.SimSetPlugCallback(nullptr, nullptr);
  api.SimUnplug("mouse");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(SimTest, UnplugOrCloseEndsAWaitingRead) {
  for (bool unplug : {true, false}) {
    // Plugs the device back after the unplug round; on the first round the device is already in
    // and the call changes nothing.
    api.SimPlug("mouse");
    HidHandle notify = Open(AcceptInput8);
    ASSERT_NE(notify, nullptr);
    // -2 is a sentinel distinct from anything ReadInputReport returns (-1, 0 or a length).
    std::atomic<int> result{-2};
    std::thread reader([&] {
      uint8_t buf[8];
      // A timeout of -1 waits with no limit, so only the unplug or close can end this read.
      result = api.ReadInputReport(notify, buf, 8, -1);
    });
    // The read goes on waiting over a span of time: time itself is under
    // test. On a slow machine the read may start only after the span, and
    // then ends at the unplug or close all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -2);  // still waiting
    if (unplug) api.SimUnplug("mouse");
    else api.CloseHidDevice(notify);
    reader.join();
    EXPECT_EQ(result.load(), -1) << (unplug ? "unplug" : "close");
    api.CloseHidDevice(notify);
  }
}

TEST_F(SimTest, InputReportsReachEveryOpenHandleOfTheirCollection) {
  const uint8_t early[8] = {7, 9, 9, 9, 9, 9, 9, 9};
  // The return value counts the handles the report reached; with none open it is 0 and the report
  // is dropped.
  EXPECT_EQ(api.SimRaiseInputReport("mouse", kNotify, early, 8), 0);  // nobody listening: lost

  HidHandle a = Open(AcceptInput8);
  HidHandle b = Open(AcceptInput8);
  HidHandle cmd = Open(AcceptFeature6);
  const uint8_t report[8] = {0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  // Two handles are on kNotify; cmd is on kCmd and gets nothing.
  EXPECT_EQ(api.SimRaiseInputReport("mouse", kNotify, report, 8), 2);

  uint8_t buf[10] = {};
  // A buffer larger than the report still returns the 8 bytes of the report.
  ASSERT_EQ(api.ReadInputReport(a, buf, 10, 0), 8);
  EXPECT_EQ(Bytes(buf, buf + 8), Bytes(report, report + 8));
  ASSERT_EQ(api.ReadInputReport(b, buf, 4, 1000), 4);  // cut to the buffer
  EXPECT_EQ(Bytes(buf, buf + 4), Bytes(report, report + 4));
  // A timeout of 0 with nothing queued returns 0 immediately.
  EXPECT_EQ(api.ReadInputReport(cmd, buf, 8, 0), 0);

  const auto t0 = Clock::now();
  // With the queue empty the read waits out its 60 ms and returns 0.
  EXPECT_EQ(api.ReadInputReport(a, buf, 8, 60), 0);
  EXPECT_GE(MsSince(t0), 55);

  // Reports queue in order; one raised while a read waits ends it.
  const uint8_t second[8] = {0x07, 0x02};
  api.SimRaiseInputReport("mouse", kNotify, report, 8);
  api.SimRaiseInputReport("mouse", kNotify, second, 8);
  // Reports come out in the order they were raised: first byte 1 then 2 at index 1.
  ASSERT_EQ(api.ReadInputReport(a, buf, 8, 0), 8);
  EXPECT_EQ(buf[1], 0x01);
  ASSERT_EQ(api.ReadInputReport(a, buf, 8, 0), 8);
  EXPECT_EQ(buf[1], 0x02);
  std::thread raiser([&] {
    // Raised a moment later, so that the read below is likely to wait for
    // it; a report raised before the read starts ends it as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    api.SimRaiseInputReport("mouse", kNotify, second, 8);
  });
  // 5000 ms is only an upper bound; the raised report ends the wait early.
  EXPECT_EQ(api.ReadInputReport(a, buf, 8, 5000), 8);
  raiser.join();

  uint8_t tooLong[9] = {7};
  // The notify collection's input reports are 8 bytes, so 9 is refused.
  EXPECT_EQ(api.SimRaiseInputReport("mouse", kNotify, tooLong, 9), -1);
  EXPECT_EQ(api.SimRaiseInputReport("mouse", kCmd, report, 1), -1);  // no input reports there
  // There is no collection 9.
  EXPECT_EQ(api.SimRaiseInputReport("mouse", 9, report, 8), -1);

  int raised = 0, read = 0;
  for (const auto& e : Transcript()) {
    raised += e.info.kind == SIM_INPUT_RAISED;
    read += e.info.kind == SIM_INPUT_READ;
  }
  EXPECT_EQ(raised, 5);
  // Only the five reads that returned a report are transcribed; the reads that returned 0 leave no
  // entry.
  EXPECT_EQ(read, 5);
}

TEST_F(SimTest, LatencyDelaysOnlyThatDevicesReports) {
  ASSERT_EQ(api.SimAddDevice("pad", "raw", 0x258A, 0x0061, "collections=0xFF00,1,0,28"), 1);
  HidHandle mouse = Open(AcceptFeature6);
  // A null callback opens the pad's only collection, whose feature reports are 28 bytes.
  HidHandle pad = Open(nullptr, u"VID_258A&PID_0061");
  ASSERT_NE(pad, nullptr);
  // The latency applies to the mouse alone; each of its reports takes at least 1500 ms.
  ASSERT_EQ(api.SimSetLatency("mouse", 1500), 1);

  const Bytes command = {0x05, 0x02, 0x01, 0, 0, 0};
  std::atomic<long long> mouseMs{0};
  std::thread slow([&] {
    const auto t = Clock::now();
    EXPECT_TRUE(api.SetFeature(mouse, command.data(), 6));
    mouseMs = MsSince(t);
  });
  // The mouse's report is sent a moment earlier, so that it is likely in its
  // delay when the pad's is sent; the pad's is never held up either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Bytes general(28, 0);
  general[0] = 1;
  const auto t = Clock::now();
  EXPECT_TRUE(api.SetFeature(pad, general.data(), 28));
  // Well under the mouse's 1500 ms, so the pad was not queued behind it.
  EXPECT_LT(MsSince(t), 1000);
  slow.join();
  EXPECT_GE(mouseMs.load(), 1500);
  EXPECT_EQ(api.SimSetLatency("nobody", 10), 0);
}

TEST_F(SimTest, CallsOnOneHandleAreSerialised) {
  HidHandle cmd = Open(AcceptFeature6);
  ASSERT_EQ(api.SimSetLatency("mouse", 40), 1);
  const Bytes command = {0x05, 0x02, 0x01, 0, 0, 0};
  const auto t = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(api.SetFeature(cmd, command.data(), 6));
    });
  for (auto& th : threads) th.join();
  // Two threads times three sets is six sets of 40 ms each. Run one at a time they take at least
  // 240 ms, whereas overlapping calls could finish in about half that.
  EXPECT_GE(MsSince(t), 6 * 40);
  EXPECT_EQ(api.SimTranscriptCount(), 6);
}

TEST_F(SimTest, ProductStringIsCutToTheBuffer) {
  // Clears the fixture's mouse so a device of that name can be added with only a product string.
  api.SimReset();
  ASSERT_EQ(api.SimAddDevice("mouse", "raw", 0x258A, 0x0028, "product=Morvak Mouse"), 1);
  HidHandle h = Open(nullptr);
  ASSERT_NE(h, nullptr);
  char16_t name[32];
  ASSERT_TRUE(api.GetProductString(h, name, 32));
  EXPECT_EQ(std::u16string(name), u"Morvak Mouse");
  // Four characters of room is three letters plus the terminator.
  ASSERT_TRUE(api.GetProductString(h, name, 4));
  EXPECT_EQ(std::u16string(name), u"Mor");
  // A zero-length buffer cannot hold even the terminator.
  EXPECT_FALSE(api.GetProductString(h, name, 0));
}

TEST_F(SimTest, DeviceListIsReadFromIniText) {
  // This text exercises the parser. It skips a UTF-8 byte order mark and a ; comment, and accepts
  // CRLF lines. Keys and family names match without regard to case, numbers may be decimal (40 is
  // 0x28, 9610 is 0x258A), and quotes are stripped. The first of two equal keys wins.
  const char* text =
      "\xEF\xBB\xBF; simulated devices\r\n"
      "[Mouse]\r\n"
      "Family = RAW\r\n"
      "VID = 0x258A\r\n"
      "pid = 40\r\n"
      "product = \"Quoted Mouse\"\r\n"
      "product = second value is ignored\r\n"
      "[keyboard]\n"
      "family = nosuchfamily\n"  // not built: skipped
      "vid = 0x258A\n"
      "pid = 0x0049\n"
      "[broken]\n"
      "family = raw\n"
      "vid = 0x258A\n"
      "pid = 0x10000\n"  // out of range: skipped
      "[huge]\n"
      "family = raw\n"
      "vid = 0x1000000000000258A\n"  // would wrap to 0x258A: skipped
      "pid = 40\n"
      "[pad]\n"
      "family = raw\n"
      "vid = 9610\n"
      "pid = 0x61\n"
      "plugged = 0\n"
      "[MOUSE]\n"  // name already used: skipped
      "family = raw\n"
      "vid = 1\n"
      "pid = 1\n";
  HidHandle old = Open(AcceptFeature6);
  // Only Mouse and pad are built; three sections are skipped for their values, and MOUSE because
  // its name matches Mouse without regard to case.
  ASSERT_EQ(api.SimLoadDevicesText(text), 2);
  EXPECT_EQ(api.SimDeviceCount(), 2);
  const Bytes command = {0x05, 0, 0, 0, 0, 0};
  // Loading a list replaces every device, so handles from before fail.
  EXPECT_FALSE(api.SetFeature(old, command.data(), 6));  // its device was replaced

  HidHandle mouse = Open(nullptr, u"VID_258A&PID_0028");
  ASSERT_NE(mouse, nullptr);
  char16_t name[32];
  ASSERT_TRUE(api.GetProductString(mouse, name, 32));
  EXPECT_EQ(std::u16string(name), u"Quoted Mouse");

  EXPECT_EQ(Found(u"VID_258A&PID_0061"), 0);  // listed unplugged
  // Device names also match without regard to case.
  ASSERT_EQ(api.SimPlug("PAD"), 1);
  EXPECT_EQ(Found(u"VID_258A&PID_0061"), 1);
}

TEST_F(SimTest, DeviceListFilesAndTheEnvironment) {
  char dir[] = "/tmp/simdevXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/devices.ini";
  std::ofstream(path) << "[one]\nfamily=raw\nvid=1\npid=2\n";

  EXPECT_EQ(api.SimLoadDevices(path.c_str()), 1);
  // A missing file returns -1 and leaves no devices, as the next line checks.
  EXPECT_EQ(api.SimLoadDevices((std::string(dir) + "/missing.ini").c_str()), -1);
  EXPECT_EQ(api.SimDeviceCount(), 0);

  setenv("MORVAK_SIMDEVICES", path.c_str(), 1);
  // A null path reads the file named by MORVAK_SIMDEVICES.
  EXPECT_EQ(api.SimLoadDevices(nullptr), 1);
  unsetenv("MORVAK_SIMDEVICES");
  std::remove(path.c_str());
  rmdir(dir);

  // The demo's list names families that may not be built yet: they are
  // skipped, never fatal.
  const int n = api.SimLoadDevices(MORVAK_SOURCE_DIR "/lib/hidlane/sim/simdevices.ini");
  EXPECT_GE(n, 0);
  // The return value is the number of devices built, which is also the new count.
  EXPECT_EQ(n, api.SimDeviceCount());
}

TEST_F(SimTest, AddDeviceRefusesWhatItCannotBuild) {
  EXPECT_EQ(api.SimAddDevice("x", "nosuchfamily", 1, 2, nullptr), 0);
  // "MOUSE" matches the fixture's "mouse", so the name is taken.
  EXPECT_EQ(api.SimAddDevice("MOUSE", "raw", 1, 2, nullptr), 0);  // name taken
  EXPECT_EQ(api.SimAddDevice("", "raw", 1, 2, nullptr), 0);
  EXPECT_EQ(api.SimAddDevice(nullptr, "raw", 1, 2, nullptr), 0);
  EXPECT_EQ(api.SimAddDevice("y", nullptr, 1, 2, nullptr), 0);
  // The bad specs are, in turn: three fields instead of four, a length over 16 bits, a non-numeric
  // value, a page over 16 bits, and an empty list.
  for (const char* bad : {"collections=0xFF00,1,6", "collections=0xFF00,1,0,70000", "collections=abc",
                          "collections=0x10000,1,0,6", "collections="}) {
    EXPECT_EQ(api.SimAddDevice("z", "raw", 1, 2, bad), 0) << bad;
  }
  EXPECT_EQ(api.SimAddDevice("k", "keyswitch", 1, 2, "ic=7"), 0);  // no such controller
  // None of the refused adds changed the list: only the fixture's mouse remains.
  EXPECT_EQ(api.SimDeviceCount(), 1);
}

TEST_F(SimTest, FamilyCommandsAndQueries) {
  HidHandle consumer = Open(AcceptInput3, u"VID_258A&PID_0028", 0x000C);
  ASSERT_NE(consumer, nullptr);
  // Stores bytes 02 1E 30 as collection 3's input report with identifier 2, which GetInputReport
  // then returns whole.
  EXPECT_EQ(api.SimDeviceCommand("mouse", "input 3 02 1E 30"), 1);
  uint8_t in[3] = {2, 0, 0};
  ASSERT_TRUE(api.GetInputReport(consumer, in, 3));
  EXPECT_EQ(Bytes(in, in + 3), (Bytes{0x02, 0x1E, 0x30}));
  EXPECT_EQ(Transcript().back().info.kind, SIM_GET_INPUT);

  HidHandle cmd = Open(AcceptFeature6);
  const Bytes command = {0x05, 0x02, 0x01, 0, 0, 0};
  ASSERT_TRUE(api.SetFeature(cmd, command.data(), 6));
  char answer[64];
  // The return is the full length of the hex text, 6 bytes times 2 digits plus 5 spaces = 17,
  // whatever the buffer size.
  EXPECT_EQ(api.SimDeviceQuery("mouse", "feature 0 5", answer, sizeof answer), 17);
  EXPECT_STREQ(answer, "05 02 01 00 00 00");
  // A 6-byte buffer keeps five characters and the terminator, "05 02", yet still returns 17.
  EXPECT_EQ(api.SimDeviceQuery("mouse", "feature 0 5", answer, 6), 17);
  EXPECT_STREQ(answer, "05 02");

  // clear forgets the stored reports, so the query then returns 0.
  EXPECT_EQ(api.SimDeviceCommand("mouse", "clear"), 1);
  EXPECT_EQ(api.SimDeviceQuery("mouse", "feature 0 5", answer, sizeof answer), 0);
  // An unknown command and bad hex both return 0, while an unknown device returns -1.
  EXPECT_EQ(api.SimDeviceCommand("mouse", "jump"), 0);
  EXPECT_EQ(api.SimDeviceCommand("mouse", "input 3 zz"), 0);
  EXPECT_EQ(api.SimDeviceCommand("nobody", "clear"), -1);
  EXPECT_EQ(api.SimDeviceQuery("nobody", "x", answer, sizeof answer), -1);
}

TEST_F(SimTest, ResetForgetsDevicesHandlesAndTranscript) {
  HidHandle cmd = Open(AcceptFeature6);
  const Bytes command = {0x05, 0, 0, 0, 0, 0};
  ASSERT_TRUE(api.SetFeature(cmd, command.data(), 6));
  api.SimReset();
  EXPECT_EQ(api.SimDeviceCount(), 0);
  EXPECT_EQ(api.SimOpenHandleCount(nullptr), 0);
  EXPECT_EQ(api.SimTranscriptCount(), 0);
  errno = 0;
  // After a reset every old handle is unknown, so calls fail with EBADF.
  EXPECT_FALSE(api.SetFeature(cmd, command.data(), 6));
  EXPECT_EQ(errno, EBADF);
  // A device of the same name later is a new device; the old handle stays dead.
  ASSERT_EQ(api.SimAddDevice("mouse", "raw", 0x258A, 0x0028, kMouseCollections), 1);
  // The new device of the same name does not revive the old handle.
  EXPECT_FALSE(api.SetFeature(cmd, command.data(), 6));
}

}  // namespace
