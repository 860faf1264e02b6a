// The mouse key panel in the running main window on the demo mouse: every
// key shows its function, each kind of function is picked from the popup
// menu, stored in the profile and, after Apply, sent to the simulated mouse;
// refusals; key sets.
#include <QLineEdit>

#include <filesystem>

#include "base/strutil.h"
#include "core/exchange/bkm.h"
#include "core/exchange/exchange.h"
#include "core/keys/keynames.h"
#include "core/keys/mousekeys.h"
#include "core/keys/mouserules.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/firekeydlg.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/pickmacrodlg.h"

namespace keytest {
namespace {

constexpr DWORD kMacroId = 0x00A1B2;
constexpr DWORD kBulletId = 0x00C3D4;

// A macro and a recoil macro in the user data folder, for the start-up load.
void PutMacros() {
  ST_MACRO m{};
  NewMacroRecord(u"Jump", &m);
  m.dwId = kMacroId;
  m.Events[0] = MakeMacroEvent(' ', 1, 20);
  m.Events[1] = MakeMacroEvent(' ', 0, 20);
  ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/Jump.mcf", 0), 1);
  ST_MACRO b{};
  NewBulletRecord(u"Spray", &b, 3, 20, 30, 240, 0x0300, 0);
  b.dwId = kBulletId;
  ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Spray.mcb", 0), 1);
}

TEST_F(KeyPanelTest, EveryKeyButtonShowsTheFunctionOfItsKey) {
  Start();
  EXPECT_TRUE(panel->isVisible());
  const int count = GetMsKeyCount();
  ASSERT_EQ(count, 8);
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    if (i >= count) {
      EXPECT_FALSE(panel->KeyButton(i).isVisible()) << i;
      continue;
    }
    EXPECT_TRUE(panel->KeyButton(i).isVisible()) << i;
    EXPECT_FALSE(panel->KeyButton(i).GetText().empty()) << i;
    EXPECT_EQ(panel->KeyButton(i).GetText(), GetKeyFunctionText(Shown()[i])) << i;
  }
  EXPECT_EQ(panel->KeyButton(0).GetText(), g_Text.tc_click());
  // Another mode shows its own keys.
  ShowMode(1);
  EXPECT_EQ(panel->KeyButton(3).GetText(), u"Ctrl + C");
}

TEST_F(KeyPanelTest, EachKindOfFunctionIsStoredAndReachesTheMouse) {
  Start("", PutMacros);
  ASSERT_NE(FindMacro(kMacroId), nullptr);
  ASSERT_NE(FindBullet(kBulletId), nullptr);

  // Mode 1 (the first mode): a mouse button, a key combination, a media key,
  // a DPI function, rapid fire, a macro and the sniper key with its colour.
  PickFromMenu(1, 0x01000012);  // middle button
  EXPECT_EQ(Shown()[1].dwFuncCode, 0x01000012u);

  watch.Next<CMsgDlg>([](CMsgDlg* d) {
    // The demo's ComboRec: the modifiers come from the check boxes.
    Click(d->ModifierCheck(0));  // Ctrl
    d->OnKeyEvent('C', 0);
    Click(d->OkButton());
  });
  PickFromMenu(2, 0x020000A1);
  EXPECT_EQ(Shown()[2].dwFuncCode, 0x020000A1u);
  EXPECT_EQ(Shown()[2].byModifiers, KEYMOD_LCTRL);
  EXPECT_EQ(Shown()[2].byVk, 'C');

  PickFromMenu(3, 0x04000028);  // mute, in the media submenu
  EXPECT_EQ(Shown()[3].dwFuncCode, 0x04000028u);

  PickFromMenu(4, 0x080000A9);  // DPI down, in the DPI submenu
  EXPECT_EQ(Shown()[4].dwFuncCode, 0x080000A9u);

  watch.Next<CFirekeyDlg>([](CFirekeyDlg* d) {
    // The right button, picked from the key menu (handled before OK is clicked).
    SendMessage(d->GetSafeHwnd(), WM_MENU_PICK, 2, 0);
    d->SpeedEdit()->setText("20");
    d->CountEdit()->setText("3");
    Click(d->OkButton());
  });
  PickFromMenu(5, 0x080000A4);
  EXPECT_EQ(Shown()[5].dwFuncCode, 0x080000A4u);
  EXPECT_EQ(Shown()[5].dwParameter, 0x00F11403u);  // key 0xF1, speed 20, count 3

  watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
    d->Tree().SelectByData(kMacroId);
    Click(d->OkButton());
  });
  PickFromMenu(6, 0x05000000);
  EXPECT_EQ(Shown()[6].dwFuncCode, 0x05000000u);
  EXPECT_EQ(Shown()[6].dwMacroId, kMacroId);
  EXPECT_EQ(panel->KeyButton(6).GetText(), GetKeyFunctionText(Shown()[6]));

  watch.Next<CColorPanelDlg>([](CColorPanelDlg* d) {
    d->Edit(0)->setText("255");
    d->Edit(1)->setText("128");
    d->Edit(2)->setText("0");
    Click(d->OkButton());
  });
  PickFromMenu(7, 0x080000AF);
  EXPECT_EQ(Shown()[7].dwFuncCode, 0x080000AFu);
  EXPECT_EQ(Shown()[7].dwParameter, RGB(255, 128, 0));

  for (int k = 1; k <= 7; ++k) EXPECT_EQ(panel->KeyButton(k).GetText(), GetKeyFunctionText(Shown()[k])) << k;
  Apply();
  for (int k = 1; k <= 7; ++k) ExpectOnMouse(k);

  // Mode 2, the game mode of the gun firmware: a gun key, a recoil macro and
  // the game-mode key.
  ShowMode(1);
  watch.Next<ChijiDlg>([](ChijiDlg* d) {
    d->m_listGun.SelectByData(4);  // the SCAR-L
    SendMessage(d->GetSafeHwnd(), WM_LIST_ITEM_CLICK, IDC_GUN_LIST,
                reinterpret_cast<LPARAM>(d->m_listGun.GetSelectedItem()));
    Click(d->m_btnScope1);
    Click(d->m_btnOption1);
    Click(d->m_btnOK);
  });
  PickFromMenu(1, MS_MENU_GUN);
  EXPECT_EQ(Shown()[1].dwFuncCode, MS_CODE_GUN);
  EXPECT_EQ(Shown()[1].dwParameter & 0xFF, 0x14u);  // gun 4, scope 1
  EXPECT_EQ(GetCurProfile()->Ms.Mode[1].dwGun, 1u) << "the game-mode option";

  watch.Next<ChijiDlg>([](ChijiDlg* d) {
    Click(d->m_btnPage[1]);
    d->m_treeBullet.SelectByData(kBulletId);
    Click(d->m_btnOK);
  });
  PickFromMenu(2, MS_MENU_GUN);
  EXPECT_EQ(Shown()[2].dwFuncCode, MS_CODE_BULLET);
  EXPECT_EQ(Shown()[2].dwMacroId, kBulletId);

  PickFromMenu(3, MS_MENU_GAME_KEY);
  EXPECT_EQ(Shown()[3].dwFuncCode, MS_CODE_GAME_KEY);

  PickFromMenu(4, 0x080004A6);  // the sniper DPI entry of level index 4
  EXPECT_EQ(Shown()[4].dwFuncCode, 0x080000A6u);
  EXPECT_EQ(Shown()[4].dwParameter, 5u);

  PickFromMenu(5, 0x0B000001);  // the second extra key
  EXPECT_EQ(Shown()[5].dwParameter, DWORD(gVar.Ms.ExKey[1]));

  PickFromMenu(6, MS_MENU_CUSTOM_KEY);
  EXPECT_EQ(Shown()[6].dwParameter, 0xC0FFEEu);

  Apply();
  for (int k = 1; k <= 6; ++k) ExpectOnMouse(k);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(KeyPanelTest, RefusalsTellTheUserUnderTheErrorPictureAndStoreNothing) {
  Start();
  CMsgDlgWatch msgs;
  const KeyInfo before = Shown()[0];
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(0, 0x01000013);  // the only left click would go
  EXPECT_EQ(Shown()[0].dwFuncCode, before.dwFuncCode);
  EXPECT_EQ(panel->KeyButton(0).GetText(), g_Text.tc_click());
  ASSERT_FALSE(msgs.Texts().empty());
  EXPECT_EQ(msgs.Texts().back(), g_Text.tc_ms(12));

  // The macro entry with an empty macro store.
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(1, 0x05000000);
  EXPECT_EQ(msgs.Texts().back(), g_Text.tc_msg(9));
  EXPECT_EQ(Shown()[1].dwFuncCode, 0x01000013u);

  // A second sniper key.
  watch.Next<CColorPanelDlg>([](CColorPanelDlg* d) { Click(d->OkButton()); });
  PickFromMenu(2, 0x080000AF);
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(3, 0x080000AF);
  EXPECT_EQ(msgs.Texts().back(), g_Text.tc_keysnipe2());
  EXPECT_NE(Shown()[3].dwFuncCode, 0x080000AFu);
  EXPECT_EQ(msgs.Errors(), std::vector<bool>(msgs.Texts().size(), true)) << "each under the error picture";

  // A dialog closed without OK stores nothing.
  const DWORD kept = Shown()[4].dwFuncCode;
  watch.Next<CFirekeyDlg>([](CFirekeyDlg* d) { Click(d->CloseButton()); });
  PickFromMenu(4, 0x080000A4);
  EXPECT_EQ(Shown()[4].dwFuncCode, kept);
}

