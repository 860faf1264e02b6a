// The macro folders as the user's file manager leaves them while the main
// window runs, through the program's own windows: each file operation is a
// real one on the data folder, made from outside the program, and the
// windows are waited for until they show it.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "core/keys/mousegun.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/store_fixture.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/macrotreeview.h"
#include "ui/macros/pickmacrodlg.h"

namespace keytest {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x00B3E1;
constexpr int kKey = 6;

// M11.mcf, as the program wrote it: A struck.
void PutM11() {
  const ST_MACRO m = MakeMacro(u"M11", kId, {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20)});
  ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/M11.mcf", 0), 1);
}

std::vector<std::string> MacroFiles() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(GetMacroFolder())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::u16string> TopNames(CTreeCtrlEx& tree) {
  std::vector<std::u16string> names;
  for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) names.push_back(tree.GetItemText(h));
  return names;
}

HTREEITEM TopItem(CTreeCtrlEx& tree, const std::u16string& name) {
  for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
    if (tree.GetItemText(h) == name) return h;
  return nullptr;
}

std::u16string ExportedName(DWORD id) {
  auto image = std::make_unique<ST_BKM>();
  BuildBkmImage(*GetCurProfile(), image.get());
  for (const BKM_RECORD& r : DecodeBkmSlots(*image))
    if (r.rec.dwId == id) return MacroName(&r.rec);
  return u"(not exported)";
}

class MacroFollowTest : public KeyPanelTest {
 protected:
  std::u16string Caption() { return panel->KeyButton(kKey).GetText(); }
  std::u16string CaptionOf(const std::u16string& name) { return g_Text.tc_mac_def() + u" - " + name; }

  // The macro on the key through its menu and the picker.
  void PutOnKey() {
    watch.Next<CPickMacroDlg>([](CPickMacroDlg* d) {
      d->Tree().SelectByData(kId);
      Click(d->OkButton());
    });
    PickFromMenu(kKey, 0x05000000);
    ASSERT_EQ(Shown()[kKey].dwMacroId, kId);
  }

  // The program ends and starts again on the same data folder.
  void Restart() {
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    dlg.reset();
    panel = nullptr;
    DestroyMenuEx();
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    Start();
  }
};

// A rename on disk while the program runs shows at once on the key's
// caption, in the export and in the pickers, without any picker or editor
// opened since; then, with the macro editor open, a second rename shows in
// its tree, and a recording made there goes to the file as it is now named:
// no file comes back under a name the user moved away from, and after a
// start the key plays the new recording, named after its file.
TEST_F(MacroFollowTest, ARenameOnDiskShowsAtEveryDoorAndARecordingGoesToTheRenamedFile) {
  Start("", PutM11);
  ASSERT_NO_FATAL_FAILURE(PutOnKey());
  ASSERT_EQ(Caption(), CaptionOf(u"M11"));

  fs::rename(GetMacroFolder() + "/M11.mcf", GetMacroFolder() + "/Able.mcf");
  EXPECT_TRUE(PumpUntil([&] { return Caption() == CaptionOf(u"Able"); }, 0, "the caption names the file"))
      << ToUtf8(Caption());
  EXPECT_EQ(ExportedName(kId), u"Able");
  EXPECT_EQ(MacroName(FindMacro(kId)), u"Able");

  InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    ASSERT_NE(TopItem(tree, u"Able"), nullptr);
    ed->SelectTreeItem(TopItem(tree, u"Able"));
    fs::rename(GetMacroFolder() + "/Able.mcf", GetMacroFolder() + "/Baker.mcf");
    ASSERT_TRUE(PumpUntil([&] { return TopNames(tree) == std::vector<std::u16string>{u"Baker"}; }, 0,
                          "the editor's tree names the file"));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"Baker") << "the macro stays selected";
    EXPECT_EQ(Caption(), CaptionOf(u"Baker"));
    Click(ed->RecordButton());
    ASSERT_TRUE(ed->IsRecording());
    ed->RecordKey('C', false);
    ed->RecordKey('C', true);
    Click(ed->RecordButton());
    ASSERT_FALSE(ed->IsRecording());
  });
  EXPECT_EQ(MacroFiles(), std::vector<std::string>{"Baker.mcf"});

  ASSERT_NO_FATAL_FAILURE(Restart());
  ASSERT_EQ(Shown()[kKey].dwMacroId, kId);
  EXPECT_EQ(Caption(), CaptionOf(u"Baker"));
  const ST_MACRO* played = FindMacro(kId);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Events[0].wCode, 'C');
  EXPECT_EQ(MacroFiles(), std::vector<std::string>{"Baker.mcf"});
}

