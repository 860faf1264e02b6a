// A found mouse with its device logic, the macro stores, a desktop stand-in
// and a sample profile: left button, a macro, a recoil macro, a gun key and
// a key-sniper key in the current key set of every mode.
#pragma once
#include <memory>

#include "base/messages.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/mousesys.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"
#include "mouse_fixture.h"
#include "support/recordingmouse.h"

namespace mousetest {

// Ids the sample profile's keys point at; kMacroId names the macro store record and kBulletId the
// recoil macro record.
constexpr DWORD kMacroId = 0x111111;
constexpr DWORD kBulletId = 0x222222;

class MouseApplyTest : public MouseSimTest {
 protected:
  // The default keys and both macro stores are filled before the mouse is added and found, and the
  // profile is built last.
  void SetUp() override {
    MouseSimTest::SetUp();
    SetMouseSettingsBackend(&desk);
    for (int m = 0; m < 3; ++m) {
      // In each of the three modes the first 20 default keys get matrix indices 1 to 20 and the
      // rest 0; keys 1 and 2 become the left and right buttons.
      for (int j = 0; j < MS_KEY_COUNT; ++j) g_defMsKEY[m][j].dwMatrixInx = j < 20 ? j + 1 : 0;
      g_defMsKEY[m][0].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_LEFT);
      g_defMsKEY[m][1].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_RIGHT);
    }

    ST_MACRO macro{};
    NewMacroRecord(u"Combo", &macro);
    macro.dwId = kMacroId;
    macro.Events[0] = MakeMacroEvent('A', 1, 0);
    macro.Events[1] = MakeMacroEvent('A', 0, 300);
    macro.Events[2] = MakeMacroEvent('B', 1, 5000);
    ASSERT_NE(AddMacro(&macro), nullptr);
    ST_MACRO bullet{};
    NewBulletRecord(u"Recoil", &bullet, 2, 30, 50, 240, 0xFD05, 0);
    bullet.dwId = kBulletId;
    ASSERT_NE(AddBullet(&bullet), nullptr);

    ASSERT_TRUE(AddMouse());
    dev.m_pDrv = &drv;
    dev.m_nFwCode = gVar.Opt.MsFw;
    drv.Configure(MouseTransport());
    drv.LoadDll(nullptr);
    ASSERT_EQ(drv.FindDev(), 1);
    // Clearing the transcript after FindDev leaves only the apply's traffic for Sent() and
    // DataHeads().
    sim.SimClearTranscript();
    MakeProfile();
  }

  // The driver's DLL is unloaded and its handle cleared before the base tear-down runs.
  void TearDown() override {
    drv.UnloadDll();
    drv.ClearHandle();
    MouseSimTest::TearDown();
  }

  // Rebuilds the profile from scratch, so a test can call it again after clearing the sim. In each
  // mode's first key set, key 3 plays the macro, key 4 plays the recoil macro with gun colour 01
  // 02 03, key 6 is a gun key, key 7 is a key sniper, the gun value is 0x5A and the rate is 1000.
  void MakeProfile() {
    profile = std::make_unique<PROFILE>();
    profile->dwMagic = PROFILE_MAGIC;
    profile->dwId = 0x1234;
    InitMsProfile(profile.get());
    for (MS_MODE_BLOCK& mode : profile->Ms.Mode) {
      KeyInfo* keys = mode.Keys[0];
      keys[2].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      keys[2].dwMacroId = kMacroId;
      keys[3].dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
      keys[3].dwMacroId = kBulletId;
      keys[3].dwGunColor = RGB(1, 2, 3);
      keys[5].dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_GAME_GUN);
      keys[5].dwParameter = 0x19280012;
      keys[5].dwGunColor = RGB(4, 5, 6);
      keys[6].dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_KEY_SNIPE);
      keys[6].dwParameter = 0x00030201;
      mode.dwGun = 0x5A;
      mode.dwRate = MS_RATE_1000;
      mode.Led.dwEffect = 0;
    }
  }

  // The sim's copy of a mode's general data, key matrix, a macro buffer.
  Bytes General(int mode) { return QueryBytes("general " + std::to_string(mode)); }
  Bytes Matrix(int mode) { return QueryBytes("matrix " + std::to_string(mode)); }
  Bytes MacroBuffer(int n) { return QueryBytes("macro " + std::to_string(n)); }

  // Reads position i as a little-endian word: bytes 70 01 01 01 at offset 8 give 0x01010170 for i
  // = 2; at() throws past the end.
  static DWORD Code(const Bytes& matrix, int i) {
    return DWORD(matrix.at(i * 4)) | DWORD(matrix.at(i * 4 + 1)) << 8 | DWORD(matrix.at(i * 4 + 2)) << 16 |
           DWORD(matrix.at(i * 4 + 3)) << 24;
  }

  // The first bytes of each data block the program sent (report 4).
  std::vector<Bytes> DataHeads() {
    // Only 520-byte reports count as data blocks; their bytes 1 to 3 are kept, e.g. {0x11, 0x00,
    // 0x7B}.
    std::vector<Bytes> out;
    for (const Bytes& r : Sent())
      if (r.size() == 520) out.push_back(Bytes(r.begin() + 1, r.begin() + 4));
    return out;
  }

  // True if any macro or recoil macro record holds a nonzero buffer id after an apply.
  bool StoresHaveBufferIds() {
    bool any = false;
    ForEachMacro(g_MacroList, [&](ST_MACRO* m) { any |= m->BufferID != 0; });
    ForEachMacro(g_BulletList, [&](ST_MACRO* m) { any |= m->BufferID != 0; });
    return any;
  }

  CRecordingMouseSettings desk;
  CDrv7163 drv;
  CDev7163 dev;
  std::unique_ptr<PROFILE> profile;
};

}  // namespace mousetest
