// More macro files in the folders than the stores hold (real files, the
// stores' real limits): the macros that keys of any profile play load before
// the others whatever the folder order, at start and when the files are
// moved in while the program runs, and the files left out are named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/keys/keyinfo.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrolimit.h"
#include "core/store/macrorules.h"
#include "core/store/macrowatch.h"
#include "core/store/prolist.h"
#include "platform/folders.h"
#include "memtree.h"
#include "store_fixture.h"
#include "support/waituntil.h"

namespace {

namespace fs = std::filesystem;

// The macros the keys play: a mouse key of mode 2, key set 3 in the first
// profile; a keyboard key and a gesture key in the sixth; a mouse key in the
// twelfth; a recoil-macro key in the first; and a macro no file holds.
constexpr DWORD kMouseKey = 0x610001, kKeyboardKey = 0x610002, kGestureKey = 0x610003, kLastProfile = 0x610004,
                kRecoil = 0x620001, kNoFile = 0x610005;
const DWORD kPlayedMacros[] = {kMouseKey, kKeyboardKey, kGestureKey, kLastProfile};

void Play(KeyInfo& key, DWORD type, DWORD id) {
  key.dwFuncCode = MakeFuncCode(type, 0);
  key.dwMacroId = id;
}

class MacroLimitTest : public MacroFoldersTest {
 protected:
  // Twelve profiles whose keys play the macros above, saved to pro.dct as
  // the last run left it; the list is empty again, as at start.
  void SaveProfilesThatPlayMacros() {
    for (unsigned i = 0; i < MAX_PROFILES; ++i) {
      PROFILE p;
      g_ProList.NewProfile(u"Game", &p);
      if (i == 0) {
        Play(p.Ms.Mode[1].Keys[2][4], FUN_TYPE_MACRO, kMouseKey);
        Play(p.Ms.Mode[0].Keys[0][3], FUN_TYPE_BULLET, kRecoil);
        Play(p.Ms.Mode[2].Keys[4][5], FUN_TYPE_MACRO, kNoFile);
      } else if (i == 5) {
        Play(p.Kb.Keys[20], FUN_TYPE_MACRO, kKeyboardKey);
        Play(p.Kb.GestKeys[1], FUN_TYPE_MACRO, kGestureKey);
      } else if (i == MAX_PROFILES - 1) {
        Play(p.Ms.Mode[0].Keys[1][2], FUN_TYPE_MACRO, kLastProfile);
      }
      ASSERT_NE(g_ProList.AddProfile(&p), nullptr);
    }
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    g_ProList.RemoveAll();
  }

  // `n` macro files of macros no key plays, named <stem>NNNN, below `folder`.
  void PutOthers(const std::string& folder, const char* stem, int n, const char* ext, DWORD firstId) {
    for (int i = 0; i < n; ++i) Put(folder + StrFormat("/%s%04d", stem, i) + ext, MakeMacro(u"m", firstId + DWORD(i)));
  }
  void PutPlayed(const std::string& rel, DWORD id) { Put(rel, MakeMacro(u"played", id)); }
  void Put(const std::string& rel, const ST_MACRO& m) {
    std::string image(MACRO_RECORD_SIZE, '\0');
    EncodeMacroFile(&m, image.data());
    m_dir.write(rel, image);
  }

  // A start of the program: the stores and what the last run knew emptied,
  // the folders loaded, and followed from then on.
  MACRO_LOAD_LEFT StartProgram() {
    StopMacroFolderWatch();
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    const MACRO_LOAD_LEFT left = LoadOrgMacros();
    EXPECT_TRUE(StartMacroFolderWatch());
    return left;
  }

  std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> Files(const std::string& folder, const char* stem, int from, int to, const char* ext) {
    std::vector<std::string> v;
    for (int i = from; i < to; ++i) v.push_back(m_dir.file(folder + StrFormat("/%s%04d", stem, i) + ext));
    return v;
  }
};

}  // namespace