// Twelve keys per mode (the demo's eight and four media keys), and eleven
// macros and a recoil macro in the stores, for key sets that fill the
// mouse's ten macro buffers.
constexpr DWORD kManyMacros = 0x00B000;
const char* const kTwelveKeys =
    "KM=24\nK9_1=3,26,0,8\nK10_1=3,27,0,9\nK11_1=3,22,0,A\nK12_1=3,25,0,B\n"
    "K9_2=3,26,0,8\nK10_2=3,27,0,9\nK11_2=3,22,0,A\nK12_2=3,25,0,B\n"
    "K9_3=3,26,0,8\nK10_3=3,27,0,9\nK11_3=3,22,0,A\nK12_3=3,25,0,B";

void PutManyMacros() {
  for (DWORD i = 1; i <= 11; ++i) {
    ST_MACRO m{};
    const std::u16string name = u"M" + FromUtf8(std::to_string(i));
    NewMacroRecord(name.c_str(), &m);
    m.dwId = kManyMacros + i;
    m.Events[0] = MakeMacroEvent('A', 1, 20);
    m.Events[1] = MakeMacroEvent('A', 0, 20);
    ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/" + ToUtf8(name) + ".mcf", 0), 1);
  }
  PutMacros();
}

// A macro of 170 events in the user data folder: Shift held around 84 presses
// of A; the mouse holds 167 of them.
constexpr DWORD kLongId = 0x00A1C0;
void PutLongMacro() {
  ST_MACRO m{};
  NewMacroRecord(u"Long", &m);
  m.dwId = kLongId;
  int n = 0;
  m.Events[n++] = MakeMacroEvent(0x10, 1, 20);  // Shift down
  for (int i = 0; i < 84; ++i) {
    m.Events[n++] = MakeMacroEvent('A', 1, 20);
    m.Events[n++] = MakeMacroEvent('A', 0, 20);
  }
  m.Events[n++] = MakeMacroEvent(0x10, 0, 20);  // Shift up: event 170
  ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/Long.mcf", 0), 1);
}

