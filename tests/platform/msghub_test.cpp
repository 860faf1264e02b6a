/*
 * Tests the message hub that stands in for window messages: receivers register under a title and
 * get a handle, and PostMessage to a handle goes into the installed dispatcher's queue, reaching
 * the receiver only when that queue is drained. The fixture resets global state and installs a
 * CQueueDispatcher before each test, then resets again so no registration or dispatcher leaks into
 * the next test. The tests cover posting from several threads, lookup by title, posts to
 * unregistered handles, and posting with no dispatcher.
 */
#include "platform/msghub.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/messages.h"
#include "support/globals.h"
#include "support/queuedispatcher.h"

namespace {

struct Recorder : IMsgReceiver {
  struct Msg {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Msg> got;
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    got.push_back({msg, w, l});
    // Returning w + 1 shows that SendMessage hands back the receiver's result: 41 comes back as
    // 42.
    return LRESULT(w + 1);
  }
};

class MsgHub : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    msghub::SetDispatcher(&disp);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }
  CQueueDispatcher disp;
};

TEST_F(MsgHub, PostFromAnyThreadArrivesOnDrain) {
  Recorder r;
  HWND h = msghub::Register(&r, u"MyProgressDlg");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([h, t] {
      for (int i = 0; i < 25; ++i) EXPECT_TRUE(PostMessage(h, WM_PROGRESS_SETPOS, WPARAM(t), i));
    });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(r.got.empty());  // nothing runs until the UI thread drains
  // 4 threads times 25 posts gives 100 queued messages, all delivered by this one drain on the
  // test thread.
  EXPECT_EQ(disp.Drain(), 100);
  EXPECT_EQ(r.got.size(), 100u);
  msghub::Unregister(h);
}

TEST_F(MsgHub, FindWindowByTitleAndIsWindow) {
  Recorder a, b, child;
  HWND ha = msghub::Register(&a, u"MorvakMsgTopWindow");
  HWND hb = msghub::Register(&b, u"Other");
  HWND hc = msghub::Register(&child, u"MorvakMsgTopWindow", false);
  EXPECT_EQ(msghub::FindWindow(u"MorvakMsgTopWindow"), ha);  // children are not found by title
  EXPECT_EQ(msghub::FindWindow(u"Nobody"), nullptr);
  msghub::SetTitle(hb, u"Renamed");
  EXPECT_EQ(msghub::FindWindow(u"Renamed"), hb);
  EXPECT_TRUE(msghub::IsWindow(hc));
  msghub::Unregister(ha);
  EXPECT_FALSE(msghub::IsWindow(ha));
  EXPECT_EQ(msghub::FindWindow(u"MorvakMsgTopWindow"), nullptr);
  EXPECT_FALSE(PostMessage(ha, WM_CLOSE, 0, 0));
  EXPECT_EQ(SendMessage(hb, WM_COMMAND, 41, 0), 42);
  msghub::Unregister(hb);
  msghub::Unregister(hc);
}

TEST_F(MsgHub, MessageToAWindowGoneBeforeDeliveryIsDropped) {
  Recorder r;
  HWND h = msghub::Register(&r, u"Gone");
  EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
  msghub::Unregister(h);
  // The post was accepted while h was registered; after Unregister the drain still delivers
  // nothing to r.
  disp.Drain();
  EXPECT_TRUE(r.got.empty());
}

// This test has no fixture, so no dispatcher is installed, and a post to a registered handle is
// refused.
TEST(MsgHubNoDispatcher, PostFails) {
  Recorder r;
  HWND h = msghub::Register(&r, u"X");
  EXPECT_FALSE(PostMessage(h, WM_CLOSE, 0, 0));
  msghub::Unregister(h);
}

}  // namespace