// The played macros' files come last in folder order (OrgMac, then Mac,
// then BMac, each sorted by name): they load, and of the others the first
// in folder order fill the places left, including the place of the macro
// no file holds. The files left out are named in the log and the message,
// and the next start is the same.
TEST_F(MacroLimitTest, AtStartTheMacrosKeysPlayLoadBeforeOthersAndTheFilesLeftOutAreNamed) {
  SaveProfilesThatPlayMacros();
  const int others = MACRO_STORE_LIMIT + 10;
  PutOthers("Mac/a", "m", others, ".mcf", 0x100000);
  PutOthers("OrgMac", "o", 3, ".mcf", 0x200000);
  PutPlayed("Mac/zz/mouse.mcf", kMouseKey);
  PutPlayed("Mac/zz/zz/keyboard.mcf", kKeyboardKey);
  PutPlayed("Mac/zz/zz/gesture.mcf", kGestureKey);
  PutPlayed("Mac/zz/zz/twelfth.mcf", kLastProfile);
  PutOthers("BMac/a", "b", BULLET_STORE_LIMIT + 2, ".mcb", 0x300000);
  PutPlayed("BMac/zz/recoil.mcb", kRecoil);

  // Places: 4 played macros, 3 of OrgMac, then Mac/a's first 1993.
  std::vector<std::string> leftOut = Files("Mac/a", "m", MACRO_STORE_LIMIT - 7, others, ".mcf");
  const std::vector<std::string> bulletsLeft = Files("BMac/a", "b", BULLET_STORE_LIMIT - 1, BULLET_STORE_LIMIT + 2, ".mcb");
  leftOut.insert(leftOut.end(), bulletsLeft.begin(), bulletsLeft.end());

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const MACRO_LOAD_LEFT left = StartProgram();
    EXPECT_EQ(GetMacroCount(), MACRO_STORE_LIMIT);
    EXPECT_EQ(GetBulletCount(), BULLET_STORE_LIMIT);
    for (DWORD id : kPlayedMacros) EXPECT_NE(FindMacro(id), nullptr) << std::hex << id;
    EXPECT_NE(FindBullet(kRecoil), nullptr);
    EXPECT_NE(FindMacro(0x200000), nullptr) << "OrgMac still comes before Mac";
    EXPECT_EQ(left.nMacros, 17);
    EXPECT_EQ(left.nBullets, 3);
    EXPECT_EQ(Sorted(left.leftOut), Sorted(leftOut));
    EXPECT_TRUE(Logged("LoadOrgMacros: not loaded, the store holds its most: " + m_dir.file("Mac/a/m2009.mcf")));

    const std::string text = MacroFilesLeftText(left.leftOut);
    EXPECT_NE(text.find("Macro files not loaded: 17."), std::string::npos) << text;
    EXPECT_NE(text.find("\nMac/a/m1993.mcf\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nand 9 more"), std::string::npos) << text;
    EXPECT_NE(text.find("Recoil macro files not loaded: 3."), std::string::npos) << text;
    EXPECT_NE(text.find("\nBMac/a/b2001.mcb"), std::string::npos) << text;
  }
}

