// Every door that writes a macro file gives the macro its home as it writes:
// the folders' take-in that follows (as the folder watch runs it) meets each
// file as its macro's own, never as a copy to renumber, and a start of the
// program finds the macro the keys name in the file that carries it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/keys/keynames.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowatch.h"
#include "core/store/memtree.h"
#include "exchange_fixture.h"
#include "platform/folders.h"
#include "support/fusemount.h"
#include "support/macrofiles.h"

namespace {

namespace fs = std::filesystem;

// A key of a profile: a mouse key (mode, key set, key) or, with mode -1, a
// keyboard key slot.
struct KeyAt {
  int mode, set, key;
};

class MacroDoorsTest : public ExchangeTest {
 protected:
  std::string Mac(const std::string& rel) const { return GetMacroFolder() + "/" + rel; }
  std::string BMac(const std::string& rel) const { return GetBulletDir() + "/" + rel; }

  static DWORD PutFile(const std::string& path, const char16_t* name, bool bullet = false) {
    return testsupport::PutEditorMacroFile(path, name, bullet);
  }

  // A start of the program: stores and homes empty, what the folders hold
  // loaded, the profiles read from pro.dct.
  void StartAgain() {
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    Restart();
    g_ProList.SetCur(g_ProList.FindById(g_ProList.ReadCurId()));
    ASSERT_NE(g_ProList.GetCur(), nullptr);
  }

  static KeyInfo KeyOf(const PROFILE& p, const KeyAt& at) {
    return at.mode < 0 ? p.Kb.Keys[at.key] : p.Ms.Mode[at.mode].Keys[at.set][at.key];
  }
  static std::string Named(const KeyAt& at) {
    return at.mode < 0 ? "keyboard key " + std::to_string(at.key)
                       : "mouse " + std::to_string(at.mode) + "/" + std::to_string(at.set) + "/" +
                             std::to_string(at.key);
  }

  // Each key's caption names the macro of `name`, which the store holds
  // under the identifier that one file of the folders carries: the key's.
  void ExpectKeysName(const PROFILE& p, const std::vector<std::pair<KeyAt, std::u16string>>& keys,
                      const std::string& when) {
    for (const auto& [at, name] : keys) {
      const KeyInfo k = KeyOf(p, at);
      const std::u16string caption = GetKeyFunctionText(k);
      EXPECT_EQ(caption.substr(caption.size() >= name.size() + 3 ? caption.size() - name.size() - 3 : 0),
                u" - " + name)
          << Named(at) << " " << when << ": " << ToUtf8(caption);
      EXPECT_EQ(FilesCarrying(FuncType(k) == FUN_TYPE_BULLET, k.dwMacroId), 1)
          << Named(at) << " " << when << ": no single file carries 0x" << std::hex << k.dwMacroId;
    }
    EXPECT_EQ(KeysNamingMissingRecords(p), std::vector<std::string>{}) << when;
  }

  static int FilesCarrying(bool bullet, DWORD id) { return testsupport::FilesCarryingMacro(bullet, id); }
};

// What a door leaves: the keys of the current profile that name its macros,
// each with the name it shows.
using DoorKeys = std::vector<std::pair<KeyAt, std::u16string>>;
struct Door {
  const char* what;
  std::function<DoorKeys(MacroDoorsTest&)> open;
};

class MacroDoorTableTest : public MacroDoorsTest {
 public:
  // Runs right before an import below, on the installation it imports into.
  std::function<void()> m_beforeImport;