// A stored macro longer than a macro block of the mouse (made for a device
// that holds more, or imported) put on a key: the user is told how much of it
// the mouse plays, and the mouse gets just that, with Shift, held across the
// cut, released at its end.
TEST_F(KeyPanelTest, AMacroLongerThanTheMouseHoldsIsToldWhenPutOnAKeyAndSentCutWithItsKeysReleased) {
  Start("", PutLongMacro);
  ASSERT_NE(FindMacro(kLongId), nullptr);
  CMsgDlgWatch msgs;
  watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
    d->Tree().SelectByData(kLongId);
    Click(d->OkButton());
  });
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(6, 0x05000000);
  ASSERT_TRUE(PumpUntil([&] { return !msgs.Texts().empty(); }));
  EXPECT_EQ(msgs.Texts()[0], FromUtf8(MessageText(u"tc_ms_macro_cut", nullptr, {"170", "167"})));
  EXPECT_EQ(Shown()[6].dwMacroId, kLongId) << "the macro is put on the key all the same";

  Apply();
  const int position = g_defMsKEY[0][6].dwMatrixInx - 1;
  ASSERT_TRUE(PumpUntil([&] { return (MatrixCode(panel->ShownMode(), position) & 0xFF) == 0x70; }, 10000));
  const int buffer = int(MatrixCode(panel->ShownMode(), position) >> 8 & 0xFF);
  char hex[2048] = {};
  sim.SimDeviceQuery("mouse", ("macro " + std::to_string(buffer)).c_str(), hex, sizeof hex);
  const testhex::Bytes block = testhex::FromHex(hex);
  ASSERT_GE(block.size(), 2 + 168 * 3u) << hex;
  // 167 events kept and Shift's release: 168 entries, the last one releasing
  // Shift (the release bit set) after the shortest time.
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 168);
  const size_t last = 2 + 167 * 3;
  const size_t first = 2;
  EXPECT_EQ(block[last + 2], block[first + 2]) << "the last entry is Shift, as the first";
  EXPECT_EQ(block[last] & 0x80, 0x80) << "and releases it";
  EXPECT_EQ(block[first] & 0x80, 0x00) << "the first presses it";
}