// 2,000 macro files moved into the macro folder while the program runs,
// among them, last, the file of a macro a key plays that was not there: the
// take-in loads it, and tells the user once, in one message, which files
// it left out; a later change does not tell them again. The next start
// holds the keys' macros.
TEST_F(MacroLimitTest, FilesMovedInWhileTheProgramRunsAreToldOnceAndTheKeysMacrosLoad) {
  SaveProfilesThatPlayMacros();
  PutPlayed("Mac/mouse.mcf", kMouseKey);
  StartProgram();
  ASSERT_GT(g_ProList.LoadProfiles(), 0);  // the list loads after the macros
  ASSERT_NE(FindMacro(kMouseKey), nullptr);
  ASSERT_EQ(FindMacro(kKeyboardKey), nullptr);

  // Made elsewhere on the same disk, then moved in as one folder.
  const int others = MACRO_STORE_LIMIT + 5;
  PutOthers("elsewhere/Moved", "m", others, ".mcf", 0x100000);
  PutPlayed("elsewhere/Moved/zz keyboard.mcf", kKeyboardKey);
  fs::rename(m_dir.file("elsewhere/Moved"), m_dir.file("Mac/Moved"));
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    TakeInPendingMacroChanges();
    return GetMacroCount() == MACRO_STORE_LIMIT && FindMacro(kKeyboardKey);
  }, "the moved files are taken in"));

  // Places: mouse, keyboard and the first 1998 moved; 7 left out.
  ASSERT_EQ(m_box.Texts().size(), 1u);
  const std::string told = m_box.Texts()[0];
  EXPECT_NE(told.find("Macro files not loaded: 7."), std::string::npos) << told;
  for (int i = MACRO_STORE_LIMIT - 2; i < others; ++i)
    EXPECT_NE(told.find(StrFormat("\nMac/Moved/m%04d.mcf", i)), std::string::npos) << i << told;
  EXPECT_TRUE(Logged("Macro file taken in but not loaded, the store holds its most: " +
                     m_dir.file("Mac/Moved/m2004.mcf")));

  // Another change in the folders: taken in, nothing told again.
  PutOthers("Mac", "another", 1, ".mcf", 0x700000);
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    TakeInPendingMacroChanges();
    return Logged("Macro file taken in but not loaded, the store holds its most: " + m_dir.file("Mac/another0000.mcf"));
  }, "the new file is taken in"));
  ASSERT_EQ(m_box.Texts().size(), 2u) << "the one new file left out is told";
  EXPECT_EQ(m_box.Texts()[1].find("Mac/Moved/"), std::string::npos) << m_box.Texts()[1];
  EXPECT_NE(m_box.Texts()[1].find("\nMac/another0000.mcf"), std::string::npos) << m_box.Texts()[1];

  g_ProList.RemoveAll();
  const MACRO_LOAD_LEFT left = StartProgram();
  EXPECT_NE(FindMacro(kMouseKey), nullptr);
  EXPECT_NE(FindMacro(kKeyboardKey), nullptr);
  EXPECT_EQ(left.nMacros, 8);
  EXPECT_EQ(left.leftOut.size(), 8u);
}