  // A profile exported here, imported on another installation.
  DoorKeys ImportBkm() {
    PROFILE* p = NewCurrent(u"Friend");
    const DWORD alpha = PutFile(Mac("Alpha.mcf"), u"Alpha");
    const DWORD bravo = PutFile(Mac("Bravo.mcf"), u"Bravo");
    const DWORD recoil = PutFile(BMac("Kick.mcb"), u"Kick", true);
    LoadOrgMacros();
    SetMsKey(p, 0, 0, 1, FUN_TYPE_MACRO, alpha);
    SetMsKey(p, 0, 0, 2, FUN_TYPE_BULLET, recoil);
    SetKbMacro(p, 3, bravo);
    EXPECT_EQ(ExportProfileBkmTo(*p, m_dir.file("Friend.bkm"), m_ui), 1);
    FreshInstallation();
    NewCurrent(u"Mine");
    if (m_beforeImport) m_beforeImport();
    EXPECT_NE(ImportProfileBkmFrom(m_dir.file("Friend.bkm"), m_ui), 0u);
    return {{{0, 0, 1}, u"Alpha"}, {{0, 0, 2}, u"Kick"}, {{-1, 0, 3}, u"Bravo"}};
  }

  // Key settings exported here, imported on another installation.
  DoorKeys ImportKyg() {
    PROFILE* p = NewCurrent(u"Keys");
    const DWORD alpha = PutFile(Mac("Alpha.mcf"), u"Alpha");
    const DWORD recoil = PutFile(BMac("Kick.mcb"), u"Kick", true);
    LoadOrgMacros();
    SetMsKey(p, 0, 0, 1, FUN_TYPE_MACRO, alpha);
    SetMsKey(p, 1, 0, 4, FUN_TYPE_BULLET, recoil);
    m_ui.savePath = m_dir.file("keys.kyg");
    EXPECT_EQ(ExportKeyCfg(m_ui), 1);
    FreshInstallation();
    NewCurrent(u"Mine");
    if (m_beforeImport) m_beforeImport();
    EXPECT_EQ(ImportKeyCfgFrom(m_dir.file("keys.kyg"), m_ui, &m_mouse), 1);
    return {{{0, 0, 1}, u"Alpha"}, {{1, 0, 4}, u"Kick"}};
  }

  // A macro made in an editor (new, or a copy of a file imported into the
  // tree: a record of a fresh identifier), written and given to a key.
  DoorKeys MadeInEditor(bool bullet, const char16_t* name) {
    PROFILE* p = NewCurrent(u"Mine");
    LoadOrgMacros();
    CMemTree tree;
    ST_MACRO rec;
    NewMacroRecord(name, &rec);
    rec.Events[0] = MakeMacroEvent(bullet ? 1 : 'C', 1, 30);
    rec.dwFlags |= MACRO_FLAGS_CHANGED;
    EXPECT_NE(bullet ? AddBullet(&rec) : AddMacro(&rec), nullptr);
    const HTREEITEM item = tree.InsertItemFromFile(TVI_ROOT, FALSE, FALSE, "", name, rec.dwId, 0, 5);
    EXPECT_EQ(WriteChangedMacro(bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO, &tree, item).status,
              MacroWrite::Written);
    SetMsKey(p, 0, 0, 5, bullet ? FUN_TYPE_BULLET : FUN_TYPE_MACRO, rec.dwId);
    return {{{0, 0, 5}, name}};
  }

  // A macro recorded again in the editor after its file was renamed there.
  DoorKeys RenamedAndRecorded() {
    PROFILE* p = NewCurrent(u"Mine");
    const DWORD id = PutFile(Mac("Sub/Old.mcf"), u"Old");
    LoadOrgMacros();
    CMemTree tree;
    EXPECT_EQ(rename(Mac("Sub/Old.mcf").c_str(), Mac("Sub/New.mcf").c_str()), 0);  // the editor's move
    SetMacroHome(MACRO_KIND_MACRO, id, Mac("Sub/New.mcf"));
    ST_MACRO* rec = FindMacro(id);
    U16Copy(rec->szName, u"New");
    rec->Events[2] = MakeMacroEvent('D', 1, 10);
    rec->dwFlags |= MACRO_FLAGS_CHANGED;
    const HTREEITEM folder = tree.InsertItemFromFile(TVI_ROOT, FALSE, TRUE, "", u"Sub", 0, 0, 5);
    const HTREEITEM item = tree.InsertItemFromFile(folder, FALSE, FALSE, "", u"New", id, 0, 5);
    EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, item).status, MacroWrite::Written);
    SetMsKey(p, 0, 0, 6, FUN_TYPE_MACRO, id);
    return {{{0, 0, 6}, u"New"}};
  }
};

}  // namespace

