// The pad picture: its LED cells from the configuration, whole-pad and cell
// effects on the lit pixels, the timer, and loading from the program folder.
#include "ui/pictures/padmarkdlg.h"

#include <filesystem>

#include "picfixture.h"

namespace {

using namespace pictest;

// The values follow the COLORREF layout, where red is in the lowest byte and blue in the third.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Each test starts with the configured cell corners, the grid width, the plain picture and the
// mask already set, and builds the picture only in Make. A test that changes gVar.Pad before
// calling Make therefore gets cells from its own corners.
class PadPictureTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    // A frame of 4-pixel strips round (6, 6) - (30, 24): 10 + 6 + 10 + 6
    // cells.
    gVar.Pad.ptEft1 = POINT{6, 6};
    gVar.Pad.ptEft2 = POINT{30, 24};
    gVar.Pad.EftGridW = 4;
    // The plain picture is the mask's size (kW x kH) and is filled with kPicture, so every unlit
    // pixel reads as Plain().
    skin.Write("pad_nr.png", kW, kH, kPicture);
    // The rim lit, and one lit pixel in the middle that no cell covers.
    skin.WriteImage("pd_mk.skn", Mask([](int x, int y) {
      // The rim runs through x 0-7 and 28-39, and through y 0-7 and 22-29. (0, 0) is lit, and so
      // is the lone middle pixel (18, 15), while (17, 15) next to it stays unlit.
      const bool rim = x < 8 || x >= 28 || y < 8 || y >= 22;
      return rim || (x == 18 && y == 15) ? 255 : 0;
    }));
  }
  void TearDown() override {
    // The picture was created on the fixture's owner window, so it is destroyed before the base
    // TearDown removes that owner.
    pic.reset();
    PictureTest::TearDown();
  }
  CPadMarkDlg& Make() {
    pic = std::make_unique<CPadMarkDlg>();
    Place(*pic);
    return *pic;
  }
  // A pixel inside cell i.
  QPoint InCell(int i) const {
    // The top-left corner of the cell's rectangle always lies inside the cell, so it is the pixel
    // the tests read.
    const RECT& rc = pic->Cells().CellAt(i).rc;
    return QPoint(rc.left, rc.top);
  }
  COLORREF Plain() const { return Ref(kPicture); }

  std::unique_ptr<CPadMarkDlg> pic;
};

TEST_F(PadPictureTest, CellsComeFromTheConfiguredCorners) {
  CPadMarkDlg& p = Make();
  EXPECT_EQ(32, p.CellCount());
  // The ten 4-pixel steps of the top strip, plus 6 + 10 + 6 on the other sides, give the 32 cells
  // counted above.
  EXPECT_EQ((RECT{29, 2, 32, 6}), p.Cells().CellAt(0).rc) << "the top strip from its right end";
  // A grid within the limit raises no message box.
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
}

TEST_F(PadPictureTest, WholePadEffectsLightEveryLitPixel) {
  CPadMarkDlg& p = Make();
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kGreen, 10);
  p.SetEffect(&st.h);
  // A whole-pad effect ignores the cells: (0, 0) on the rim and the middle pixel (18, 15) both
  // turn green, because the mask lights them.
  EXPECT_EQ(kGreen, FrameAt(p, 0, 0));
  EXPECT_EQ(kGreen, FrameAt(p, 18, 15));
  EXPECT_EQ(Plain(), FrameAt(p, 17, 15)) << "not lit";
}

TEST_F(PadPictureTest, CellEffectsLightOnlyLitPixelsInsideCells) {
  CPadMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kBlue};
  PadFx12Record r;
  p.BuildFx12(&r, c, 2, 0, 3);
  p.SetEffect(&r.h);
  // The cell effect's record sets the preview interval, here 300.
  EXPECT_EQ(300, p.PreviewInterval());
  for (int i : {0, 12, 31}) {
    const QPoint at = InCell(i);
    EXPECT_EQ(kRed, FrameAt(p, at.x(), at.y())) << "cell " << i;
  }
  EXPECT_EQ(Plain(), FrameAt(p, 18, 15)) << "lit, but in no cell";
  // Unlike the whole-pad effect above, a cell effect leaves a lit pixel plain when it falls
  // outside every cell.
  EXPECT_EQ(Plain(), FrameAt(p, 0, 0)) << "lit, but in no cell (the corner)";
  // One timer tick moves the blink to its black phase, so a cell that was red now reads 0.
  p.OnPreviewTimer();
  EXPECT_EQ(0u, FrameAt(p, InCell(3).x(), InCell(3).y())) << "the blink's black";
}

