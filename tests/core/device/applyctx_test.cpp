// Which applies get copies of the macro stores: only a request that writes
// keys and macros; a lighting, DPI, rate or desktop-settings request copies
// none, so the worker holds the profile lock as briefly with 2,000 macros as
// with none.
#include <gtest/gtest.h>

#include <memory>

#include "core/device/applyctx.h"
#include "core/device/kb475/dev475.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/pad/devpad.h"
#include "core/store/macro.h"
#include "support/globals.h"

namespace {

// Fixture that puts one macro record and one bullet record into the global stores in SetUp, so a
// context that copies the stores has both to find by id.
class ApplyContextTest : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    InitMacroList();
    InitBulletList();
    NewMacroRecord(u"macro", &m_macro);
    AddMacro(&m_macro);
    NewBulletRecord(u"recoil", &m_bullet, 40, 20, 30, 240, 0x0302, 0);
    AddBullet(&m_bullet);
  }

  // The test keeps its own records, so their ids can be looked up in the stores and in a context's
  // copies.
  ST_MACRO m_macro{}, m_bullet{};
};

TEST_F(ApplyContextTest, OnlyARequestThatWritesKeysCopiesTheMacroStores) {
  CDev7163 mouse;
  CDev475 keyboard;
  CDevPad pad;
  struct Case {
    const char* what;
    CHidDev* dev;
    DWORD flags;
    bool copies;
  };
  // Each row gives a device, the request's flags and whether the stores should be copied; the pad
  // copies none, even for its full apply.
  const Case cases[] = {
      {"mouse keys", &mouse, MS_APPLY_KEYS, true},
      {"mouse Apply", &mouse, MS_APPLY_FULL, true},
      {"mouse Reset", &mouse, MS_APPLY_FULL | APPLY_RESET, true},
      {"mouse lighting, DPI or rate", &mouse, MS_APPLY_GENERAL, false},
      {"mouse desktop settings", &mouse, MS_APPLY_SYSTEM, false},
      {"mouse Reset of the general data", &mouse, MS_APPLY_GENERAL | APPLY_RESET, false},
      {"keyboard keys", &keyboard, KB_APPLY_KEYS, true},
      {"keyboard Apply", &keyboard, KB_APPLY_FULL, true},
      {"keyboard configuration", &keyboard, KB_APPLY_CONFIG, false},
      {"keyboard lighting of a group", &keyboard, KB_APPLY_CONFIG | KB_APPLY_LED_GROUP, false},
      {"keyboard lighting of every group", &keyboard, KB_APPLY_CONFIG | KB_APPLY_LED_ALL, false},
      {"pad lighting", &pad, PAD_APPLY_LIGHTING, false},
      {"pad Apply", &pad, PAD_APPLY_FULL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMacroSet copies;
    const APPLY_CONTEXT ctx = ApplyContextFor(*c.dev, copies, nullptr, 0, c.flags);
    // The reset bit is split off the flags: MS_APPLY_FULL | APPLY_RESET gives ctx.flags ==
    // MS_APPLY_FULL and ctx.reset == true.
    EXPECT_EQ(ctx.flags, c.flags & ~APPLY_RESET);
    EXPECT_EQ(ctx.reset, (c.flags & APPLY_RESET) != 0);
    if (c.copies) {
      // The context points at the caller's set, so that set must outlive the context; ASSERT stops
      // here before the lookups below could run against a null set.
      ASSERT_EQ(ctx.macros, &copies);
      ASSERT_NE(ctx.FindMacro(m_macro.dwId), nullptr);
      ASSERT_NE(ctx.FindBullet(m_bullet.dwId), nullptr);
      // Different pointers show that the context's lookup reads its own copy and not the global
      // store.
      EXPECT_NE(ctx.FindMacro(m_macro.dwId), FindMacro(m_macro.dwId));  // a copy, not the stored record
    } else {
      EXPECT_EQ(ctx.macros, nullptr);
      // A request that copies nothing leaves the caller's set empty, not only unreferenced.
      EXPECT_TRUE(copies.m_macros.empty());
      EXPECT_TRUE(copies.m_bullets.empty());
    }
  }
}

}  // namespace
