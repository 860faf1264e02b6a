// The one commit of an edit: the store runs under the profile lock, and the
// device's apply is asked for only with ApplyNow and only for an edit that
// was stored. The mouse's worker without a device (GoWithNoDev) applies the
// desktop settings alone, which the recording desktop shows.
#include "ui/common/devpanel.h"

#include <future>
#include <mutex>

#include "base/messages.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/store/mousesys.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "dlgfixture.h"
#include "support/recordingmouse.h"
#include "support/waituntil.h"

namespace {

class CommitEditTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetMouseSettingsBackend(&desktop);
    dev.m_pDrv = &drv;
    gVar.Opt.GoWithNoDev = 1;
    StartMsApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, &dev);
  }
  void TearDown() override {
    StopMsApplyThread();
    DialogTest::TearDown();
  }
  PROFILE* AddCurrentProfile() {
    PROFILE tmp{};
    tmp.dwMagic = PROFILE_MAGIC;
    tmp.dwId = 0x123;
    for (MS_MODE_BLOCK& m : tmp.Ms.Mode) SetDefaultMouseSettings(&m.SysSet);
    PROFILE* p = g_ProList.AddProfile(&tmp);
    g_ProList.SetCur(p);
    return p;
  }

  // The mouse without a device; the worker stops in TearDown, before these go.
  CDrv7163 drv;
  CDev7163 dev;
  CRecordingMouseSettings desktop;
};

}  // namespace

TEST_F(CommitEditTest, WithoutACurrentProfileNothingIsStoredOrApplied) {
  gVar.Opt.ApplyNow = 1;
  bool ran = false;
  EXPECT_FALSE(CommitProfileEdit(DEV_MOUSE, MS_APPLY_SYSTEM, [&](PROFILE&) { return ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(g_MsWorker.IsIdle()) << "no apply was asked for";
}

TEST_F(CommitEditTest, TheStoreRunsUnderTheProfileLock) {
  PROFILE* p = AddCurrentProfile();
  bool otherThreadLockedOut = false;
  PROFILE* handed = nullptr;
  EXPECT_TRUE(CommitProfileEdit(DEV_MOUSE, 0, [&](PROFILE& profile) {
    handed = &profile;
    otherThreadLockedOut = !std::async(std::launch::async, [] {
                              std::unique_lock<std::recursive_mutex> lock(ProfileMutex(), std::try_to_lock);
                              return lock.owns_lock();
                            }).get();
    return true;
  }));
  EXPECT_EQ(handed, p) << "the store is handed the current profile";
  EXPECT_TRUE(otherThreadLockedOut);
}

TEST_F(CommitEditTest, OnlyAStoredEditIsAppliedAndOnlyWithApplyNow) {
  PROFILE* p = AddCurrentProfile();
  struct Case {
    int applyNow;
    bool stored;
    int speed;
    bool applied;
  };
  // The cases that ask for nothing come first: an apply they asked for
  // would still be running when they check the worker.
  const Case cases[] = {{0, true, 4, false}, {1, false, 5, false}, {1, true, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ApplyNow " + std::to_string(c.applyNow) + ", stored " + std::to_string(c.stored));
    gVar.Opt.ApplyNow = c.applyNow;
    const bool result = CommitProfileEdit(DEV_MOUSE, MS_APPLY_SYSTEM, [&](PROFILE& profile) {
      profile.Ms.Mode[0].SysSet.nSpeed = c.speed;
      return c.stored;
    });
    EXPECT_EQ(result, c.stored);
    EXPECT_EQ(p->Ms.Mode[0].SysSet.nSpeed, c.speed);
    if (!c.applied) {
      EXPECT_TRUE(g_MsWorker.IsIdle()) << "no apply was asked for";
      EXPECT_TRUE(desktop.SetCalls().empty());
      continue;
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return desktop.m_speed == c.speed; }, "the apply has set the speed"));
    EXPECT_TRUE(testsupport::WaitUntil([] { return g_MsWorker.IsIdle(); }, "the apply has ended"));
  }
}