constexpr DWORD kRenamedId = 0x00A2D0;
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}
// A macro saved as "Original" whose file the user renamed to Renamed.mcf.
void PutRenamedMacro() {
  ST_MACRO m{};
  NewMacroRecord(u"Original", &m);
  m.dwId = kRenamedId;
  m.Events[0] = MakeMacroEvent('B', 1, 20);
  m.Events[1] = MakeMacroEvent('B', 0, 20);
  ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/Renamed.mcf", 0), 1);
}

// A macro file renamed on disk keeps its old name inside: every door names
// the macro by its file's name, which the macro editor's tree and the user's
// file manager show: the picker's leaf, the key's caption after the pick, the
// profile export's record, and again after a reload of the stores. The file
// itself is not written.
TEST_F(KeyPanelTest, AMacroFileRenamedOnDiskIsNamedAfterItsFileAtEveryDoor) {
  Start("", PutRenamedMacro);
  const std::string file = GetMacroFolder() + "/Renamed.mcf";
  const std::string bytes = ReadFileBytes(file);
  ASSERT_NE(FindMacro(kRenamedId), nullptr);
  EXPECT_EQ(MacroName(FindMacro(kRenamedId)), u"Renamed");

  std::u16string offered;
  watch.Next<CPickMacroDlg>([&](CPickMacroDlg* d) {
    d->Tree().SelectByData(kRenamedId);
    offered = d->Tree().ShownItemText(d->Tree().GetSelectedItem());
    Click(d->OkButton());
  });
  PickFromMenu(6, 0x05000000);
  EXPECT_EQ(offered, u"Renamed");
  ASSERT_EQ(Shown()[6].dwMacroId, kRenamedId);
  EXPECT_EQ(panel->KeyButton(6).GetText(), g_Text.tc_mac_def() + u" - " + offered);

  InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    std::vector<std::u16string> names;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) names.push_back(tree.GetItemText(h));
    EXPECT_NE(std::find(names.begin(), names.end(), u"Renamed"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), u"Original"), names.end());
  });

  auto image = std::make_unique<ST_BKM>();
  BuildBkmImage(*GetCurProfile(), image.get());
  const std::vector<BKM_RECORD> records = DecodeBkmSlots(*image);
  const auto exported =
      std::find_if(records.begin(), records.end(), [](const BKM_RECORD& r) { return r.rec.dwId == kRenamedId; });
  ASSERT_NE(exported, records.end());
  EXPECT_EQ(MacroName(&exported->rec), u"Renamed");

  // A reload names it the same way; the file was never written.
  {
    CProfileLock lock;
    FreeMacroList();
    FreeBulletList();
    InitMacroList();
    InitBulletList();
  }
  LoadOrgMacros();
  EXPECT_EQ(GetKeyFunctionText(Shown()[6]), g_Text.tc_mac_def() + u" - Renamed");
  EXPECT_EQ(ReadFileBytes(file), bytes);
}

// The macro file renamed again while the program runs: the next picker
// offers it by its new name and the key's caption after the pick names it
// so, as does the caption of a key that held it before the rename once the
// panel shows it again.
TEST_F(KeyPanelTest, AMacroFileRenamedWhileTheProgramRunsIsOfferedAndCaptionedByItsNewName) {
  Start("", PutRenamedMacro);
  auto pick = [&](int key) {
    std::u16string offered;
    watch.Next<CPickMacroDlg>([&](CPickMacroDlg* d) {
      d->Tree().SelectByData(kRenamedId);
      offered = d->Tree().ShownItemText(d->Tree().GetSelectedItem());
      Click(d->OkButton());
    });
    PickFromMenu(key, 0x05000000);
    return offered;
  };
  EXPECT_EQ(pick(6), u"Renamed");
  std::filesystem::rename(GetMacroFolder() + "/Renamed.mcf", GetMacroFolder() + "/Later.mcf");
  EXPECT_EQ(pick(5), u"Later");
  ASSERT_EQ(Shown()[5].dwMacroId, kRenamedId);
  EXPECT_EQ(panel->KeyButton(5).GetText(), g_Text.tc_mac_def() + u" - Later");
  panel->LoadFromProfile(nullptr);
  EXPECT_EQ(panel->KeyButton(6).GetText(), g_Text.tc_mac_def() + u" - Later");
}

