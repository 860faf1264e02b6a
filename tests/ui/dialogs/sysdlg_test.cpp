#include "ui/panels/sysdlg.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <thread>

#include "base/messages.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/store/prolist.h"
#include "dlgfixture.h"
#include "support/recordingmouse.h"
#include "support/waituntil.h"
#include "ui/controls/skin.h"
#include "ui/support/textfit.h"

using namespace dlgtest;

namespace {

class SysDlgTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetMouseSettingsBackend(&desktop);
    PROFILE tmp{};
    tmp.dwMagic = PROFILE_MAGIC;
    tmp.dwId = 0x123;
    for (MS_MODE_BLOCK& m : tmp.Ms.Mode) SetDefaultMouseSettings(&m.SysSet);
    profile = g_ProList.AddProfile(&tmp);
    g_ProList.SetCur(profile);
    owner.show();
    main = LoadSkinImage("main_nr.png");
  }
  void TearDown() override {
    StopMsApplyThread();
    delete panel;
    DialogTest::TearDown();
  }
  // The panel placed as the main window places its sections.
  void MakePanel() {
    panel = new CSysDlg();
    panel->LayoutControls();
    const RECT rc{500, 100, 500 + panel->m_rcPanel.right, 100 + panel->m_rcPanel.bottom};
    panel->SetBackground(&main, rc);
    panel->Create(103, &owner);
    panel->MoveTo(rc);
    panel->show();
  }
  // Clicks position p (from 0) of a bar, as the user does.
  void ClickPosition(CPngSliderBar& bar, int p, int positions) {
    int scale[11];
    CPngSlider::average_scale_on_bar(18, SYS_BAR_LENGTH, positions, scale);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(scale[p], bar.height() / 2));
    Pump();
  }
  MOUSE_SYS_SETTINGS& Mode(int m) { return profile->Ms.Mode[m].SysSet; }

  // The mouse without a device; the worker stops in TearDown, before these go.
  CDrv7163 drv;
  CDev7163 dev;
  COwner owner;
  QImage main;
  CSysDlg* panel = nullptr;
  PROFILE* profile = nullptr;
  CRecordingMouseSettings desktop;
};

}  // namespace

TEST(SysPanelRules, SettingsAndControls) {
  MOUSE_SYS_SETTINGS s{-1, 340, 6, 0, 2};
  SYS_PANEL_VALUES v = SysPanelFromSettings(s);
  EXPECT_TRUE(v.pageScroll);
  EXPECT_FALSE(v.precision);
  EXPECT_EQ(v.speed, 6);
  v.wheel = 7;  // the slider moved; page-wise scrolling still wins
  SysPanelToSettings(v, &s);
  EXPECT_EQ(s.nWheelLines, -1);
  v.pageScroll = false;
  v.precision = true;
  SysPanelToSettings(v, &s);
  EXPECT_EQ(s.nWheelLines, 7);
  EXPECT_EQ(s.nEnhancePrecision, 1);
  EXPECT_EQ(s.nTrails, 2);  // not the panel's
}

TEST_F(SysDlgTest, LayoutAndStartingPositions) {
  MakePanel();
  EXPECT_EQ(panel->size(), QSize(245, 300));
  EXPECT_EQ(panel->SpeedBar().geometry(), QRect(20, 50, SYS_BAR_LENGTH, 18));
  EXPECT_EQ(panel->WheelBar().geometry(), QRect(20, 149, SYS_BAR_LENGTH, 18));
  EXPECT_EQ(panel->DbClickBar().geometry(), QRect(20, 248, SYS_BAR_LENGTH, 18));
  EXPECT_EQ(panel->PrecisionCheck().geometry(), QRect(20, 78, 11, 11));
  EXPECT_EQ(panel->PageCheck().geometry(), QRect(20, 177, 11, 11));
  EXPECT_EQ(panel->SpeedBar().GetPos(), 2);
  EXPECT_EQ(panel->DbClickBar().GetPos(), 200);
  EXPECT_EQ(panel->WheelBar().GetPos(), 3);
}

