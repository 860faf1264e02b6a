// The family table: which configuration selects which family for each kind
// of device, and the device objects, firmware codes and full-apply bits it
// gives.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/device/kb475/dev475.h"
#include "core/device/kb639/dev639.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/pad/devpad.h"
#include "support/globals.h"

namespace {

// One row per setting; rows whose family is null keep the defaulted device, transport, code and
// bits and only check that nothing is selected.
struct FamilyCase {
  const char* setting;
  void (*configure)();
  int kind;
  const char* family;  // null: no family
  const std::type_info* device = nullptr;
  const std::type_info* transport = nullptr;
  int fwCode = 0;
  DWORD fullApply = 0;
};

class FamilyTable : public testsupport::FreshGlobalsTest {};

TEST_F(FamilyTable, TheConfigurationSelectsOneFamilyPerKind) {
  const FamilyCase cases[] = {
      {"MsFw 0x12", [] { gVar.Opt.MsFw = 0x12; }, DEV_MOUSE, "mouse 7163", &typeid(CDev7163), &typeid(CDrv7163), 0x12,
       MS_APPLY_FULL},
      {"MsFw 0", [] {}, DEV_MOUSE, nullptr},
      {"KbFw 20", [] { gVar.Opt.KbFw = 20; }, DEV_KEYBOARD, "keyboard 475", &typeid(CDev475), &typeid(CDrv475), 20,
       KB_APPLY_FULL},
      {"KbFw 21", [] { gVar.Opt.KbFw = 21; }, DEV_KEYBOARD, nullptr},
      {"PadFw 40", [] { gVar.Opt.PadFw = 40; }, DEV_PAD, "pad", &typeid(CDevPad), &typeid(CDrvPad), 40,
       PAD_APPLY_FULL},
      {"PadFw 41", [] { gVar.Opt.PadFw = 41; }, DEV_PAD, nullptr},
      {"KbIC 1141", [] { gVar.Ms.KbIC = 1141; }, DEV_KEYSWITCH, "key-switch keyboard 475", &typeid(CDev475),
       &typeid(CDrv475), 0, 0},
      {"KbIC 1593", [] { gVar.Ms.KbIC = 1593; }, DEV_KEYSWITCH, "key-switch keyboard 639", &typeid(CDev639),
       &typeid(CDrv639), 0, 0},
      {"KbIC 0", [] {}, DEV_KEYSWITCH, nullptr},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.setting);
    // The globals are reset for each row so no earlier setting leaks in: without this, the "MsFw
    // 0" row would still see 0x12 from the row before it.
    gVar = ST_GVAR{};
    c.configure();
    const DEVICE_FAMILY* f = SelectedFamily(c.kind);
    if (!c.family) {
      EXPECT_EQ(f, nullptr);
      // With no family selected, the full-apply bits are 0.
      EXPECT_EQ(FullApplyFlags(c.kind), 0u);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->name), c.family);
    EXPECT_EQ(FullApplyFlags(c.kind), c.fullApply);
    // The device comes with its transport attached; the test owns both.
    CHidDev* dev = CreateFamilyDevice(*f);
    ASSERT_NE(dev->m_pDrv, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type, so this checks the concrete class
    // that was created.
    EXPECT_EQ(typeid(*dev), *c.device);
    EXPECT_EQ(typeid(*dev->m_pDrv), *c.transport);
    EXPECT_EQ(dev->m_nFwCode, c.fwCode);
    // The transport is deleted first because its pointer is read through the device, which must
    // still be alive.
    delete dev->m_pDrv;
    delete dev;
  }
}

}  // namespace