class MacroBufferTest : public KeyPanelTest {
 protected:
  void StartTwelve(const std::string& extra = "") {
    sensorLines = kTwelveKeys;
    Start(extra, PutManyMacros);
    ASSERT_EQ(GetMsKeyCount(), 12);
    ShowMode(1);  // the game mode: recoil macros are offered
  }
  // Keys first .. first+n-1 of the shown table play macros 1 .. n, as a
  // stored profile may hold them.
  void StoreMacros(int first, int n) {
    CProfileLock lock;
    for (int i = 0; i < n; ++i) {
      KeyInfo r = PackMacroMsKey(kManyMacros + 1 + DWORD(i));
      r.dwMatrixInx = g_defMsKEY[0][first + i].dwMatrixInx;
      Shown()[first + i] = r;
    }
  }
  void StoreBullet(int k) {
    CProfileLock lock;
    KeyInfo r = PackGunMsKey(ST_GUN{0, 0, 1, 1, 0, kBulletId}, true);
    r.dwMatrixInx = g_defMsKEY[0][k].dwMatrixInx;
    Shown()[k] = r;
  }
  DWORD Sent(int k) { return MatrixCode(1, g_defMsKEY[0][k].dwMatrixInx - 1); }

  // Ten macros on keys 2 .. 11 and the recoil macro on key 1 of the game
  // mode's key set, stored, then Apply: `sent` is what the mouse's matrix
  // holds for keys 2 .. 11 and then key 1; `told` whether a box names key 2.
  void Check(const std::vector<DWORD>& sent, bool told) {
    StoreMacros(2, 10);
    StoreBullet(1);
    Apply();
    ASSERT_TRUE(PumpUntil([&] { return Sent(1) == sent.back(); }, 10000)) << std::hex << Sent(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Sent(2 + i), sent[size_t(i)]) << "key " << 2 + i;
    const std::vector<std::string> texts = boxes.Texts();
    if (!told) {
      EXPECT_TRUE(texts.empty()) << texts.front();
      return;
    }
    ASSERT_EQ(texts.size(), 1u);
    const std::u16string text = FromUtf8(texts[0]);
    EXPECT_NE(text.find(u"10"), std::u16string::npos) << texts[0];
    // Named as the exports name it: mode, key set, key.
    EXPECT_NE(text.find(MouseModeButtonText(1) + u", key set 1, key 2"), std::u16string::npos) << texts[0];
  }
};

// On the demo's firmware (variant type 3) macros and recoil macros share the
// mouse's ten buffers: with ten macros on a key set, neither a recoil macro
// nor an eleventh macro is taken, and the message names the limit and the key
// under the error picture.
TEST_F(MacroBufferTest, AnAssignmentPastTheMousesBuffersIsRefusedNamingTheLimitAndTheKey) {
  StartTwelve();
  StoreMacros(2, 10);
  CMsgDlgWatch msgs;
  const KeyInfo before = Shown()[1];

  watch.Next<ChijiDlg>([](ChijiDlg* d) {
    Click(d->m_btnPage[1]);
    d->m_treeBullet.SelectByData(kBulletId);
    Click(d->m_btnOK);
  });
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(1, MS_MENU_GUN);
  ASSERT_TRUE(PumpUntil([&] { return !msgs.Texts().empty(); }));
  const std::u16string told = msgs.Texts().back();
  EXPECT_EQ(told, FromUtf8(MessageText(u"tc_ms_macro_limit_shared", nullptr, {"10"})) + u" Not changed: " +
                      MouseModeButtonText(1) + u", key set 1, key 2.");
  EXPECT_TRUE(msgs.Errors().back()) << "under the error picture";
  EXPECT_EQ(Shown()[1].dwFuncCode, before.dwFuncCode) << "nothing stored";

  watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
    d->Tree().SelectByData(kManyMacros + 11);
    Click(d->OkButton());
  });
  msgs.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  PickFromMenu(1, 0x05000000);
  ASSERT_TRUE(PumpUntil([&] { return msgs.Texts().size() == 2; }));
  EXPECT_EQ(msgs.Texts().back(), told);
  EXPECT_EQ(Shown()[1].dwFuncCode, before.dwFuncCode);

  // A macro the key set already plays takes no buffer more.
  watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
    d->Tree().SelectByData(kManyMacros + 3);
    Click(d->OkButton());
  });
  PickFromMenu(1, 0x05000000);
  EXPECT_EQ(Shown()[1].dwMacroId, kManyMacros + 3);
  EXPECT_EQ(msgs.Texts().size(), 2u);
}