// The values beside the bars, at their widest, stand well clear of the
// panel's right edge (the frame of the section column), as the captions
// stand clear of its left edge.
TEST_F(SysDlgTest, TheWidestValuesStandClearOfThePanelsRightEdge) {
  MakePanel();
  for (MS_MODE_BLOCK& m : profile->Ms.Mode) {
    m.SysSet.nSpeed = 20;
    m.SysSet.nWheelLines = 10;
    m.SysSet.nDbClickTime = 550;
  }
  panel->LoadFromProfile(nullptr);
  Pump();
  constexpr double kClear = 8;
  int values = 0;
  for (const textfit::DrawnText& t : textfit::Record(panel)) {
    if (t.text != "20" && t.text != "10" && t.text != "550") continue;
    ++values;
    EXPECT_LE(t.ink.right(), panel->width() - kClear) << t.text.toStdString() << " ends at " << t.ink.right();
  }
  EXPECT_EQ(values, 3);
}

// Each mode keeps its own record; the panel shows the current mode's.
TEST_F(SysDlgTest, PerModeValues) {
  Mode(0) = MOUSE_SYS_SETTINGS{5, 270, 14, 1, 0};
  Mode(1) = MOUSE_SYS_SETTINGS{-1, 760, 4, 0, 0};
  MakePanel();
  profile->Ms.nMode = 1;
  panel->LoadFromProfile(nullptr);
  EXPECT_EQ(panel->SpeedBar().GetPos(), 4);
  EXPECT_EQ(panel->DbClickBar().GetPos(), 760);
  EXPECT_TRUE(panel->PageCheck().GetChecked());
  EXPECT_FALSE(panel->PrecisionCheck().GetChecked());
  EXPECT_EQ(panel->ValueText(1), u"-1");

  ClickPosition(panel->SpeedBar(), 2, 11);  // the third position
  EXPECT_EQ(Mode(1).nSpeed, 4);
  ClickPosition(panel->SpeedBar(), 7, 11);
  EXPECT_EQ(Mode(1).nSpeed, 14);
  EXPECT_EQ(panel->ValueText(0), u"14");
  ClickPosition(panel->WheelBar(), 5, 10);   // page-wise scrolling keeps -1
  EXPECT_EQ(Mode(1).nWheelLines, -1);
  Click(panel->PageCheck());
  EXPECT_EQ(Mode(1).nWheelLines, 6);
  Click(panel->PrecisionCheck());
  EXPECT_EQ(Mode(1).nEnhancePrecision, 1);
  ClickPosition(panel->DbClickBar(), 0, 10);
  EXPECT_EQ(Mode(1).nDbClickTime, 200);
  EXPECT_EQ(Mode(0).nSpeed, 14);  // mode 0 untouched
  EXPECT_EQ(Mode(0).nDbClickTime, 270);

  profile->Ms.nMode = 0;
  panel->LoadFromProfile(nullptr);
  EXPECT_EQ(panel->SpeedBar().GetPos(), 14);
  EXPECT_EQ(panel->WheelBar().GetPos(), 5);
  EXPECT_FALSE(panel->PageCheck().GetChecked());
  EXPECT_EQ(panel->ValueText(2), u"270");
}

TEST_F(SysDlgTest, DoubleClickOnACheckFlipsItOnce) {
  Mode(0) = MOUSE_SYS_SETTINGS{5, 270, 14, 0, 0};
  MakePanel();
  profile->Ms.nMode = 0;
  panel->LoadFromProfile(nullptr);
  CPngBtn& check = panel->PrecisionCheck();
  DoubleClick(&check, QPoint(check.width() / 2, check.height() / 2));
  Pump();
  EXPECT_TRUE(check.GetChecked());
  EXPECT_EQ(Mode(0).nEnhancePrecision, 1);
}

