// The background of a section panel: the main window's picture under the
// panel, tinted; given again each time the section opens, it is made again
// only when something it is made from changed.
#include <QImage>
#include <gtest/gtest.h>

#include "core/app/gvar.h"
#include "support/globals.h"
#include "ui/controls/skin.h"
#include "ui/panels/sectiondlg.h"

namespace {

class PlainSection : public CSectionDlg {
 public:
  const QImage& Back() const { return m_imgBack; }

 protected:
  void CreateControls() override {}
};

class SectionBackground : public testsupport::FreshGlobalsTest {
 protected:
  // The tinted picture as the panel must hold it.
  QImage Expected(const RECT& rc) const {
    const COLORREF tint = gVar.Opt.ClrPopWndBkg;
    return CreateTintedBitmap(&main, rc, &tint, gVar.Opt.PopWndTrans);
  }
  QImage main{100, 100, QImage::Format_ARGB32};
  PlainSection panel;
};

TEST_F(SectionBackground, IsMadeAgainOnlyWhenThePictureThePlaceOrTheTintChanged) {
  gVar.Opt.ClrPopWndBkg = RGB(0, 0, 255);
  gVar.Opt.PopWndTrans = 128;
  main.fill(qRgb(200, 0, 0));
  const RECT rc{10, 10, 60, 40};
  panel.SetBackground(&main, rc);
  ASSERT_EQ(panel.Back(), Expected(rc));
  const qint64 made = panel.Back().cacheKey();
  panel.SetBackground(&main, rc);
  EXPECT_EQ(panel.Back().cacheKey(), made) << "opened again at its place: kept";

  // The window's picture changed in place (a new skin), the panel moved, the
  // tint changed: each makes it again.
  main.fill(qRgb(0, 200, 0));
  panel.SetBackground(&main, rc);
  EXPECT_EQ(panel.Back(), Expected(rc));
  const RECT moved{10, 50, 60, 80};
  panel.SetBackground(&main, moved);
  EXPECT_EQ(panel.Back(), Expected(moved));
  gVar.Opt.PopWndTrans = 40;
  panel.SetBackground(&main, moved);
  EXPECT_EQ(panel.Back(), Expected(moved));
  gVar.Opt.ClrPopWndBkg = RGB(255, 255, 0);
  panel.SetBackground(&main, moved);
  EXPECT_EQ(panel.Back(), Expected(moved));
}

}  // namespace