// Each door, then the folders taken in as the folder watch does once the
// system tells of the new files, then a start: the keys name the macro the
// file carries, no file was renumbered as a copy, and the stores hold one
// record for each file.
TEST_F(MacroDoorTableTest, EveryDoorThatWritesAMacroFileGivesItItsHomeAsItWrites) {
  const Door doors[] = {
      {".bkm import", [](MacroDoorsTest& t) { return static_cast<MacroDoorTableTest&>(t).ImportBkm(); }},
      {".kyg import", [](MacroDoorsTest& t) { return static_cast<MacroDoorTableTest&>(t).ImportKyg(); }},
      {"new macro", [](MacroDoorsTest& t) { return static_cast<MacroDoorTableTest&>(t).MadeInEditor(false, u"Fresh"); }},
      {"new recoil macro",
       [](MacroDoorsTest& t) { return static_cast<MacroDoorTableTest&>(t).MadeInEditor(true, u"Spray"); }},
      {"rename and recording",
       [](MacroDoorsTest& t) { return static_cast<MacroDoorTableTest&>(t).RenamedAndRecorded(); }},
  };
  // The key settings import gives the mouse's defaults its keys.
  std::vector<KeyInfo> defaults(&g_defMsKEY[0][0], &g_defMsKEY[0][0] + MS_MODE_COUNT * MS_KEY_COUNT);
  for (const Door& door : doors) {
    SCOPED_TRACE(door.what);
    std::copy(defaults.begin(), defaults.end(), &g_defMsKEY[0][0]);
    FreshInstallation();
    ForgetMacroHomes();
    m_ui = ScriptedUi{};
    const DoorKeys keys = door.open(*this);
    const int macros = GetMacroCount(), bullets = GetBulletCount();
    ExpectKeysName(*g_ProList.GetCur(), keys, "after the door");
    g_ProList.SaveProfiles();
    g_ProList.WriteCurId();

    EXPECT_FALSE(TakeInMacroFolders()) << "the take-in found something to change";
    EXPECT_EQ(GetMacroCount(), macros);
    EXPECT_EQ(GetBulletCount(), bullets);
    ExpectKeysName(*g_ProList.GetCur(), keys, "after the take-in");

    StartAgain();
    EXPECT_EQ(GetMacroCount(), macros);
    EXPECT_EQ(GetBulletCount(), bullets);
    ExpectKeysName(*g_ProList.GetCur(), keys, "after a start");
  }
}

