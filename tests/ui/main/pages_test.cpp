// The device pages' tables: every family with a page has its rows, the
// picture first, and the mouse page's lighting panel follows [OPT] MsFw.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "core/app/gvar.h"
#include "core/device/families.h"
#include "ui/lighting/ledms2light.h"
#include "ui/lighting/ledmssig.h"
#include "ui/lighting/ledmsstd.h"
#include "ui/main/pages.h"
#include "ui/pictures/keymarkdlg.h"
#include "support/globals.h"

namespace {

class DevicePages : public testsupport::FreshGlobalsTest {};

TEST_F(DevicePages, EveryFamilyWithAPageHasItsRowsWithThePictureFirst) {
  for (const DEVICE_FAMILY& f : DeviceFamilies()) {
    SCOPED_TRACE(f.name);
    const std::span<const PAGE_ROW> rows = PageRows(&f);
    // Keyswitch families get an empty table; every other family must have rows, and its picture
    // row must come first.
    if (f.kind == DEV_KEYSWITCH) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].place, PanelPlace::Picture);
    for (const PAGE_ROW& r : rows) {
      EXPECT_NE(r.make, nullptr);
      // Section rows carry an index into the page's four sections, so it must lie from 0 to 3.
      if (r.place == PanelPlace::Section) {
        EXPECT_GE(r.section, 0);
        EXPECT_LT(r.section, 4);
      }
    }
  }
  // A null family gives an empty table.
  EXPECT_TRUE(PageRows(nullptr).empty());
}

TEST_F(DevicePages, TheMouseLightingPanelFollowsTheFirmwareCode) {
  // Each case pairs a MsFw value with the exact panel class the lighting row must build; going by
  // the case comments, 0x312 is family 3 and picks the two-light panel, while a type of 3 picks
  // the standard panel in every family.
  struct Case {
    int msFw;
    const std::type_info* panel;
  } const cases[] = {
      {0x12, &typeid(CLedMsDlg_7163Std)},   // below 256
      {0x312, &typeid(CLedMsDlg_2Light)},   // family 3
      {0x112, &typeid(CLedMsDlg_7163Sig)},  // any other family
      {0x212, &typeid(CLedMsDlg_7163Sig)},
      // Type 3 in any family: the standard effects' layout and panel.
      {0x13, &typeid(CLedMsDlg_7163Std)},
      {0x113, &typeid(CLedMsDlg_7163Std)},
      {0x203, &typeid(CLedMsDlg_7163Std)},
      {0x213, &typeid(CLedMsDlg_7163Std)},
      {0x303, &typeid(CLedMsDlg_7163Std)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msFw);
    // The value is set before the family is looked up so that the lookup and the row factory both
    // see this case's value.
    gVar.Opt.MsFw = c.msFw;
    const DEVICE_FAMILY* mouse = SelectedFamily(DEV_MOUSE);
    ASSERT_NE(mouse, nullptr);
    const PAGE_ROW* lighting = nullptr;
    for (const PAGE_ROW& r : PageRows(mouse))
      if (r.place == PanelPlace::Section && r.section == 1) lighting = &r;
    ASSERT_NE(lighting, nullptr);
    CKeyMarkDlg picture;
    PAGE_BUILD build;
    build.picture = &picture;
    std::unique_ptr<CDevPanel> panel(lighting->make(build));
    ASSERT_NE(panel, nullptr);
    // typeid of the dereferenced panel gives its dynamic class, so a subclass or base class would
    // not match.
    EXPECT_EQ(typeid(*panel), *c.panel);
    // A reference dynamic_cast throws std::bad_cast if the panel is not a CLedDlg; otherwise this
    // checks the panel kept the picture passed through PAGE_BUILD.
    EXPECT_EQ(dynamic_cast<CLedDlg&>(*panel).m_pPicture, &picture);
  }
}

}  // namespace
