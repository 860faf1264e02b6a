// The device pictures in the running main window, against the simulated
// mouse and pad with the demo configuration and the default skin: the mouse
// picture with its key marks, the lighting previews, and the preview timers
// following the page shown, the pause and the window's state.
#include <QTest>

#include "base/messages.h"
#include "core/lighting/fxtint.h"
#include "mwfixture.h"
#include "ui/controls/uidraw.h"
#include "ui/main/morvakdlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

namespace mwtest {
namespace {

class DevicePictures : public MainWndTest {
 protected:
  void Start() {
    ASSERT_EQ(sim.SimAddDevice("pad", "pad", 0x258A, 0x0061, ""), 1);
    Configure("PadFw=40");  // the first key wins over the demo's PadFw=0
    OpenMainWindow(dlg);
    mouse = dynamic_cast<CKeyMarkDlg*>(dlg->PagePicture(DEV_MOUSE));
    pad = dynamic_cast<CPadMarkDlg*>(dlg->PagePicture(DEV_PAD));
  }
  void Pick(int kind) { PickDevicePage(*dlg, kind); }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }
  std::unique_ptr<CMorvakDlg> dlg;
  CKeyMarkDlg* mouse = nullptr;
  CPadMarkDlg* pad = nullptr;
};

TEST_F(DevicePictures, MousePageShowsTheMouseWithItsKeyMarksAndHighlightsAKey) {
  Start();
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->isVisible());
  EXPECT_EQ(QPoint(gVar.Opt.ptMsMarkDlg.x, gVar.Opt.ptMsMarkDlg.y), mouse->pos());
  EXPECT_TRUE(mouse->HasMask());
  ASSERT_EQ(8, mouse->KeyCount());
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(mouse->Mark(i).isVisible()) << i;
    EXPECT_EQ(QRectFromRECT(pSensorCfg->Mark[i]), mouse->Mark(i).geometry()) << i;
  }
  mouse->HighlightKey(2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(i == 2, mouse->Mark(i).GetChecked() != 0) << i;
  mouse->HighlightKey(-1);
  EXPECT_FALSE(mouse->Mark(2).GetChecked());
}

TEST_F(DevicePictures, PreviewsAnimateOnlyOnTheirShownPageAndNotWhilePausedOrMinimised) {
  Start();
  ASSERT_NE(mouse, nullptr);
  ASSERT_NE(pad, nullptr);
  EXPECT_FALSE(pad->isVisible());
  const COLORREF colours[] = {0x0000FF, 0x00FF00, 0xFF0000};

  MsFx8Record comet;
  BuildMsFx8(&comet, colours, 3, 10, 2, 2, 1);
  mouse->SetEffect(&comet.h);
  EXPECT_TRUE(mouse->IsPreviewRunning());
  EXPECT_EQ(18, mouse->PreviewInterval());
  const int head = mouse->Effect()->fx8.head;
  EXPECT_TRUE(PumpUntil([&] { return mouse->Effect()->fx8.head > head + 4; }, 2000)) << "the timer steps it";

  PadFx11Record light;
  pad->BuildFx11(&light, colours, 3, 10, 3, 3);
  pad->SetEffect(&light.h);
  EXPECT_FALSE(pad->IsPreviewRunning()) << "the pad page is not shown";

  // A picture runs once the window system tells its window is in sight,
  // which on Wayland comes as an event after the page shows it.
  Pick(DEV_PAD);
  EXPECT_FALSE(mouse->IsPreviewRunning());
  EXPECT_TRUE(PumpUntil([&] { return pad->IsPreviewRunning(); }, 0, "the pad page shown runs the pad's preview"));
  EXPECT_EQ(70, pad->PreviewInterval());
  // Some cell is lit in a colour of the light.
  const PadFrame& cells = pad->Cells();
  EXPECT_EQ(456, cells.CellCount());
  const RECT& rc = cells.CellAt(5).rc;
  const COLORREF tint = cells.CellTint(*pad->Effect(), 5);
  ASSERT_TRUE(pad->HasMask());
  bool found = false;
  for (int y = rc.top; y < rc.bottom && !found; ++y)
    for (int x = rc.left; x < rc.right && !found; ++x)
      found = ArgbToColorref(pad->Frame().pixel(x, y)) == tint;
  EXPECT_TRUE(found) << "a fully lit pixel of cell 5 shows the cell's colour";

  SendMessage(dlg->GetSafeHwnd(), WM_PAUSE_PREVIEW, 1, 0);
  EXPECT_FALSE(pad->IsPreviewRunning());
  SendMessage(dlg->GetSafeHwnd(), WM_PAUSE_PREVIEW, 0, 0);
  EXPECT_TRUE(pad->IsPreviewRunning());

  // The window system reports the window's state back through events. The
  // window comes back as the program brings it back to the user (a second
  // start, the tray icon): a Wayland compositor keeps a minimised window out
  // of sight whatever state the program sets, until it is mapped anew.
  dlg->showMinimized();
  EXPECT_TRUE(PumpUntil([&] { return !pad->IsPreviewRunning(); }, 0, "the minimised window stops the preview"));
  PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(PumpUntil([&] { return pad->IsPreviewRunning(); }, 0, "the window shown again runs the preview"));

  Pick(DEV_MOUSE);
  EXPECT_FALSE(pad->IsPreviewRunning());
  EXPECT_TRUE(PumpUntil([&] { return mouse->IsPreviewRunning(); }, 0, "the mouse page shown runs the mouse's preview"));
}

}  // namespace
}  // namespace mwtest