// Profile and key-settings imports made while the macro folder is a disk's
// mount point and the disk is away (the bare mount point shows): no macro
// file goes into the bare mount point (the disk could not be mounted there
// again, or would hide it), no key names what only memory holds, and the
// user is told which macros were not imported.
TEST_F(MacroDoorTableTest, AnImportWhileTheMacroFolderIsAwayWritesNothingIntoItsMountPointAndSaysSo) {
  const struct {
    const char* what;
    DoorKeys (MacroDoorTableTest::*door)();
    std::vector<std::u16string> unsaved;  // its macros of the macro folder
  } imports[] = {{".bkm import", &MacroDoorTableTest::ImportBkm, {u"Alpha", u"Bravo"}},
                 {".kyg import", &MacroDoorTableTest::ImportKyg, {u"Alpha"}}};
  std::vector<KeyInfo> defaults(&g_defMsKEY[0][0], &g_defMsKEY[0][0] + MS_MODE_COUNT * MS_KEY_COUNT);
  for (const auto& import : imports) {
    SCOPED_TRACE(import.what);
    std::copy(defaults.begin(), defaults.end(), &g_defMsKEY[0][0]);
    std::unique_ptr<testsupport::FuseMount> disk;
    // The import's door makes a fresh installation, then imports: the disk
    // is mounted at the macro folder and goes away in between.
    m_beforeImport = [&] {
      fs::create_directories(GetMacroFolder());
      disk = std::make_unique<testsupport::FuseMount>(testsupport::FuseKind::Bindfs, GetMacroFolder());
      if (!disk->Unavailable().empty()) return;
      const DWORD kept = PutFile(Mac("Kept.mcf"), u"Kept");
      LoadOrgMacros();
      ASSERT_NE(FindMacro(kept), nullptr);
      disk.reset();
      TakeInMacroFolders();
      ASSERT_FALSE(MacroFoldersOutOfReach().empty());
      ASSERT_NE(FindMacro(kept), nullptr);
    };
    m_ui = ScriptedUi{};
    (this->*import.door)();
    m_beforeImport = nullptr;
    if (disk && !disk->Unavailable().empty()) GTEST_SKIP() << disk->Unavailable();
    EXPECT_TRUE(fs::is_empty(GetMacroFolder())) << "written into the bare mount point";
    EXPECT_TRUE(std::any_of(m_ui.messages.begin(), m_ui.messages.end(), [&](const std::u16string& m) {
      return m.find(UnsavedMacrosMessage(import.unsaved)) != std::u16string::npos;
    }))
        << (m_ui.messages.empty() ? std::string("nothing told") : ToUtf8(m_ui.messages.back()));
    EXPECT_EQ(KeysNamingMissingRecords(*g_ProList.GetCur()), std::vector<std::string>{});
    // The user takes the mount point away: the macro folder is an empty
    // place again, no longer out of reach.
    std::error_code ec;
    fs::remove_all(GetMacroFolder(), ec);
    TakeInMacroFolders();
    EXPECT_TRUE(MacroFoldersOutOfReach().empty());
  }
}

// A profile whose 7 mouse keys, 10 keyboard keys (keyboard key 2 playing
// the macro of mouse key 4) and one recoil key play macros, exported,
// deleted and imported again, with its macros still in the folders or
// removed with it: every key names its macro after the import, after the
// folders' take-in and after a start, in each language.
class FullProfileRoundTripTest : public MacroDoorsTest,
                                 public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(FullProfileRoundTripTest, EveryKeyNamesItsMacroBeforeAndAfterAStart) {
  const auto [language, macrosRemoved] = GetParam();
  UseTexts(language);
  NewCurrent(u"Other");
  PROFILE* p = NewCurrent(u"Game");
  DoorKeys keys;
  std::vector<DWORD> mouse;
  for (int i = 1; i <= 7; ++i) {
    const std::u16string name = u"Mouse" + FromUtf8(std::to_string(i));
    mouse.push_back(PutFile(Mac(ToUtf8(name) + ".mcf"), name.c_str()));
  }
  std::vector<DWORD> board;
  for (int i = 1; i <= 10; ++i) {
    const std::u16string name = u"Key" + FromUtf8(std::to_string(i % 10));
    board.push_back(i == 2 ? 0 : PutFile(Mac("Keys/" + ToUtf8(name) + ".mcf"), name.c_str()));
  }
  const DWORD recoil = PutFile(BMac("Spray.mcb"), u"Spray", true);
  g_ProList.SaveProfiles();
  g_ProList.WriteCurId();
  StartAgain();
  p = g_ProList.GetCur();
  for (int i = 0; i < 7; ++i) {
    SetMsKey(p, 0, 0, i + 1, FUN_TYPE_MACRO, mouse[size_t(i)]);
    keys.push_back({{0, 0, i + 1}, u"Mouse" + FromUtf8(std::to_string(i + 1))});
  }
  for (int i = 1; i <= 10; ++i) {
    // Keyboard keys 1 to 0; key 2 plays the macro of mouse key 4.
    SetKbMacro(p, 30 + i, i == 2 ? mouse[3] : board[size_t(i - 1)]);
    keys.push_back({{-1, 0, 30 + i}, i == 2 ? u"Mouse4" : u"Key" + FromUtf8(std::to_string(i % 10))});
  }
  SetMsKey(p, 0, 0, 9, FUN_TYPE_BULLET, recoil);
  keys.push_back({{0, 0, 9}, u"Spray"});
  ExpectKeysName(*p, keys, "before the export");
  ASSERT_EQ(ExportProfileBkmTo(*p, m_dir.file("Game.bkm"), m_ui), 1);
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});

  g_ProList.RemoveById(p->dwId);
  if (macrosRemoved) {
    fs::remove_all(GetMacroFolder());
    fs::remove_all(GetBulletDir());
    TakeInMacroFolders();
    ASSERT_EQ(GetMacroCount() + GetBulletCount(), 0);
  }
  g_ProList.SaveProfiles();
  ASSERT_NE(ImportProfileBkmFrom(m_dir.file("Game.bkm"), m_ui), 0u);
  EXPECT_EQ(m_ui.messages, std::vector<std::u16string>{});
  ExpectKeysName(*g_ProList.GetCur(), keys, "after the import");
  TakeInMacroFolders();
  ExpectKeysName(*g_ProList.GetCur(), keys, "after the take-in");
  StartAgain();
  ASSERT_EQ(U16Str(g_ProList.GetCur()->szName), u"Game");
  ExpectKeysName(*g_ProList.GetCur(), keys, "after a start");
}