// With ApplyNow the mouse's apply worker sets the desktop at once (the mouse
// need not be connected with GoWithNoDev); without it nothing reaches the
// desktop until an Apply.
TEST_F(SysDlgTest, ApplyNowReachesTheDesktop) {
  dev.m_pDrv = &drv;
  gVar.Opt.GoWithNoDev = 1;
  StartMsApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, &dev);
  MakePanel();
  panel->LoadFromProfile(nullptr);

  gVar.Opt.ApplyNow = 0;
  ClickPosition(panel->SpeedBar(), 2, 11);
  // An apply of this move would have reached the desktop before the one
  // below, whose calls are all the desktop sees.
  EXPECT_TRUE(g_MsWorker.IsIdle()) << "no apply was asked for";
  EXPECT_TRUE(desktop.SetCalls().empty());
  EXPECT_EQ(Mode(0).nSpeed, 4);

  gVar.Opt.ApplyNow = 1;
  ClickPosition(panel->SpeedBar(), 3, 11);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return desktop.SetCalls().size() >= 2; },
                                     "the apply has set the desktop's values"));
  ASSERT_TRUE(testsupport::WaitUntil([] { return g_MsWorker.IsIdle(); }, "the apply has ended"));
  EXPECT_EQ(desktop.SetCalls(), (std::vector<std::string>{"set dbclick 550", "set speed 6"}));
  EXPECT_EQ(desktop.m_speed, 6);
}

// A field the desktop refuses is shown as not applied (its value in red)
// until an apply sets it.
TEST_F(SysDlgTest, RefusedFieldsAreShownAsNotApplied) {
  dev.m_pDrv = &drv;
  gVar.Opt.GoWithNoDev = 1;
  gVar.Opt.ApplyNow = 1;
  StartMsApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, &dev);
  MakePanel();
  panel->LoadFromProfile(nullptr);
  // The speed value's text, right of its bar.
  auto redInValue = [&] {
    const QImage img = panel->grab().toImage();
    for (int y = 50; y < 68; ++y)
      for (int x = 20 + SYS_BAR_LENGTH + 10; x < 245; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 110 && c.blue() < 110) return true;
      }
    return false;
  };
  EXPECT_FALSE(redInValue());

  desktop.m_failSet = MSF_SPEED;
  ClickPosition(panel->SpeedBar(), 3, 11);
  EXPECT_WAIT_UNTIL(panel->NotAppliedFields() == MSF_SPEED, "the panel shows the refused field as not applied");
  EXPECT_TRUE(redInValue());

  desktop.m_failSet = 0;
  ClickPosition(panel->SpeedBar(), 4, 11);
  EXPECT_WAIT_UNTIL(panel->NotAppliedFields() == 0, "the panel shows every field as applied");
  EXPECT_EQ(desktop.m_speed, 8);
  EXPECT_FALSE(redInValue());
}

TEST_F(SysDlgTest, FieldsTheDesktopCannotCarryAreDisabled) {
  desktop.m_supported = MSF_DBCLICK | MSF_PRECISION | MSF_SPEED;  // as GNOME
  MakePanel();
  panel->LoadFromProfile(nullptr);
  EXPECT_TRUE(panel->SpeedBar().isEnabled());
  EXPECT_TRUE(panel->PrecisionCheck().isEnabled());
  EXPECT_TRUE(panel->DbClickBar().isEnabled());
  EXPECT_FALSE(panel->WheelBar().isEnabled());
  EXPECT_FALSE(panel->PageCheck().isEnabled());
  Click(panel->PageCheck());
  EXPECT_EQ(Mode(0).nWheelLines, 3);  // a disabled control changes nothing
}

TEST_F(SysDlgTest, NoProfileNoChange) {
  MakePanel();
  g_ProList.SetCur(nullptr);
  panel->LoadFromProfile(nullptr);
  ClickPosition(panel->SpeedBar(), 5, 11);
  EXPECT_EQ(Mode(0).nSpeed, 10);
}