// A macro longer than the mouse holds, picked for a key when the key set's
// macros fill the buffers: it is refused, and the user is told only that,
// not how much of it the mouse would play on the key it does not get.
TEST_F(MacroBufferTest, ALongMacroRefusedPastTheBuffersIsToldOnlyTheRefusal) {
  sensorLines = kTwelveKeys;
  Start("", [] {
    PutManyMacros();
    PutLongMacro();
  });
  ShowMode(1);
  StoreMacros(2, 10);
  const KeyInfo before = Shown()[1];
  CMsgDlgWatch msgs;
  msgs.Otherwise([](CMsgDlg* d) { Click(d->OkButton()); });
  watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
    d->Tree().SelectByData(kLongId);
    Click(d->OkButton());
  });
  PickFromMenu(1, MS_MENU_MACRO);
  const std::u16string refusal = FromUtf8(MessageText(u"tc_ms_macro_limit_shared", nullptr, {"10"})) +
                                 u" Not changed: " + MouseModeButtonText(1) + u", key set 1, key 2.";
  ASSERT_TRUE(PumpUntil([&] { return !msgs.Texts().empty() && msgs.Texts().back() == refusal; }));
  EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{refusal});
  EXPECT_EQ(Shown()[1].dwFuncCode, before.dwFuncCode) << "nothing stored";
}

// A stored key set that plays more than the buffers hold, applied: the keys
// without a buffer are sent without function (0x150) and the user is told
// which they are. Macro keys carry count 1 and repeat 1 (0x0101....), the
// buffer number in byte 1 and 0x70; a recoil key 0x60 with its running
// number and the buffer with bit 15 (type 2 numbers recoil buffers apart).
TEST_F(MacroBufferTest, AStoredKeySetPastTheSharedBuffersIsToldAtApplyWhichKeysWereLeftOut) {
  StartTwelve();  // variant type 3: ten buffers shared
  Check({0x01010170, 0x01010270, 0x01010370, 0x01010470, 0x01010570, 0x01010670, 0x01010770, 0x01010870,
         0x01010970, 0x01010A70, 0x150},
        true);
}

TEST_F(MacroBufferTest, OnVariantTypeTwoTheRecoilMacroHasABufferOfItsOwn) {
  StartTwelve("MsFw=274");  // 0x112
  Check({0x01010170, 0x01010270, 0x01010370, 0x01010470, 0x01010570, 0x01010670, 0x01010770, 0x01010870,
         0x01010970, 0x01010A70, 0x01018161},
        false);
}

// A stored key set whose last key names a macro whose file did not load (its
// button shows "Macro - missing"), applied: the key is sent without function
// (0x150) and one message names it; no box per key stops the apply.
TEST_F(MacroBufferTest, AKeyWithAMissingMacroIsSentWithoutFunctionAndNamedInOneMessage) {
  StartTwelve();
  StoreMacros(2, 9);
  {
    CProfileLock lock;
    KeyInfo r = PackMacroMsKey(0x00DEAD);  // in no store
    r.dwMatrixInx = g_defMsKEY[0][11].dwMatrixInx;
    Shown()[11] = r;
  }
  Apply();
  ASSERT_TRUE(PumpUntil([&] { return Sent(11) == 0x150 && !boxes.Texts().empty(); }, 10000)) << std::hex << Sent(11);
  for (int k = 2; k <= 10; ++k) EXPECT_EQ(Sent(k), 0x01010070u | DWORD(k - 1) << 8) << "key " << k;
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{ToUtf8(MissingMacrosMessage(
                               FromUtf8(MessageText(u"tc_export_ms_key_set", nullptr,
                                                    {ToUtf8(MouseModeButtonText(1)), "1", "12"}))))});
}