// Copies of a macro a key plays put into the macro folder while the program
// is closed (a restored backup, a copied folder of one's own macros), met
// before the played macros' files when the store has fewer places left than
// there are copies: the played macros still load, one file per identifier
// (the one its home names; with the homes lost, or its file moved as
// copy-then-delete while closed, one of its files); the copies are other
// macros, which take the places left and never the keys' identifiers. The
// next start is the same.
TEST_F(MacroLimitTest, CopiesOfAPlayedMacroPutInWhileClosedNeverPushOutTheOtherPlayedMacros) {
  enum class Homes { Kept, Lost, MovedAsCopyThenDelete };
  const struct {
    const char* what;
    Homes homes;
    int others;  // files of other macros met before the copies
  } cases[] = {
      {"the homes kept", Homes::Kept, MACRO_STORE_LIMIT - 10},
      {"the homes lost", Homes::Lost, MACRO_STORE_LIMIT - 10},
      {"the keyboard's and the mouse's files moved as copy-then-delete, the store full", Homes::MovedAsCopyThenDelete,
       MACRO_STORE_LIMIT + 10},
  };
  const int copies = 30;
  const std::vector<std::pair<DWORD, std::string>> played = {{kMouseKey, "Mac/zz/mouse.mcf"},
                                                             {kKeyboardKey, "Mac/zz/keyboard.mcf"},
                                                             {kGestureKey, "Mac/zz/gesture.mcf"},
                                                             {kLastProfile, "Mac/zz/twelfth.mcf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir.file("Mac"));
    fs::remove_all(m_dir.file("BMac"));
    fs::remove(MacroHomesRecordPath());
    SaveProfilesThatPlayMacros();
    for (const auto& [id, rel] : played) PutPlayed(rel, id);
    PutPlayed("BMac/recoil.mcb", kRecoil);
    StartProgram();
    StopMacroFolderWatch();
    PutOthers("Mac/a", "m", c.others, ".mcf", 0x100000);

    // Closed: a folder of copies of the keyboard key's macro, met before it.
    fs::create_directories(m_dir.file("Mac/b copies"));
    for (int i = 0; i < copies; ++i)
      fs::copy_file(m_dir.file("Mac/zz/keyboard.mcf"), m_dir.file(StrFormat("Mac/b copies/keyboard %04d.mcf", i)));
    std::set<DWORD> moved;
    if (c.homes == Homes::Lost) ASSERT_TRUE(fs::remove(MacroHomesRecordPath()));
    if (c.homes == Homes::MovedAsCopyThenDelete) {
      fs::remove(m_dir.file("Mac/zz/keyboard.mcf"));
      fs::create_directories(m_dir.file("Mac/zz/moved"));
      fs::copy_file(m_dir.file("Mac/zz/mouse.mcf"), m_dir.file("Mac/zz/moved/mouse.mcf"));
      fs::remove(m_dir.file("Mac/zz/mouse.mcf"));
      moved = {kKeyboardKey, kMouseKey};
    }
    if (c.homes == Homes::Lost) moved = {kKeyboardKey};

    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(m_dir.file("Mac"))) files += e.is_regular_file();
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      const MACRO_LOAD_LEFT left = StartProgram();
      StopMacroFolderWatch();
      EXPECT_EQ(GetMacroCount(), MACRO_STORE_LIMIT);
      EXPECT_EQ(left.leftOut.size(), size_t(files - MACRO_STORE_LIMIT));
      for (const auto& [id, rel] : played) {
        if (!FindMacro(id)) {
          ADD_FAILURE() << "the key shows Macro - missing: " << rel;
          continue;
        }
        const std::string home = MacroHomeOf(MACRO_KIND_MACRO, id);
        if (!moved.count(id)) {
          EXPECT_EQ(home, m_dir.file(rel));
        }
        DWORD carried = 0;
        EXPECT_TRUE(ReadMacroFileHeaderId(home, &carried) && carried == id) << home;
        for (const std::string& path : left.leftOut) EXPECT_NE(path, home);
      }
      EXPECT_NE(FindBullet(kRecoil), nullptr);
      // The picker offers each played macro once, at its own file: a copy
      // left out is not offered as the macro it carries the identifier of.
      CMemTree picker;
      LoadStoredMacroTree(&picker, TRUE);
      std::map<DWORD, int> offered;
      picker.EnumChildren(
          TVI_ROOT,
          [](HTREEITEM, const TREE_ITEM_DATA* d, const std::u16string&, void* user) {
            if (d->nKind == TREE_KIND_LEAF) ++(*static_cast<std::map<DWORD, int>*>(user))[d->dwData];
            return 0;
          },
          &offered, TRUE);
      for (const auto& [id, rel] : played) EXPECT_EQ(offered[id], 1) << rel;
      // Each played macro is one file; every other file that carries its
      // identifier is left out (a copy that took a place carries one of its
      // own).
      for (const auto& e : fs::recursive_directory_iterator(m_dir.file("Mac"))) {
        DWORD id = 0;
        if (!e.is_regular_file() || !ReadMacroFileHeaderId(e.path().string(), &id) || !FindMacro(id) ||
            MacroHomeOf(MACRO_KIND_MACRO, id) == e.path().string())
          continue;
        EXPECT_NE(std::find(left.leftOut.begin(), left.leftOut.end(), e.path().string()), left.leftOut.end())
            << e.path() << " carries a stored macro's identifier and is neither that macro nor left out";
      }
    }
  }
}