// The macro picker open while the user's file manager works on the macro
// folders: a folder renamed shows under its new name, still open, the macro
// chosen in it still chosen; a new folder shows, and the macro's file moved
// into it shows there, still chosen, the emptied folder removed goes. The
// pick then names the macro.
TEST_F(MacroFollowTest, TheOpenPickerFollowsFoldersRenamedMadeAndRemovedAndFilesMovedBetweenThem) {
  Start("", [] {
    const ST_MACRO m = MakeMacro(u"M11", kId, {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20)});
    fs::create_directories(GetMacroFolder() + "/Games");
    ASSERT_EQ(save_macro_to_file_mcb(&m, GetMacroFolder() + "/Games/M11.mcf", 0), 1);
  });
  const std::string mac = GetMacroFolder() + "/";
  watch.Next<CPickMacroDlg>([&](CPickMacroDlg* d) {
    CTreeCtrlEx& tree = d->Tree();
    ASSERT_NE(tree.SelectByData(kId), nullptr);
    const auto chosen = [&] {
      const HTREEITEM sel = tree.GetSelectedItem();
      return sel ? LeafRecordId(tree.GetItemInfo(sel)) : 0;
    };
    const auto under = [&](const std::u16string& folder) {
      std::vector<std::u16string> names;
      const HTREEITEM f = TopItem(tree, folder);
      for (HTREEITEM h = f ? tree.GetChildItem(f) : nullptr; h; h = tree.GetNextSiblingItem(h))
        names.push_back(tree.GetItemText(h));
      return names;
    };
    fs::rename(mac + "Games", mac + "Play");
    EXPECT_TRUE(PumpUntil([&] { return TopNames(tree) == std::vector<std::u16string>{u"Play"}; }, 0,
                          "the picker names the renamed folder"));
    EXPECT_EQ(under(u"Play"), std::vector<std::u16string>{u"M11"});
    ASSERT_NE(TopItem(tree, u"Play"), nullptr);
    EXPECT_TRUE(tree.GetItemInfo(TopItem(tree, u"Play"))->bExpanded) << "the folder stays open";
    EXPECT_EQ(chosen(), kId);

    fs::create_directory(mac + "Fresh");
    EXPECT_TRUE(PumpUntil([&] { return TopNames(tree) == std::vector<std::u16string>{u"Fresh", u"Play"}; }, 0,
                          "the picker shows the new folder"));
    fs::rename(mac + "Play/M11.mcf", mac + "Fresh/M11.mcf");
    EXPECT_TRUE(PumpUntil([&] { return under(u"Fresh") == std::vector<std::u16string>{u"M11"}; }, 0,
                          "the picker shows the file in the folder it was moved to"));
    EXPECT_EQ(under(u"Play"), std::vector<std::u16string>{});
    EXPECT_EQ(chosen(), kId);
    fs::remove(mac + "Play");
    EXPECT_TRUE(PumpUntil([&] { return TopNames(tree) == std::vector<std::u16string>{u"Fresh"}; }, 0,
                          "the removed folder goes"));
    EXPECT_EQ(chosen(), kId);
    Click(d->OkButton());
  });
  PickFromMenu(kKey, 0x05000000);
  EXPECT_EQ(Shown()[kKey].dwMacroId, kId);
  EXPECT_EQ(Caption(), CaptionOf(u"M11"));
}

// A copy made with the file manager while the program runs, sorting before
// its original, shows in the editor's tree as a macro of its own; the key
// keeps its macro and name, and after a start it still plays the original.
TEST_F(MacroFollowTest, ACopyMadeWhileTheProgramRunsNeverTakesTheKeysMacro) {
  Start("", PutM11);
  ASSERT_NO_FATAL_FAILURE(PutOnKey());
  fs::copy_file(GetMacroFolder() + "/M11.mcf", GetMacroFolder() + "/A copy of M11.mcf");
  ASSERT_TRUE(PumpUntil([&] { return GetMacroCount() == 2; }, 0, "the copy joins the store"));
  EXPECT_EQ(Caption(), CaptionOf(u"M11"));
  EXPECT_EQ(ExportedName(kId), u"M11");
  InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
    CTreeCtrlEx& tree = ed->MacroTree();
    const HTREEITEM copy = TopItem(tree, u"A copy of M11");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(LeafRecordId(tree.GetItemInfo(copy)), kId);
    EXPECT_EQ(LeafRecordId(tree.GetItemInfo(TopItem(tree, u"M11"))), kId);
  });
  ASSERT_NO_FATAL_FAILURE(Restart());
  ASSERT_EQ(Shown()[kKey].dwMacroId, kId);
  EXPECT_EQ(Caption(), CaptionOf(u"M11"));
  ASSERT_NE(FindMacro(kId), nullptr);
  EXPECT_EQ(FindMacro(kId)->Events[0].wCode, 'A');
}

// A recoil macro copied into the recoil folder while the gun dialog is open
// on its recoil-macro page: the dialog's list offers it at once, next to
// its original, which keeps the selection.
TEST_F(MacroFollowTest, TheGunDialogsRecoilListOffersAFileCopiedInWhileItIsOpen) {
  Start("", [] {
    ST_MACRO b{};
    NewBulletRecord(u"Spray", &b, 2, 20, 30, 240, 0x0300, 0);
    b.dwId = 0x0202;
    ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/Spray.mcb", 0), 1);
  });
  ChijiDlg d(panel);
  d.m_KeyInfo = PackGunMsKey(ST_GUN{2, 1, 40, 30, 0x0202, 0x777777}, true);
  std::vector<std::u16string> offered;
  QTimer shows;
  OnNextModal<ChijiDlg>([&](ChijiDlg*) {
    d.m_treeBullet.SelectByData(0x0202);
    fs::copy_file(GetBulletDir() + "/Spray.mcb", GetBulletDir() + "/Spray again.mcb");
    EXPECT_TRUE(PumpUntil([&] { return d.m_treeBullet.GetCount() == 2; }, 0, "the list offers the copy"));
    offered = TopNames(d.m_treeBullet);
    const HTREEITEM sel = d.m_treeBullet.GetSelectedItem();
    EXPECT_EQ(sel ? LeafRecordId(d.m_treeBullet.GetItemInfo(sel)) : 0, 0x0202u);
    Click(d.CloseButton());
  }, shows);
  d.DoModal();
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"Spray again", u"Spray"}));  // in the folder's order
}

}  // namespace
}  // namespace keytest
