// Every family of the family table finds its device on the simulator family
// the table names for it.
#include <gtest/gtest.h>

#include "core/device/dev.h"
#include "core/device/families.h"
#include "hidlane/kb_fixture.h"

namespace kbdevtest {
namespace {

using FamilyTableSimTest = KbSimTest;

TEST_F(FamilyTableSimTest, EveryFamilyFindsItsDeviceOnItsSimulatorFamily) {
  gVar.Pad.VID = 0x258A;
  gVar.Pad.PID = 0x0061;
  for (const DEVICE_FAMILY& f : DeviceFamilies()) {
    SCOPED_TRACE(f.name);
    sim.SimReset();
    WORD pid = 0;
    switch (f.kind) {
      case DEV_MOUSE: pid = gVar.Ms.PID; break;
      case DEV_PAD: pid = gVar.Pad.PID; break;
      default: pid = gVar.Kb.PID; break;
    }
    ASSERT_TRUE(AddDevice("device", f.simFamily, pid, f.simParams));
    CHidDev* dev = CreateFamilyDevice(f);
    ASSERT_EQ(dev->m_pDrv->LoadDll(nullptr), 1);
    EXPECT_EQ(dev->m_pDrv->FindDev(), 1);
    dev->m_pDrv->UnloadDll();
    delete dev->m_pDrv;
    delete dev;
  }
}

}  // namespace
}  // namespace kbdevtest