TEST_F(PadPictureTest, RainbowGivesEachCellItsOwnColourAndTurns) {
  CPadMarkDlg& p = Make();
  const COLORREF c[] = {kRed, kGreen, kBlue};
  PadFx5Record r;
  p.BuildFx5(&r, c, 3, 10, 1, 3);
  p.SetEffect(&r.h);
  for (int i : {0, 5, 17, 30}) {
    const QPoint at = InCell(i);
    // Each cell's pixel must match the tint CellTint computes for that cell from the current
    // effect record.
    EXPECT_EQ(p.Cells().CellTint(*p.Effect(), i), FrameAt(p, at.x(), at.y())) << "cell " << i;
  }
  EXPECT_EQ(8, p.Cells().CellAt(0).index) << "the first step moved every index by the shift";
  // The Fx5 record's arguments give a preview interval of 70, unlike the 300 of the Fx12 record
  // above.
  EXPECT_EQ(70, p.PreviewInterval());
}

TEST_F(PadPictureTest, HiddenPageRunsNoTimerAndShowsTheRecordOnShow) {
  CPadMarkDlg& p = Make();
  // The page is hidden before the effect is set, so it keeps the record without starting the
  // timer, and Effect() stays null until show.
  p.hide();
  PadFx9Record r;
  p.BuildFx9(&r, nullptr, 0, 10, 2);
  p.SetEffect(&r.h);
  EXPECT_FALSE(p.IsPreviewRunning());
  EXPECT_EQ(nullptr, p.Effect());
  p.show();
  EXPECT_TRUE(p.IsPreviewRunning());
  ASSERT_NE(nullptr, p.Effect());
  // Showing the page runs one preview step at once, which moves positionA to 18.
  EXPECT_EQ(18, p.Effect()->pad9.positionA) << "one step on show";
  // Pausing the preview stops the timer even while the page is in sight.
  p.PausePreview(1);
  EXPECT_FALSE(p.IsPreviewRunning());
}

TEST_F(PadPictureTest, TooManyCellsAreReportedAndCut) {
  gVar.Pad.ptEft1 = POINT{10, 10};
  // Corners 1500 x 1000 pixels apart ask for more cells than PAD_CELLS_MAX. The count is cut to
  // the maximum, and one message box with the text below is raised.
  gVar.Pad.ptEft2 = POINT{1510, 1010};
  CPadMarkDlg& p = Make();
  EXPECT_EQ(PAD_CELLS_MAX, p.CellCount());
  EXPECT_EQ(std::vector<std::string>{"m_nGridNum over"}, qt.m_boxes.Texts());
  // Cells far outside the picture tint nothing and break nothing.
  PadFx11Record r;
  const COLORREF c[] = {kRed, kGreen};
  p.BuildFx11(&r, c, 2, 10, 1, 4);
  p.SetEffect(&r.h);
  // The timer tick must handle cells that lie outside the 40 x 30 frame.
  p.OnPreviewTimer();
}

TEST_F(PadPictureTest, MissingMaskIsAlwaysReported) {
  std::filesystem::remove(skin.Dir() + "pd_mk.skn");
  // ShowEffect is 0, yet the missing-mask message still appears.
  gVar.Pad.ShowEffect = 0;
  std::u16string text;
  auto watch = dlgtest::AnswerMessage(&text, nullptr);
  CPadMarkDlg& p = Make();
  EXPECT_EQ(u"pd_mk is not exist", text);
  EXPECT_FALSE(p.HasMask());
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kGreen, 10);
  p.SetEffect(&st.h);
  // Without a mask no pixel counts as lit, so even a whole-pad effect leaves (0, 0) plain.
  EXPECT_EQ(Plain(), FrameAt(p, 0, 0));
}

TEST_F(PadPictureTest, MaskOfAnotherSizeClosesTheMainWindow) {
  skin.Write("pd_mk.skn", kW, kH - 1, 0xFFFFFFFF);
  std::u16string text;
  auto watch = dlgtest::AnswerMessage(&text, nullptr);
  CPadMarkDlg& p = Make();
  // Pump lets the posted WM_CLOSE reach the owner before the test counts it.
  Pump();
  EXPECT_EQ(u"the size of pd_mk is not equals m_imgNormal", text);
  EXPECT_EQ(1u, owner->Of(WM_CLOSE).size());
  EXPECT_FALSE(p.HasMask());
}

TEST_F(PadPictureTest, SkinWithASmallerPictureKeepsTheStartUpPixels) {
  CPadMarkDlg& p = Make();
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kGreen, 10);
  p.SetEffect(&st.h);
  skin.Write("pad_nr.png", kW / 2, kH / 2, 0xFF0000FF);
  // The lit pixels from start-up stay in use, so (0, 0) is still green. The half-size picture is
  // stretched over the whole panel.
  p.UpdateSkin();
  EXPECT_EQ(kGreen, FrameAt(p, 0, 0));
  EXPECT_EQ(Ref(0xFF0000FF), FrameAt(p, 17, 15)) << "the new picture, stretched to the panel";
}

}  // namespace