TEST_F(KeyPanelTest, SwitchingTheKeySetShowsAndStoresTheOtherSet) {
  // Firmware 0x112 keeps the chosen key set in the profile; three switch keys.
  Start("MsFw=274", [] {
    gVar.Ms.KeySwVk[0] = 0x70, gVar.Ms.KeySwVk[1] = 0x71, gVar.Ms.KeySwVk[2] = 0x72;
  });
  PROFILE* p = GetCurProfile();
  p->Ms.Mode[1].Keys[1][3].dwFuncCode = 0x04000026;  // set 1 differs: volume up on key 3
  ShowMode(1);
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(panel->KeySetButton(j).isVisible()) << j;
  EXPECT_TRUE(panel->KeySetButton(0).GetChecked());
  EXPECT_EQ(panel->KeyButton(3).GetText(), u"Ctrl + C");

  Click(panel->KeySetButton(1));
  Pump();
  EXPECT_EQ(p->Ms.Mode[1].nKeySet, 1u);
  EXPECT_EQ(panel->ShownSet(), 1);
  EXPECT_TRUE(panel->KeySetButton(1).GetChecked());
  EXPECT_FALSE(panel->KeySetButton(0).GetChecked());
  EXPECT_EQ(panel->KeyButton(3).GetText(), GetKeyFunctionText(p->Ms.Mode[1].Keys[1][3]));

  // A pick goes into the set shown; the other set keeps its key.
  PickFromMenu(4, 0x04000022);
  EXPECT_EQ(p->Ms.Mode[1].Keys[1][4].dwFuncCode, 0x04000022u);
  EXPECT_NE(p->Ms.Mode[1].Keys[0][4].dwFuncCode, 0x04000022u);
  Apply();
  ExpectOnMouse(3);
  ExpectOnMouse(4);

  // Back to set 0.
  Click(panel->KeySetButton(0));
  Pump();
  EXPECT_EQ(p->Ms.Mode[1].nKeySet, 0u);
  EXPECT_EQ(panel->KeyButton(3).GetText(), u"Ctrl + C");
}


// The file dialogs of an export and an import, answered with one file.
class FileUi : public IExchangeUi {
 public:
  explicit FileUi(std::string path) : m_path(std::move(path)) {}
  std::string ChooseSaveFile(const std::u16string&, const char*) override { return m_path; }
  std::string ChooseOpenFile(const char*) override { return m_path; }
  void MsgBox(const std::u16string& text) override { told.push_back(text); }
  bool AskYesNo(const std::u16string& text) override {
    told.push_back(text);
    return true;
  }
  std::vector<std::u16string> told;

 private:
  std::string m_path;
};

// Profiles that hold functions on keys the demo mouse (eight keys) does not
// have, as one made for a mouse with more keys does, brought in through the
// program's doors: saved to pro.dct and loaded again, or exported to a .bkm
// file and imported from it.
class HiddenKeysTest : public KeyPanelTest {
 protected:
  enum class Door { Reload, Import };
  struct Pass {
    Door door;
    int mode;
  };
  static constexpr Pass kPasses[] = {{Door::Reload, 0}, {Door::Reload, 1}, {Door::Import, 0}, {Door::Import, 1}};
  static std::string Name(const Pass& p) {
    return std::string(p.door == Door::Reload ? "reloaded" : "imported") + ", mode " + std::to_string(p.mode);
  }

  // `edit` changes the current key table of every mode (with the mode) of
  // the current profile; the profile then comes back through `pass.door`
  // and the panel shows mode `pass.mode` of it. The simulated mouse forgets
  // what it was sent.
  void ThroughDoor(const Pass& pass, const std::function<void(KeyInfo*, int)>& edit) {
    ASSERT_EQ(GetMsKeyCount(), 8);
    {
      CProfileLock lock;
      PROFILE* p = GetCurProfile();
      for (int m = 0; m < MS_MODE_COUNT; ++m) edit(GetMouseKeyTable(p, m, -1), m);
      p->Ms.nMode = static_cast<DWORD>(pass.mode);
    }
    if (pass.door == Door::Reload) {
      const DWORD id = GetCurProfile()->dwId;
      ASSERT_EQ(g_ProList.SaveProfiles(), 1);
      LoadProfileList();
      dlg->SelectProfileById(id);
    } else {
      // The profile menu's export and import, the file named in place of the
      // file dialogs.
      FileUi ui(data.file("Hidden" + std::to_string(++m_files) + ".bkm"));
      ASSERT_EQ(ExportProfileBkm(ui), 1);
      const DWORD id = ImportProfileBkm(ui);
      ASSERT_NE(id, 0u) << "the import made no profile";
      dlg->SelectProfileById(id);
      EXPECT_TRUE(ui.told.empty()) << ToUtf8(ui.told.front());
    }
    Pump();
    ShowMode(pass.mode);
    sim.SimDeviceCommand("mouse", "clear");
  }

  testhex::Bytes Gun() {
    char buffer[1024] = {};
    sim.SimDeviceQuery("mouse", "gun", buffer, sizeof buffer);
    return testhex::FromHex(buffer);
  }
  std::string Query(const char* what) {
    char buffer[1024] = {};
    sim.SimDeviceQuery("mouse", what, buffer, sizeof buffer);
    return buffer;
  }