INSTANTIATE_TEST_SUITE_P(Languages, FullProfileRoundTripTest,
                         ::testing::Combine(::testing::Values("English", "German"), ::testing::Bool()));

// A key plays a missing macro when its file was removed while the program
// ran as well as when it did not load at the start: Apply's warning and the
// export's say either, in each language, and the built-in English is the
// bundled one.
TEST_F(MacroDoorsTest, TheWarningsOfAMissingMacroNameBothCausesOfItsAbsence) {
  const std::u16string builtIn = MissingMacrosMessage(std::u16string(u"Mode 1, key set 1, key 2"));
  const std::u16string exportBuiltIn = MissingMacrosMessage(std::vector<LEFT_OUT_KEY>{{0, 0, 1}});
  const struct {
    const char* language;
    std::u16string apply, exported;
  } cases[] = {
      {"English",
       u"These keys play a macro that is missing, as its file was removed or did not load, and were sent without "
       u"function: Mode 1, key set 1, key 2",
       u"The macros of these keys are missing, as their files were removed or did not load, and are not in the file; "
       u"imported elsewhere the keys get their default functions: "},
      {"German",
       u"Diese Tasten spielen ein Makro, das fehlt, weil seine Datei entfernt oder nicht geladen wurde, und wurden "
       u"ohne Funktion gesendet: Mode 1, key set 1, key 2",
       u"Die Makros dieser Tasten fehlen, weil ihre Dateien entfernt oder nicht geladen wurden, und sind nicht in der "
       u"Datei; anderswo importiert erhalten die Tasten ihre Standardfunktionen: "},
  };
  EXPECT_EQ(builtIn, cases[0].apply);
  EXPECT_EQ(exportBuiltIn.substr(0, cases[0].exported.size()), cases[0].exported);
  for (const auto& c : cases) {
    UseTexts(c.language);
    EXPECT_EQ(MissingMacrosMessage(std::u16string(u"Mode 1, key set 1, key 2")), c.apply) << c.language;
    const std::u16string exported = MissingMacrosMessage(std::vector<LEFT_OUT_KEY>{{0, 0, 1}});
    EXPECT_EQ(exported.substr(0, c.exported.size()), c.exported) << c.language;
  }
}