 private:
  int m_files = 0;
};

// A sniper key stored on key 11 (colour 01 02 03) is not the mouse's: the
// picker puts the sniper key on key 2 without telling it is taken, and Apply
// sends key 2 as the sniper key (0x950) and its colour, the colour panel's
// red (FF 00 00), in bytes 33 to 35 of the gun data, with the mode's gun
// value in byte 36; no gun key of the mouse's own gives a colour.
TEST_F(HiddenKeysTest, ASniperOnAKeyTheMouseDoesNotHaveIsNeitherTakenNorSent) {
  Start();
  for (const Pass& pass : kPasses) {
    SCOPED_TRACE(Name(pass));
    ThroughDoor(pass, [](KeyInfo* t, int m) {
      t[1] = g_defMsKEY[m][1];
      t[10] = PackKeySnipeMsKey(0x030201);
      t[10].dwMatrixInx = 11;
    });
    ASSERT_EQ(Shown()[10].dwParameter, 0x030201u) << "the door keeps the stored record";
    CMsgDlgWatch msgs;
    msgs.Otherwise([](CMsgDlg* d) { Click(d->OkButton()); });
    watch.Next<CColorPanelDlg>([](CColorPanelDlg* d) { Click(d->OkButton()); });
    PickFromMenu(1, MS_MENU_KEY_SNIPE);
    EXPECT_TRUE(msgs.Texts().empty()) << ToUtf8(msgs.Texts().front());
    ASSERT_EQ(Shown()[1].dwFuncCode, MakeFuncCode(FUN_TYPE_SPECIAL, FUN_KEY_SNIPE));
    ASSERT_EQ(Shown()[1].dwParameter, 0x0000FFu);

    Apply();
    ASSERT_TRUE(PumpUntil([&] { return !Gun().empty(); }, 10000)) << "no gun data sent";
    testhex::Bytes expected(63, 0);
    expected[33] = 0xFF;
    expected[36] = static_cast<BYTE>(GetCurProfile()->Ms.Mode[pass.mode].dwGun);
    EXPECT_EQ(Gun(), expected);
    EXPECT_EQ(MatrixCode(pass.mode, g_defMsKEY[0][1].dwMatrixInx - 1), 0x950u);
    EXPECT_EQ(MatrixCode(pass.mode, 10), 0x150u);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  }
}

// Ten macros stored on keys 9 to 18 take none of the mouse's ten buffers, as
// those keys are not the mouse's: a macro picked for key 2 is stored without
// a refusal, and Apply gives it buffer 1 and sends no other macro.
TEST_F(HiddenKeysTest, MacrosOnKeysTheMouseDoesNotHaveLeaveItsBuffersToItsOwnKeys) {
  Start("", PutManyMacros);
  for (const Pass& pass : kPasses) {
    SCOPED_TRACE(Name(pass));
    ThroughDoor(pass, [](KeyInfo* t, int m) {
      t[1] = g_defMsKEY[m][1];
      for (int i = 0; i < 10; ++i) {
        t[8 + i] = PackMacroMsKey(kManyMacros + 1 + DWORD(i));
        t[8 + i].dwMatrixInx = 9 + i;
      }
    });
    ASSERT_EQ(FuncType(Shown()[17]), FUN_TYPE_MACRO) << "the door keeps the stored records";
    CMsgDlgWatch msgs;
    msgs.Otherwise([](CMsgDlg* d) { Click(d->OkButton()); });
    watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
      d->Tree().SelectByData(kManyMacros + 11);
      Click(d->OkButton());
    });
    PickFromMenu(1, MS_MENU_MACRO);
    EXPECT_TRUE(msgs.Texts().empty()) << ToUtf8(msgs.Texts().front());
    ASSERT_EQ(Shown()[1].dwMacroId, kManyMacros + 11) << "the macro was refused";

    Apply();
    const int position = g_defMsKEY[0][1].dwMatrixInx - 1;
    ASSERT_TRUE(PumpUntil([&] { return MatrixCode(pass.mode, position) == 0x01010170; }, 10000))
        << std::hex << MatrixCode(pass.mode, position);
    EXPECT_EQ(Query("macros"), "1");
    for (int i = 8; i < 20; ++i) EXPECT_EQ(MatrixCode(pass.mode, i), 0x150u) << "position " << i;
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
  }
}

}  // namespace
}  // namespace keytest
