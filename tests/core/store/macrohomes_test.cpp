// Which file is which macro, with real files: copies made while the program
// is closed, moves made as copy-then-delete with take-ins of the folders
// between the two halves and across starts, a copy that cannot be written,
// and the homes the program keeps from one run to the next (their file's
// exact form, where it lives, a damaged and a replaced one). A start here is
// the program's: the stores and all it knew emptied, the folders loaded
// again with what the last run recorded; a take-in is the walk the folder
// watch runs.
#include "core/store/macrohomes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/keys/kbgest.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/mousekeys.h"
#include "core/keys/mouserules.h"
#include "core/store/keepfile.h"
#include "core/store/macrocodec.h"
#include "core/store/macrofile.h"
#include "core/store/macroids.h"
#include "core/store/macrowrite.h"
#include "core/store/prolist.h"
#include "platform/folders.h"
#include "memtree.h"
#include "store_fixture.h"
#include "support/fusemount.h"
#include "support/readonlyfolder.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x345678;
const std::vector<MACRO_EVENT> kEvents = {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)};

// What tells a macro from a recoil macro here: its folder, extension and store.
struct Kind {
  const char* what;
  int kind;
  const char* root;
  const char* ext;
  ST_MACRO* (*find)(DWORD id);
  int (*count)();
};
const Kind kKinds[] = {
    {"macro", MACRO_KIND_MACRO, "Mac", ".mcf", FindMacro, GetMacroCount},
    {"recoil macro", MACRO_KIND_BULLET, "BMac", ".mcb", FindBullet, GetBulletCount},
};

class MacroHomesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    gVar.Opt.MacroDir = 1;  // sub-folders are walked
  }

  // `rel` below the kind's root, e.g. "Sub/Zeta" -> <data>/Mac/Sub/Zeta.mcf.
  std::string File(const Kind& k, const std::string& rel) const {
    return m_dir.dir() + k.root + "/" + rel + k.ext;
  }
  void Put(const Kind& k, const std::string& rel, const char16_t* stored, DWORD id) {
    ST_MACRO m = MakeMacro(stored, id);
    PutEvents(&m, kEvents);
    fs::create_directories(fs::path(File(k, rel)).parent_path());
    ASSERT_EQ(save_macro_to_file_mcb(&m, File(k, rel), 0), 1);
  }
  // The identifier the file carries (0 when it does not read).
  static DWORD IdIn(const std::string& path) {
    DWORD id = 0;
    return ReadMacroFileHeaderId(path, &id) ? id : 0;
  }
  // A start of the program, with what the last run kept in the data folder.
  static void Start() {
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    LoadOrgMacros();
  }
  static void TakeIn(int times) {
    for (int i = 0; i < times; ++i) TakeInMacroFolders();
  }
  static std::string HomeOf(const Kind& k, DWORD id) { return MacroHomeOf(k.kind, id); }
  // The record of the homes, as the state folder holds it.
  static std::string Record() {
    std::ifstream in(MacroHomesRecordPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A byte copy of `original` made at `copy` while the program runs, held
  // by a take-in under an identifier of its own: that identifier (0 when
  // it was not held).
  DWORD HeldDuplicate(const Kind& k, const std::string& original, const std::string& copy) {
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(original, copy);
    TakeIn(1);
    DWORD held = 0;
    EXPECT_TRUE(MacroAtHome(k.kind, copy, &held)) << "the copy is not held";
    return held;
  }
  // Alpha alone at a start, then file manager's duplicates of it in Shelf
  // (`copies`, titles), each held by a take-in, given to keys while they
  // cannot be written: a full disk (kept in `full` until the test lets it
  // go), or a folder the program cannot write (only while the keys are
  // given). False when no folder here can be made one the program cannot
  // write; `held` the identifiers held (0 for a copy that was not held).
  bool GiveUnwrittenDuplicates(const Kind& k, bool fullDisk, const std::vector<std::string>& copies,
                               std::vector<DWORD>* held, std::unique_ptr<DiskFull>* full) {
    Clear();
    fs::remove_all(m_dir.dir() + "OrgMac");
    fs::remove(MacroHomesRecordPath());
    Put(k, "Alpha", u"Alpha", kId);
    Start();
    held->clear();
    for (const std::string& copy : copies) held->push_back(HeldDuplicate(k, File(k, "Alpha"), File(k, "Shelf/" + copy)));
    testsupport::ReadOnlyFolder shelf(m_dir.dir() + "Mac/Shelf");
    if (fullDisk)
      *full = std::make_unique<DiskFull>(1000);  // a macro file is 1,480 bytes; the homes far less
    else if (!shelf.Ok())
      return false;
    for (const DWORD id : *held)
      if (id != 0) GiveMacroToKey(MacroKey(id));
    return true;
  }
  // The same with one duplicate, Shelf/Alpha (copy).
  bool GiveUnwrittenDuplicate(const Kind& k, bool fullDisk, DWORD* held, std::unique_ptr<DiskFull>* full) {
    std::vector<DWORD> ids;
    const bool made = GiveUnwrittenDuplicates(k, fullDisk, {"Alpha (copy)"}, &ids, full);
    *held = ids[0];
    return made;
  }
  static KeyInfo MacroKey(DWORD id) {
    KeyInfo key{};
    key.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    key.dwMacroId = id;
    return key;
  }
  // No macro folder, as before a case.
  void Clear() {
    for (const Kind& k : kKinds) fs::remove_all(m_dir.dir() + k.root);
  }
};

// A copy made while the program is closed (a file manager, a backup put
// back) into another folder, under the same name or another, before or
// after its original in folder order: the original keeps the identifier
// the keys name; the copy gets one of its own, written into it. Removing the
// copy then leaves the keys' macro where it is.
TEST_F(MacroHomesTest, ACopyMadeWhileClosedNeverTakesTheOriginalsIdentifier) {
  struct Case {
    const char* what;
    const char* copy;
  };
  const Case cases[] = {
      {"same name, a folder that sorts first", "A/Zeta"},
      {"same name, a folder that sorts last", "Z/Zeta"},
      {"another name, a folder that sorts first", "A/Other"},
  };
  for (const Kind& k : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.what) + ": " + c.what);
      Clear();
      Put(k, "M/Zeta", u"Zeta", kId);
      Start();
      ASSERT_EQ(HomeOf(k, kId), File(k, "M/Zeta"));

      fs::create_directories(fs::path(File(k, c.copy)).parent_path());
      fs::copy_file(File(k, "M/Zeta"), File(k, c.copy));
      Start();
      EXPECT_EQ(HomeOf(k, kId), File(k, "M/Zeta"));
      EXPECT_EQ(IdIn(File(k, "M/Zeta")), kId);
      const DWORD copyId = IdIn(File(k, c.copy));
      EXPECT_NE(copyId, kId);
      EXPECT_NE(k.find(copyId), nullptr);
      EXPECT_EQ(k.count(), 2);

      fs::remove(File(k, c.copy));
      Start();
      ASSERT_NE(k.find(kId), nullptr) << "the keys' macro is missing";
      EXPECT_EQ(HomeOf(k, kId), File(k, "M/Zeta"));
      EXPECT_EQ(k.count(), 1);
    }
  }
}

// A move made as a copy and then a delete (a sync tool delivering a rename,
// mv across disks), with 0, 1 or 3 take-ins of the folders while both files
// are there (the watch runs between the halves): the new file is the macro,
// under its identifier and keys, never renumbered, also after the next
// start. Made while the program is closed, the start finds the same.
TEST_F(MacroHomesTest, AMoveMadeAsCopyThenDeleteKeepsTheMacro) {
  for (const Kind& k : kKinds) {
    for (const int between : {0, 1, 3, -1}) {  // -1: made while the program is closed
      SCOPED_TRACE(std::string(k.what) + ", take-ins between the halves: " + std::to_string(between));
      Clear();
      Put(k, "Zeta", u"Zeta", kId);
      Start();
      const std::string moved = File(k, "Elsewhere/Renamed");
      fs::create_directories(fs::path(moved).parent_path());
      fs::copy_file(File(k, "Zeta"), moved);
      TakeIn(std::max(between, 0));
      EXPECT_EQ(IdIn(moved), kId) << "the new half renumbered before the old one went";
      EXPECT_EQ(k.count(), between > 0 ? 2 : 1) << "offered while both are there";
      EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
      fs::remove(File(k, "Zeta"));
      if (between < 0)
        Start();
      else
        TakeIn(1);
      ASSERT_NE(k.find(kId), nullptr);
      EXPECT_EQ(MacroName(k.find(kId)), u"Renamed");
      EXPECT_EQ(HomeOf(k, kId), moved);
      EXPECT_EQ(k.count(), 1);
      EXPECT_EQ(IdIn(moved), kId);
      Start();
      ASSERT_NE(k.find(kId), nullptr);
      EXPECT_EQ(HomeOf(k, kId), moved);
      EXPECT_EQ(k.count(), 1);
    }
  }
}

// A byte-for-byte copy made while the program runs is held, as it may be the
// first half of a move: it is offered under an identifier of its own that
// is not written into it. Once either file changes (the user edits the
// copy, the program writes the original), or at the next start, it is a
// copy, and that identifier is written into it; the original's is never
// taken.
TEST_F(MacroHomesTest, AByteCopyWhileTheOriginalStaysBecomesACopyOnceEitherChangesOrAtTheNextStart) {
  const Kind& k = kKinds[0];
  enum class Then { CopyEdited, OriginalWritten, Restart };
  for (const Then then : {Then::CopyEdited, Then::OriginalWritten, Then::Restart}) {
    SCOPED_TRACE(int(then));
    Clear();
    Put(k, "Zeta", u"Zeta", kId);
    Start();
    fs::copy_file(File(k, "Zeta"), File(k, "Zeta (copy)"));
    TakeIn(2);
    EXPECT_EQ(k.count(), 2);
    EXPECT_EQ(IdIn(File(k, "Zeta (copy)")), kId) << "not written";
    DWORD held = 0;
    ForEachMacroHome(k.kind, [&](DWORD id, const MACRO_HOME& home) {
      if (home.path == File(k, "Zeta (copy)")) held = id;
    });
    ASSERT_NE(held, 0u);
    EXPECT_NE(held, kId);
    ASSERT_NE(k.find(held), nullptr);
    EXPECT_EQ(MacroName(k.find(held)), u"Zeta (copy)");
    switch (then) {
      case Then::CopyEdited: {
        ST_MACRO variant = MakeMacro(u"Zeta", kId, {MakeMacroEvent('B', 1, 5)});
        ASSERT_EQ(save_macro_to_file_mcb(&variant, File(k, "Zeta (copy)"), 0), 1);
        TakeIn(1);
        break;
      }
      case Then::OriginalWritten: {
        ST_MACRO* m = k.find(kId);
        PutEvents(m, {MakeMacroEvent('C', 1, 5)});
        ASSERT_EQ(save_macro_to_file_mcb(m, File(k, "Zeta"), 0), 1);
        SetMacroHome(k.kind, kId, File(k, "Zeta"));
        TakeIn(1);
        break;
      }
      case Then::Restart: Start(); break;
    }
    EXPECT_EQ(k.count(), 2);
    EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
    EXPECT_EQ(IdIn(File(k, "Zeta (copy)")), held) << "the identifier it was offered under, written";
    EXPECT_EQ(HomeOf(k, held), File(k, "Zeta (copy)"));
  }
}

// The original renamed while a byte copy of it is held: the renamed file
// (the same file) stays the macro, whichever the walk meets first, and the
// copy stays held.
TEST_F(MacroHomesTest, TheOriginalRenamedWhileAByteCopyIsHeldStaysTheMacro) {
  const Kind& k = kKinds[0];
  for (const char* renamed : {"A/Able", "Z/Able"}) {  // met before and after the copy
    SCOPED_TRACE(renamed);
    Clear();
    Put(k, "Zeta", u"Zeta", kId);
    Start();
    fs::create_directories(m_dir.dir() + k.root + "/M");
    fs::copy_file(File(k, "Zeta"), File(k, "M/Copy"));
    TakeIn(1);
    fs::create_directories(fs::path(File(k, renamed)).parent_path());
    fs::rename(File(k, "Zeta"), File(k, renamed));
    TakeIn(1);
    EXPECT_EQ(HomeOf(k, kId), File(k, renamed));
    EXPECT_EQ(k.count(), 2);
    EXPECT_EQ(IdIn(File(k, "M/Copy")), kId) << "held, not written";
    EXPECT_NE(HomeOf(k, kId), File(k, "M/Copy"));
  }
}

// A move made as copy-then-delete on a local disk and on bindfs, on a
// macro folder that also holds byte copies of the macro, each case with 0
// or 1 take-ins while both halves are there, or made while the program is
// closed, and checked again after a start.
struct DiskCase {
  const char* name;
  bool fuse;
};
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class MacroMoveBesideCopiesTest : public MacroHomesTest, public ::testing::WithParamInterface<DiskCase> {
 protected:
  void SetUp() override {
    MacroHomesTest::SetUp();
    fs::create_directories(m_dir.dir() + "Mac");
    if (GetParam().fuse) {
      m_mount = std::make_unique<testsupport::FuseMount>(testsupport::FuseKind::Bindfs, m_dir.dir() + "Mac");
      if (!m_mount->Unavailable().empty()) GTEST_SKIP() << m_mount->Unavailable();
    }
  }
  void TearDown() override {
    m_mount.reset();
    MacroHomesTest::TearDown();
  }
  // No file below the macro folder, as before a case (the mount stays).
  void Empty() {
    for (const auto& e : fs::directory_iterator(m_dir.dir() + "Mac")) fs::remove_all(e.path());
  }
  // The copy's second half: the original goes, after `between` take-ins
  // (-1: all made while the program is closed, then it starts).
  void Copy(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to);
  }
  void ThenRemoveOriginal(const Kind& k, int between) {
    TakeIn(std::max(between, 0));
    fs::remove(File(k, "Zeta"));
    if (between < 0)
      Start();
    else
      TakeIn(1);
  }
  std::unique_ptr<testsupport::FuseMount> m_mount;
};

// The macro's folder already holds a byte copy of it, made while the program
// runs and held under an identifier of its own. The macro is then moved as
// copy-then-delete: the file that arrived is the move and keeps the macro's
// identifier (its keys); the copy known before stays that copy, under the
// identifier it was held as; whatever the names, which the walk meets first,
// or whether the copy's title is the stored name.
TEST_P(MacroMoveBesideCopiesTest, TheArrivedFileIsTheMoveAndTheCopyKnownBeforeStaysThatCopy) {
  const Kind& k = kKinds[0];
  struct Case {
    const char* copy;  // the byte copy known before the move
    const char* to;    // where the move puts the macro
  };
  const Case cases[] = {
      {"A/Zeta", "Z/Moved"},             // the copy's title the stored name, met first
      {"Z/Zeta", "A/Moved"},             // the same, met last
      {"A/Zeta (copy)", "Z/Moved"},      // another title, met first
      {"Zeta (copy)", "A/Moved"},        // another title, met last
      {"Zeta (copy)", "Elsewhere/Zeta"}, // the move keeps the name
  };
  for (const Case& c : cases) {
    for (const int between : {0, 1, -1}) {
      SCOPED_TRACE(std::string(c.copy) + " known before, moved to " + c.to +
                   ", take-ins between the halves: " + std::to_string(between));
      Empty();
      Put(k, "Zeta", u"Zeta", kId);
      Start();
      const DWORD held = HeldDuplicate(k, File(k, "Zeta"), File(k, c.copy));
      ASSERT_NE(held, 0u);
      ASSERT_NE(held, kId);

      Copy(File(k, "Zeta"), File(k, c.to));
      ThenRemoveOriginal(k, between);
      for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "after a start" : "at once");
        ASSERT_NE(k.find(kId), nullptr) << "the keys' macro is missing";
        EXPECT_EQ(HomeOf(k, kId), File(k, c.to)) << "the macro's identifier went to the copy known before";
        EXPECT_EQ(IdIn(File(k, c.to)), kId) << "an identifier was written into the moved file";
        ASSERT_NE(k.find(held), nullptr) << "the copy known before lost the identifier it was held as";
        EXPECT_EQ(HomeOf(k, held), File(k, c.copy));
        EXPECT_EQ(k.count(), 2);
        Start();
      }
    }
  }
}

// Two byte copies of the macro arrive, and then the original goes: neither
// was known before, and the files themselves cannot tell which was the move.
// The macro goes to the same one whatever order they were made in (and so
// the order the folder lists them in): the one whose title is the stored
// name, else the first path in byte order ("C" before "b", which a walk
// meets second); the other stays a copy of it.
TEST_P(MacroMoveBesideCopiesTest, OfTwoArrivedCopiesTheMacroGoesToTheSameOneWhicheverCameFirst) {
  const Kind& k = kKinds[0];
  struct Case {
    const char* first;  // made first
    const char* second;
    const char* macro;  // the one that is the macro after
  };
  const Case cases[] = {
      {"b", "C", "C"},
      {"C", "b", "C"},
      {"A/Other", "Z/Zeta", "Z/Zeta"},
      {"Z/Zeta", "A/Other", "Z/Zeta"},
  };
  for (const Case& c : cases) {
    for (const int between : {0, 1, -1}) {
      SCOPED_TRACE(std::string(c.first) + " then " + c.second + ", take-ins between the halves: " +
                   std::to_string(between));
      Empty();
      Put(k, "Zeta", u"Zeta", kId);
      Start();
      Copy(File(k, "Zeta"), File(k, c.first));
      Copy(File(k, "Zeta"), File(k, c.second));
      ThenRemoveOriginal(k, between);
      const std::string other = File(k, std::string(c.macro) == c.first ? c.second : c.first);
      for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "after a start" : "at once");
        ASSERT_NE(k.find(kId), nullptr) << "the keys' macro is missing";
        EXPECT_EQ(HomeOf(k, kId), File(k, c.macro));
        EXPECT_EQ(IdIn(File(k, c.macro)), kId);
        DWORD copy = 0;
        EXPECT_TRUE(MacroAtHome(k.kind, other, &copy));
        EXPECT_NE(copy, kId);
        EXPECT_EQ(k.count(), 2);
        Start();
      }
    }
  }
}

// A sync tool moves the macro as copy-then-delete and then moves another
// file the program knows into the place the macro's file left: a byte copy
// held under an identifier of its own, a copy whose own identifier was
// written into it, another macro's file. The file at the old place is that
// other file moved, not the macro: the file that arrived with the macro's
// identifier and bytes is the macro, and the other file keeps what it was.
// Also with take-ins between the steps, made while the program is closed,
// and with no move of the macro (its file deleted): the held copy then is
// the macro moved, wherever it is.
TEST_P(MacroMoveBesideCopiesTest, AKnownFileMovedIntoTheMacrosPlaceIsThatFileNotTheMacro) {
  const Kind& k = kKinds[0];
  enum Into { HeldTwin, OwnCopy, OtherMacro };
  struct Case {
    const char* what;
    Into into;
    const char* macroMove;  // where the macro goes as copy-then-delete (null: its file is deleted)
    const char* steps;      // c: copy the macro, r: remove it, m: move the other file in, t: take-in, s: start
  };
  const Case cases[] = {
      {"the held copy moved in after the move", HeldTwin, "Moved/Zeta", "crmt"},
      {"the held copy moved in, a take-in between the halves", HeldTwin, "Moved/Zeta", "ctrmt"},
      {"the held copy moved in, a take-in before it came", HeldTwin, "Moved/Zeta", "crtmt"},
      {"the held copy moved in, all while closed", HeldTwin, "Moved/Zeta", "crms"},
      {"the held copy moved in under another name than the move's", HeldTwin, "Moved/Other name", "crmt"},
      {"a copy written its own identifier moved in", OwnCopy, "Moved/Zeta", "crmt"},
      {"a copy written its own identifier moved in, while closed", OwnCopy, "Moved/Zeta", "crms"},
      {"another macro's file moved in", OtherMacro, "Moved/Zeta", "crmt"},
      {"the held copy moved in, the macro deleted", HeldTwin, nullptr, "rmt"},
      {"the held copy moved in, the macro deleted, while closed", HeldTwin, nullptr, "rms"},
      {"a copy written its own identifier moved in, the macro deleted", OwnCopy, nullptr, "rmt"},
  };
  constexpr DWORD kOtherId = 0x345999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    Put(k, "Zeta", u"Zeta", kId);
    Put(k, "Shelf/Other", u"Other", kOtherId);
    fs::create_directories(fs::path(File(k, "Moved/x")).parent_path());
    Start();
    fs::copy_file(File(k, "Zeta"), File(k, "Shelf/Own"));  // a copy made while closed: written its own
    Start();
    const DWORD own = IdIn(File(k, "Shelf/Own"));
    ASSERT_NE(own, kId);
    const DWORD held = HeldDuplicate(k, File(k, "Zeta"), File(k, "Shelf/Twin"));
    ASSERT_NE(held, 0u);
    const std::string other = File(k, c.into == HeldTwin ? "Shelf/Twin" : c.into == OwnCopy ? "Shelf/Own" : "Shelf/Other");
    const DWORD otherId = c.into == HeldTwin ? held : c.into == OwnCopy ? own : kOtherId;
    const std::string moved = c.macroMove ? File(k, c.macroMove) : std::string();
    for (const char step : std::string(c.steps)) {
      switch (step) {
        case 'c': fs::copy_file(File(k, "Zeta"), moved); break;
        case 'r': fs::remove(File(k, "Zeta")); break;
        case 'm': fs::rename(other, File(k, "Zeta")); break;
        case 't': TakeIn(1); break;
        case 's': Start(); break;
      }
    }
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start ? "after a start" : "at once");
      // Deleted, the macro is its held copy: moved into the place, or where it is.
      const std::string macroFile =
          !moved.empty() ? moved : c.into == HeldTwin ? File(k, "Zeta") : File(k, "Shelf/Twin");
      ASSERT_NE(k.find(kId), nullptr) << "the keys' macro is missing";
      EXPECT_EQ(HomeOf(k, kId), macroFile) << "the macro went to the file moved into its place";
      EXPECT_EQ(IdIn(macroFile), kId) << "an identifier was written into the macro's file";
      if (!moved.empty() || c.into != HeldTwin) {
        ASSERT_NE(k.find(otherId), nullptr) << "the file moved in lost what it was";
        EXPECT_EQ(HomeOf(k, otherId), File(k, "Zeta"));
      }
      Start();
    }
  }
}

// An edit saved after a sync tool moved the macro as copy-then-delete and
// renamed its held byte copy into the place, before the folders were taken
// in: the save does not write over the copy, the edit waits, and once taken
// in it goes to the macro's moved file.
TEST_P(MacroMoveBesideCopiesTest, AnEditSavedAfterAHeldCopyWasMovedIntoTheMacrosPlaceGoesToTheMovedFile) {
  const Kind& k = kKinds[0];
  Empty();
  Put(k, "Zeta", u"Zeta", kId);
  Start();
  CMemTree tree;
  ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
  const HTREEITEM item = tree.Find(u"Zeta");
  ASSERT_NE(item, nullptr);
  const DWORD held = HeldDuplicate(k, File(k, "Zeta"), File(k, "Shelf/Twin"));
  ASSERT_NE(held, 0u);
  fs::create_directories(fs::path(File(k, "Moved/Zeta")).parent_path());
  fs::copy_file(File(k, "Zeta"), File(k, "Moved/Zeta"));
  fs::remove(File(k, "Zeta"));
  fs::rename(File(k, "Shelf/Twin"), File(k, "Zeta"));
  ST_MACRO* rec = k.find(kId);
  ASSERT_NE(rec, nullptr);
  PutEvents(rec, {MakeMacroEvent('E', 1, 25), MakeMacroEvent('E', 0, 25)});
  rec->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;

  EXPECT_EQ(WriteChangedMacro(k.kind, &tree, item).status, MacroWrite::Gone);
  ST_MACRO there;
  ASSERT_TRUE(ReadMacroFile(File(k, "Zeta"), &there));
  EXPECT_EQ(there.Events[0].wCode, WORD('A')) << "the save wrote over the copy moved into the place";
  TakeIn(1);
  EXPECT_EQ(HomeOf(k, kId), File(k, "Moved/Zeta"));
  EXPECT_EQ(WriteChangedMacro(k.kind, &tree, item).status, MacroWrite::Written);
  ST_MACRO moved;
  ASSERT_TRUE(ReadMacroFile(File(k, "Moved/Zeta"), &moved));
  EXPECT_EQ(moved.dwId, kId);
  EXPECT_EQ(moved.Events[0].wCode, WORD('E'));
  EXPECT_EQ(HomeOf(k, held), File(k, "Zeta"));
}

// Files alike (the macro's identifier and bytes) that nothing tells apart:
// the first half of a copy-then-delete move and a copy of it made before the
// next take-in, or a byte copy held before such a move. The walk takes one
// of them as the macro; when that one is then changed in place (a sync tool
// writing a copy), alone or renamed as well, the key stays on a file that
// still holds what it played, and the changed file gets an identifier of
// its own. A file holding the macro's bytes is its move before a file the
// program knew nothing of that holds others. A macro's file not chosen
// among files alike still takes what a sync tool writes into it.
TEST_P(MacroMoveBesideCopiesTest, AChangedFileAmongFilesAlikeLeavesTheKeyOnOneHoldingItsEvents) {
  const Kind& k = kKinds[0];
  // Writes 'Z' events into the file in place, keeping what it carries.
  const auto changeInPlace = [](const std::string& path) {
    ST_MACRO m;
    ASSERT_TRUE(ReadMacroFile(path, &m));
    PutEvents(&m, {MakeMacroEvent('Z', 1, 10), MakeMacroEvent('Z', 0, 10)});
    std::string image(MACRO_RECORD_SIZE, '\0');
    EncodeMacroFile(&m, image.data());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
  };
  const auto copy = [&](const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to);
  };
  struct Case {
    const char* what;
    bool rename;  // the file taken as the macro is also renamed before it is changed
    bool held;    // a byte copy held before the move
    int changed;  // which file is changed after the move: 0 the one taken as the macro, 1 the arrival before the move
    char plays;   // what the key plays after
  };
  const Case cases[] = {
      {"a move and a copy of it in one window, the one taken changed", false, false, 0, 'A'},
      {"the same, the one taken renamed and changed", true, false, 0, 'A'},
      {"a move beside a held copy, the arrival taken and changed", false, true, 0, 'A'},
      {"a move beside a held copy, the arrival changed before the original went", false, true, 1, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    Put(k, "Zeta", u"Zeta", kId);
    Start();
    const std::string held = c.held ? File(k, "Held/Zeta") : std::string();
    if (c.held) ASSERT_NE(HeldDuplicate(k, File(k, "Zeta"), held), 0u);
    copy(File(k, "Zeta"), File(k, "A/Zeta"));
    if (c.changed == 1) changeInPlace(File(k, "A/Zeta"));
    fs::remove(File(k, "Zeta"));
    if (!c.held) copy(File(k, "A/Zeta"), File(k, "B/Zeta"));
    TakeIn(1);
    std::string taken = HomeOf(k, kId);
    ASSERT_FALSE(taken.empty()) << "the keys' macro is missing";
    const std::string other = c.held ? held : taken == File(k, "A/Zeta") ? File(k, "B/Zeta") : File(k, "A/Zeta");
    std::string changed = File(k, "A/Zeta");
    if (c.changed == 0) {
      changed = taken;
      if (c.rename) {
        changed = File(k, "C/Zeta");
        fs::create_directories(fs::path(changed).parent_path());
        fs::rename(taken, changed);
      }
      changeInPlace(changed);
      TakeIn(1);
    }
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start ? "after a start" : "at once");
      ASSERT_NE(k.find(kId), nullptr) << "the keys' macro is missing";
      EXPECT_EQ(k.find(kId)->Events[0].wCode, WORD(c.plays)) << "the key plays a changed copy";
      EXPECT_EQ(HomeOf(k, kId), other);
      EXPECT_EQ(IdIn(other), kId) << "an identifier was written into the file holding the key's events";
      EXPECT_NE(IdIn(changed), kId) << "the changed file is no copy of its own";
      EXPECT_NE(IdIn(changed), 0u);
      Start();
    }
  }
  // Not chosen: the macro's file beside a held copy takes a sync tool's
  // newer version, and the copy is a copy.
  SCOPED_TRACE("the macro's own file changed beside a held copy");
  Empty();
  Put(k, "Zeta", u"Zeta", kId);
  Start();
  const DWORD held = HeldDuplicate(k, File(k, "Zeta"), File(k, "Held/Zeta"));
  changeInPlace(File(k, "Zeta"));
  TakeIn(1);
  ASSERT_NE(k.find(kId), nullptr);
  EXPECT_EQ(k.find(kId)->Events[0].wCode, WORD('Z'));
  EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
  EXPECT_EQ(IdIn(File(k, "Held/Zeta")), held);
}

const DiskCase kDiskCases[] = {{"LocalDisk", false}, {"Bindfs", true}};
INSTANTIATE_TEST_SUITE_P(Disks, MacroMoveBesideCopiesTest, ::testing::ValuesIn(kDiskCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A file manager's duplicate of a macro file made while the program runs is
// held under an identifier not written into it (it may be the first half of
// a move); given to a key through any door (a mouse key, a recoil-macro key,
// a keyboard key, a gesture), it is decided a copy at once: the identifier
// the key stores is written into it. The key then follows that file whatever
// the user does next: renames or moves it, deletes the original (while the
// program runs, or while it is closed and then starts), or a backup tool
// puts back an older homes file; and a start after that.
TEST_F(MacroHomesTest, AKeyGivenAHeldDuplicateKeepsItThroughEveryFileOperation) {
  enum class Door { MouseKey, RecoilKey, KeyboardKey, Gesture };
  enum class Then { RenameCopy, MoveCopy, DeleteOriginalRunning, DeleteOriginalClosed, OlderHomesRestored };
  const std::pair<Door, const char*> doors[] = {{Door::MouseKey, "mouse key"},
                                                {Door::RecoilKey, "recoil-macro key"},
                                                {Door::KeyboardKey, "keyboard key"},
                                                {Door::Gesture, "gesture"}};
  const std::pair<Then, const char*> thens[] = {{Then::RenameCopy, "the copy renamed"},
                                                {Then::MoveCopy, "the copy moved to another folder"},
                                                {Then::DeleteOriginalRunning, "the original deleted while running"},
                                                {Then::DeleteOriginalClosed, "the original deleted while closed"},
                                                {Then::OlderHomesRestored, "an older homes file put back"}};
  gVar.Opt.KbFw = 20;  // a keyboard with gestures
  g_nMaxKbMacros = 64;
  for (const auto& [door, doorName] : doors) {
    const Kind& k = kKinds[door == Door::RecoilKey ? 1 : 0];
    for (const auto& [then, thenName] : thens) {
      SCOPED_TRACE(std::string(doorName) + ", " + thenName);
      Clear();
      fs::remove(MacroHomesRecordPath());
      g_ProList.RemoveAll();
      Put(k, "Alpha", u"Alpha", kId);
      Start();
      const std::string olderHomes = Record();
      ASSERT_NE(olderHomes.find("Alpha"), std::string::npos) << "the homes as the start kept them";
      PROFILE made;
      g_ProList.NewProfile(u"Game", &made);
      PROFILE* p = g_ProList.AddProfile(&made);
      ASSERT_NE(p, nullptr);
      for (int m = 0; m < 2; ++m) p->Ms.Mode[m].Keys[0][0].dwFuncCode = 0x01000011;  // the left click stays

      const std::string copy = File(k, "Alpha (copy)");
      fs::copy_file(File(k, "Alpha"), copy);
      TakeIn(1);
      DWORD held = 0;
      ForEachMacroHome(k.kind, [&](DWORD id, const MACRO_HOME& home) {
        if (home.path == copy) held = id;
      });
      ASSERT_NE(held, 0u) << "the picker offers the duplicate";
      ASSERT_NE(held, kId);

      const KeyInfo* key = nullptr;
      switch (door) {
        case Door::MouseKey:
          ASSERT_EQ(StoreMouseKey(p, 0, 0, 3, PackMacroMsKey(held), 8), MsRefusal::None);
          key = &p->Ms.Mode[0].Keys[0][3];
          break;
        case Door::RecoilKey: {
          ST_GUN gun{};
          gun.nBulletId = int32_t(held);
          ASSERT_EQ(StoreMouseKey(p, 1, 0, 4, PackGunMsKey(gun, true), 8), MsRefusal::None);
          key = &p->Ms.Mode[1].Keys[0][4];
          break;
        }
        case Door::KeyboardKey: {
          KeyInfo pick{};
          pick.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
          pick.dwMacroId = held;
          ASSERT_EQ(StoreKbKeyFunction(p, 20, pick), KbKeyStore::Stored);
          key = &p->Kb.Keys[20];
          break;
        }
        case Door::Gesture: {
          KeyInfo pick{};
          pick.dwMacroId = held;
          ASSERT_TRUE(SetKbGestureKey(p, 1, KbGestureCount(20), KbGestureKeyFromPick(0x05000000, {}, pick)));
          key = &p->Kb.GestKeys[1];
          break;
        }
      }
      ASSERT_EQ(key->dwMacroId, held);
      EXPECT_EQ(IdIn(copy), held) << "the key names an identifier only memory holds";

      std::string now = copy;
      switch (then) {
        case Then::RenameCopy:
          now = File(k, "Beta");
          fs::rename(copy, now);
          TakeIn(1);
          break;
        case Then::MoveCopy:
          now = File(k, "Sub/Alpha (copy)");
          fs::create_directories(fs::path(now).parent_path());
          fs::rename(copy, now);
          TakeIn(1);
          break;
        case Then::DeleteOriginalRunning:
          fs::remove(File(k, "Alpha"));
          TakeIn(1);
          break;
        case Then::DeleteOriginalClosed:
          fs::remove(File(k, "Alpha"));
          Start();
          break;
        case Then::OlderHomesRestored:
          std::ofstream(MacroHomesRecordPath(), std::ios::binary | std::ios::trunc) << olderHomes;
          Start();
          break;
      }
      for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "and after a start" : "at once");
        if (!k.find(held)) {
          ADD_FAILURE() << "the key shows Macro - missing";
          break;
        }
        EXPECT_EQ(HomeOf(k, held), now);
        EXPECT_EQ(IdIn(now), held);
        EXPECT_NE(HomeOf(k, kId), now) << "the key that played Alpha plays the duplicate";
        Start();
      }
    }
  }
  g_ProList.RemoveAll();
}

// A copy whose new identifier cannot be written into it (a folder the user
// cannot write, a full disk: no write of a macro file's length succeeds)
// gets the same identifier at every start and take-in, and never the
// original's.
TEST_F(MacroHomesTest, ACopyThatCannotBeWrittenGetsTheSameIdentifierAtEveryStart) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    Clear();
    Put(k, "Zeta", u"Zeta", kId);
    Start();
    fs::create_directories(m_dir.dir() + k.root + "/Shelf");
    fs::copy_file(File(k, "Zeta"), File(k, "Shelf/Zeta"));
    const std::string bytes = m_dir.read(std::string(k.root) + "/Shelf/Zeta" + k.ext);
    DiskFull full(1000);  // a macro file is 1,480 bytes; the homes of two macros far less
    Start();
    ASSERT_EQ(k.count(), 2);
    const std::string copyAt = File(k, "Shelf/Zeta");
    DWORD given = 0;
    ForEachMacroHome(k.kind, [&](DWORD id, const MACRO_HOME& home) {
      if (home.path == copyAt) given = id;
    });
    ASSERT_NE(given, 0u);
    EXPECT_NE(given, kId);
    for (int round = 0; round < 3; ++round) {
      if (round == 1)
        TakeIn(2);
      else
        Start();
      EXPECT_EQ(HomeOf(k, given), copyAt) << round;
      EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta")) << round;
      EXPECT_EQ(k.count(), 2) << round;
    }
    EXPECT_EQ(m_dir.read(std::string(k.root) + "/Shelf/Zeta" + k.ext), bytes) << "the copy was written";
  }
}

// The duplicate given to a key cannot be written (a full disk, a folder the
// user cannot write): it stays the copy it was offered as, under the
// identifier the key names, also when the original is deleted and at every
// start; it never becomes the original's macro.
TEST_F(MacroHomesTest, AKeyGivenAHeldDuplicateThatCannotBeWrittenKeepsItAsACopy) {
  const Kind& k = kKinds[0];
  Put(k, "Alpha", u"Alpha", kId);
  Start();
  const std::string copy = File(k, "Alpha (copy)");
  const DWORD held = HeldDuplicate(k, File(k, "Alpha"), copy);
  ASSERT_NE(held, 0u);
  {
    DiskFull full(1000);  // a macro file is 1,480 bytes; the homes of two macros far less
    GiveMacroToKey(MacroKey(held));
  }
  EXPECT_EQ(IdIn(copy), kId) << "not written";
  EXPECT_TRUE(Logged("the identifier cannot be written into it"));
  fs::remove(File(k, "Alpha"));
  TakeIn(1);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_NE(k.find(held), nullptr) << "the key shows Macro - missing";
    EXPECT_EQ(HomeOf(k, held), copy);
    EXPECT_EQ(k.find(kId), nullptr) << "the duplicate became the original's macro";
    Start();
  }
}

// The duplicate given to a key cannot be written (a folder the program
// cannot write, a full disk), and the user then renames it, or moves it into
// another folder or into the flat macro folder (also as copy-then-delete),
// while the program runs or while it is closed: the key's identifier follows
// that file, at once and after a start; the original keeps its own.
TEST_F(MacroHomesTest, AKeyGivenAHeldDuplicateThatCannotBeWrittenFollowsItsRenameAndMove) {
  const Kind& k = kKinds[0];
  enum class How { Rename, EditInPlaceThenRename, CopyThenDelete, CopyKeepingTimeThenDelete };
  struct Case {
    const char* what;
    const char* to;  // below the data folder
    How how;
  };
  // A copy-then-delete move (a file manager across disks, a sync tool) makes
  // a new file: only the bytes and the identifier the copy carried say which.
  // A rename keeps the file (device and inode), whatever it holds now.
  const Case cases[] = {
      {"renamed", "Mac/Shelf/Beta.mcf", How::Rename},
      {"edited in place elsewhere and renamed", "Mac/Shelf/Beta.mcf", How::EditInPlaceThenRename},
      {"moved into another folder", "Mac/Games/Alpha (copy).mcf", How::Rename},
      {"moved into the flat macro folder", "OrgMac/Alpha (copy).mcf", How::Rename},
      {"copied into another folder and deleted", "Mac/Games/Alpha (copy).mcf", How::CopyThenDelete},
      {"copied with its time into another folder and deleted", "Mac/Games/Alpha (copy).mcf",
       How::CopyKeepingTimeThenDelete},
  };
  for (const bool fullDisk : {false, true}) {
    for (const Case& c : cases) {
      for (const bool closed : {false, true}) {
        SCOPED_TRACE(std::string(fullDisk ? "a full disk" : "a folder it cannot write") + ", the copy " + c.what +
                     (closed ? " while the program is closed" : " while it runs"));
        const std::string copy = File(k, "Shelf/Alpha (copy)");
        DWORD held = 0;
        std::unique_ptr<DiskFull> full;
        if (!GiveUnwrittenDuplicate(k, fullDisk, &held, &full))
          GTEST_SKIP() << "no folder here can be made one the program cannot write";
        ASSERT_NE(held, 0u);
        ASSERT_EQ(IdIn(copy), kId) << "not written";

        const std::string to = m_dir.dir() + c.to;
        fs::create_directories(fs::path(to).parent_path());
        if (c.how == How::EditInPlaceThenRename) {
          full.reset();  // the edit needs room
          ST_MACRO edited = MakeMacro(u"Alpha", kId);
          PutEvents(&edited, {MakeMacroEvent('B', 1, 10), MakeMacroEvent('B', 0, 10)});
          ASSERT_EQ(save_macro_to_file_mcb(&edited, m_dir.file("edited"), 0), 1);
          const std::string bytes = m_dir.read("edited");
          std::ofstream(copy, std::ios::binary | std::ios::in | std::ios::out) << bytes;
          ASSERT_EQ(m_dir.read("Mac/Shelf/Alpha (copy).mcf"), bytes);
        }
        if (c.how == How::Rename || c.how == How::EditInPlaceThenRename) {
          fs::rename(copy, to);
        } else {
          full.reset();  // a copy needs room
          fs::copy_file(copy, to);
          if (c.how == How::CopyKeepingTimeThenDelete) fs::last_write_time(to, fs::last_write_time(copy));
          fs::remove(copy);
        }
        if (closed)
          Start();
        else
          TakeIn(1);
        for (int start = 0; start < 2; ++start) {
          SCOPED_TRACE(start ? "after a start" : "at once");
          ASSERT_NE(k.find(held), nullptr) << "the key shows Macro - missing";
          EXPECT_EQ(HomeOf(k, held), to);
          EXPECT_EQ(MacroName(k.find(held)), fs::path(to).stem().u16string());
          EXPECT_EQ(HomeOf(k, kId), File(k, "Alpha")) << "the original lost its identifier";
          EXPECT_EQ(k.count(), 2);
          Start();
        }
      }
    }
  }
}

// The duplicate given to a key cannot be written, and the user moves it as
// copy-then-delete while the original goes too, deleted or moved itself, in
// one go or after the program saw the original go, while the program runs
// or while it is closed. Where what the program knows of the original says
// the moved file cannot be it (the original was edited after the copy was
// made, so its bytes differ; or it left its store before the copy moved),
// the moved copy is the key's, at once and after a start. Where both held the
// same bytes and went together, the file is as much the original moved as
// the copy: it takes the identifier it carries, and the copy's key shows its
// macro missing rather than playing another.
TEST_F(MacroHomesTest, AKeyGivenAHeldDuplicateThatCannotBeWrittenFollowsItWhenTheOriginalGoesToo) {
  const Kind& k = kKinds[0];
  enum class Original { Deleted, Moved, DeletedBefore };
  struct Case {
    const char* what;
    bool edited;  // the original was edited after the copy was made
    Original original;
    bool followed;  // the moved copy is the key's
  };
  const Case cases[] = {
      {"an edited original deleted with it", true, Original::Deleted, true},
      {"an edited original moved as copy-then-delete with it", true, Original::Moved, true},
      {"the original deleted and taken in before", false, Original::DeletedBefore, true},
      {"an original of the same bytes deleted with it", false, Original::Deleted, false},
  };
  const std::string to = m_dir.dir() + "Mac/Games/Alpha (copy).mcf";
  const std::string away = m_dir.dir() + "Mac/Away/Alpha.mcf";
  for (const bool fullDisk : {false, true}) {
    for (const Case& c : cases) {
      for (const bool closed : {false, true}) {
        SCOPED_TRACE(std::string(fullDisk ? "a full disk" : "a folder it cannot write") + ", " + c.what +
                     (closed ? " while the program is closed" : " while it runs"));
        const std::string copy = File(k, "Shelf/Alpha (copy)");
        DWORD held = 0;
        std::unique_ptr<DiskFull> full;
        if (!GiveUnwrittenDuplicate(k, fullDisk, &held, &full))
          GTEST_SKIP() << "no folder here can be made one the program cannot write";
        ASSERT_NE(held, 0u);
        ASSERT_EQ(IdIn(copy), kId) << "not written";
        full.reset();  // the moves need room
        if (c.edited) {
          ST_MACRO m = MakeMacro(u"Alpha", kId);
          PutEvents(&m, {MakeMacroEvent('B', 1, 10), MakeMacroEvent('B', 0, 10)});
          ASSERT_EQ(save_macro_to_file_mcb(&m, File(k, "Alpha"), 0), 1);
          TakeIn(1);
          ASSERT_NE(m_dir.read("Mac/Alpha.mcf"), m_dir.read("Mac/Shelf/Alpha (copy).mcf"));
        }
        if (c.original == Original::DeletedBefore) {
          fs::remove(File(k, "Alpha"));
          TakeIn(1);
          ASSERT_EQ(k.find(kId), nullptr);
        }
        const auto moveByCopy = [](const std::string& from, const std::string& into) {
          fs::create_directories(fs::path(into).parent_path());
          fs::copy_file(from, into);
          fs::remove(from);
        };
        if (c.original == Original::Moved)
          moveByCopy(File(k, "Alpha"), away);
        else
          fs::remove(File(k, "Alpha"));
        moveByCopy(copy, to);
        if (closed)
          Start();
        else
          TakeIn(1);
        for (int start = 0; start < 2; ++start) {
          SCOPED_TRACE(start ? "after a start" : "at once");
          if (c.followed) {
            ASSERT_NE(k.find(held), nullptr) << "the key shows Macro - missing";
            EXPECT_EQ(HomeOf(k, held), to);
            EXPECT_EQ(MacroName(k.find(held)), u"Alpha (copy)");
          } else {
            EXPECT_EQ(k.find(held), nullptr);
          }
          if (c.original == Original::Moved) {
            EXPECT_EQ(HomeOf(k, kId), away) << "the original lost its identifier";
            EXPECT_EQ(k.count(), 2);
          } else {
            EXPECT_EQ(HomeOf(k, kId), c.followed ? std::string() : to);
            EXPECT_EQ(k.count(), 1);
          }
          EXPECT_EQ(IdIn(to), kId) << "the moved copy was written";
          Start();
        }
      }
    }
  }
}

// Two duplicates of one macro given to two keys, neither of which can be
// written, and moved as copy-then-delete while the original stays: both
// hold the same bytes and carry the same identifier, so that only a name
// tells which arriving file is which copy. A file that kept a copy's name is
// that copy, at once and after a start; where no name tells (both renamed
// on the way), neither is followed: those keys show their macros missing
// (Apply names them), and the moved files are copies of their own.
TEST_F(MacroHomesTest, KeysGivenAlikeDuplicatesThatCannotBeWrittenFollowThemByTheirNames) {
  const Kind& k = kKinds[0];
  struct Case {
    const char* what;
    const char* to[2];  // where each copy goes, below Mac (empty: deleted)
    bool followed[2];
    int count;  // records in the store then
  };
  const Case cases[] = {
      {"both moved keeping their names", {"Games/Alpha (copy)", "Games/Alpha (copy 2)"}, {true, true}, 3},
      {"one moved keeping its name, the other deleted", {"Games/Alpha (copy)", ""}, {true, false}, 2},
      {"the other moved keeping its name, the one deleted", {"", "Games/Alpha (copy 2)"}, {false, true}, 2},
      {"both moved under other names", {"Games/Beta", "Games/Gamma"}, {false, false}, 3},
  };
  const std::vector<std::string> copies = {"Alpha (copy)", "Alpha (copy 2)"};
  for (const bool fullDisk : {false, true}) {
    for (const Case& c : cases) {
      for (const bool closed : {false, true}) {
        SCOPED_TRACE(std::string(fullDisk ? "a full disk" : "a folder it cannot write") + ", " + c.what +
                     (closed ? " while the program is closed" : " while it runs"));
        std::vector<DWORD> held;
        std::unique_ptr<DiskFull> full;
        if (!GiveUnwrittenDuplicates(k, fullDisk, copies, &held, &full))
          GTEST_SKIP() << "no folder here can be made one the program cannot write";
        ASSERT_NE(held[0], 0u);
        ASSERT_NE(held[1], 0u);
        full.reset();  // the moves need room
        for (size_t i = 0; i < 2; ++i) {
          const std::string from = File(k, "Shelf/" + copies[i]);
          ASSERT_EQ(IdIn(from), kId) << "not written";
          if (*c.to[i]) {
            fs::create_directories(fs::path(File(k, c.to[i])).parent_path());
            fs::copy_file(from, File(k, c.to[i]));
          }
        }
        for (const std::string& copy : copies) fs::remove(File(k, "Shelf/" + copy));
        if (closed)
          Start();
        else
          TakeIn(1);
        for (int start = 0; start < 2; ++start) {
          SCOPED_TRACE(start ? "after a start" : "at once");
          for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(copies[i]);
            if (c.followed[i]) {
              ASSERT_NE(k.find(held[i]), nullptr) << "the key shows Macro - missing";
              EXPECT_EQ(HomeOf(k, held[i]), File(k, c.to[i]));
            } else {
              EXPECT_EQ(k.find(held[i]), nullptr);
            }
          }
          EXPECT_EQ(HomeOf(k, kId), File(k, "Alpha")) << "the original lost its identifier";
          EXPECT_EQ(k.count(), c.count);
          Start();
        }
      }
    }
  }
}

// Whether a file is the macro a key names that did not load (the editors
// neither delete nor move such a file) is decided by the one rule of which
// macro a file is, not by the identifier it carries: a copy whose own
// identifier could not be written is that copy's macro, also once the
// original it carries the identifier of is gone; a file of an identifier no
// stored macro has, met by no walk yet, is the key's macro.
TEST_F(MacroHomesTest, AFileIsTheUnloadedMacroOfAKeyOnlyWhenTheRuleMakesItThatMacro) {
  constexpr DWORD kOther = 0x345699;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    Clear();
    g_ProList.RemoveAll();
    PROFILE made;
    g_ProList.NewProfile(u"Game", &made);
    for (const DWORD id : {kId, kOther}) {
      KeyInfo& key = made.Ms.Mode[0].Keys[0][id == kId ? 3 : 4];
      key.dwFuncCode = MakeFuncCode(k.kind == MACRO_KIND_BULLET ? FUN_TYPE_BULLET : FUN_TYPE_MACRO, 0);
      key.dwMacroId = id;
    }
    ASSERT_NE(g_ProList.AddProfile(&made), nullptr);
    Put(k, "Zeta", u"Zeta", kId);
    Start();
    fs::create_directories(m_dir.dir() + k.root + "/Shelf");
    fs::copy_file(File(k, "Zeta"), File(k, "Shelf/Zeta"));
    {
      DiskFull full(1000);  // the copy's own identifier cannot be written
      Start();
    }
    fs::remove(File(k, "Zeta"));
    TakeIn(1);
    ASSERT_EQ(k.find(kId), nullptr);
    ASSERT_EQ(IdIn(File(k, "Shelf/Zeta")), kId);
    EXPECT_FALSE(HoldsNamedUnloadedMacro(File(k, "Shelf/Zeta"), k.kind)) << "the copy is a macro of its own";
    EXPECT_FALSE(HoldsNamedUnloadedMacro(m_dir.dir() + k.root + "/Shelf", k.kind));

    Put(k, "Later/Other", u"Other", kOther);
    EXPECT_TRUE(HoldsNamedUnloadedMacro(File(k, "Later/Other"), k.kind));
    EXPECT_TRUE(HoldsNamedUnloadedMacro(m_dir.dir() + k.root + "/Later", k.kind));
  }
  g_ProList.RemoveAll();
}

// The homes' file, exactly: one line a home, numbers in hexadecimal, the
// path below the data folder with blanks and '%' escaped; read back as the
// last run's homes.
TEST_F(MacroHomesTest, TheHomesFileHoldsEachHomeOnALineAndReadsBack) {
  MACRO_HOME a;
  a.path = m_dir.dir() + "Mac/Sub folder/100%.mcf";
  a.dev = 0x801;
  a.ino = 0x1234;
  a.bytes = {1480, 0x0123456789abcdefull};
  PutMacroHome(MACRO_KIND_MACRO, 0x345678, a);
  MACRO_HOME b;
  b.path = m_dir.dir() + "BMac/Shelf/Fire.mcb";
  b.dev = 0x801;
  b.ino = 0x99;
  b.bytes = {1480, 0xfedcba9876543210ull};
  b.given = true;
  b.held = true;
  b.carried = 0x11;
  PutMacroHome(MACRO_KIND_BULLET, 0x2a, b);
  ASSERT_TRUE(SaveMacroHomes());
  // In the state folder, named for this data folder; nothing in the data
  // folder.
  const std::string record = MacroHomesRecordPath();
  EXPECT_EQ(record.rfind(g_szStateDir + "macrohomes-", 0), 0u) << record;
  EXPECT_FALSE(fs::exists(m_dir.file(kMacroHomesFileName)));
  EXPECT_EQ(Record(),
            "morvak macro homes 1\n"
            "0 345678 345678 0 801 1234 5c8 123456789abcdef Mac/Sub%20folder/100%25.mcf\n"
            "1 2a 11 1 801 99 5c8 fedcba9876543210 BMac/Shelf/Fire.mcb\n");

  ForgetMacroHomes();
  ASSERT_TRUE(LoadLastRunMacroHomes());
  MACRO_HOME back;
  ASSERT_TRUE(FindLastRunHome(MACRO_KIND_MACRO, 0x345678, &back));
  EXPECT_EQ(back.path, a.path);
  EXPECT_EQ(back.ino, a.ino);
  EXPECT_EQ(back.bytes, a.bytes);
  EXPECT_FALSE(back.given);
  DWORD id = 0;
  ASSERT_TRUE(FindLastRunHomeAt(MACRO_KIND_BULLET, b.path, &id, &back));
  EXPECT_EQ(id, 0x2au);
  EXPECT_TRUE(back.given);
  EXPECT_TRUE(back.held);
  EXPECT_EQ(back.carried, 0x11u);
}

// A start that knows no home and finds no homes file writes none (nothing
// to keep costs the first start nothing); once homes were kept, a start that
// finds no macro any more replaces them with none.
TEST_F(MacroHomesTest, TheHomesFileIsWrittenOnlyWhenThereIsSomethingToKeepOrToReplace) {
  const Kind& k = kKinds[0];
  Start();
  EXPECT_FALSE(fs::exists(MacroHomesRecordPath())) << "a first start without macros";
  Put(k, "Zeta", u"Zeta", kId);
  Start();
  ASSERT_NE(Record().find("Mac/Zeta.mcf"), std::string::npos);
  fs::remove(File(k, "Zeta"));
  Start();
  EXPECT_EQ(Record(), std::string(kMacroHomesHeader) + "\n") << "no home left";
}

// The program's end asked for while a start walks many copies made while it
// was closed: the walk, and the writes of the copies' new identifiers with
// it, stop between files; a take-in then reads and writes nothing and
// removes no macro; the next start renumbers the rest.
namespace stopcount {
std::atomic<int> g_asks{0};
int g_after = 0;
bool Asked() { return ++g_asks > g_after; }
}  // namespace stopcount

TEST_F(MacroHomesTest, TheProgramsEndStopsTheStartsWritesAndTheTakeInsBetweenFiles) {
  const Kind& k = kKinds[0];
  Put(k, "Original", u"Original", kId);
  Start();  // its home is recorded
  constexpr int kCopies = 300;
  for (int i = 0; i < kCopies; ++i) fs::copy_file(File(k, "Original"), File(k, "Copy " + std::to_string(1000 + i)));
  auto renumbered = [&] {
    int n = 0;
    for (int i = 0; i < kCopies; ++i) n += IdIn(File(k, "Copy " + std::to_string(1000 + i))) != kId;
    return n;
  };
  stopcount::g_asks = 0;
  stopcount::g_after = 40;
  SetMacroWalkStop(stopcount::Asked);
  FreeMacroList();
  ForgetMacroHomes();
  folders::ForgetKnownFiles();
  const MACRO_LOAD_LEFT left = LoadOrgMacros();
  EXPECT_TRUE(left.bStopped);
  const int written = renumbered();
  EXPECT_LE(written, 40) << "no file written after the stop";
  const int stored = GetMacroCount();
  EXPECT_FALSE(TakeInMacroFolders());
  EXPECT_EQ(renumbered(), written) << "a take-in after the stop writes nothing";
  EXPECT_EQ(GetMacroCount(), stored) << "and removes nothing";

  // The next start, nobody asking for the end, finishes what the stopped
  // one left.
  SetMacroWalkStop(nullptr);
  Start();
  EXPECT_EQ(renumbered(), kCopies);
  EXPECT_EQ(GetMacroCount(), kCopies + 1);
  EXPECT_EQ(HomeOf(k, kId), File(k, "Original")) << "the original keeps the identifier";
}

// The record is the program's, not the user's: read line by line, a line
// that does not read (damaged, cut short, naming a place outside the macro
// folders) or repeats an identifier or a path costs only that line; a record
// that does not read at all (not one, too long, a link, a FIFO) is no
// knowledge. Either way the start goes on, logs it, tells nobody, keeps no
// copy aside, follows no link, waits on no FIFO, and records the homes anew.
TEST_F(MacroHomesTest, ADamagedRecordCostsOnlyItsBadLinesAndIsNeverToldNorKeptAside) {
  const Kind& k = kKinds[0];
  Put(k, "Zeta", u"Zeta", kId);
  Put(k, "Eta", u"Eta", kId + 1);
  Start();
  const std::string record = MacroHomesRecordPath();
  const std::string good = Record();
  const size_t zeta = good.find("Mac/Zeta.mcf");
  ASSERT_NE(zeta, std::string::npos);
  // The record's lines of Eta and Zeta (Eta's identifier sorts after).
  const std::string header = std::string(kMacroHomesHeader) + "\n";
  const std::string zetaLine = good.substr(header.size(), good.find('\n', header.size()) + 1 - header.size());
  const std::string etaLine = good.substr(header.size() + zetaLine.size());
  ASSERT_NE(etaLine.find("Mac/Eta.mcf"), std::string::npos) << good;
  const std::string bad = "0 345678 345678 0 1 2 5c8 0 ";
  struct Case {
    const char* what;
    std::string text;  // empty: a link or FIFO, below
    bool etaKnown;     // the good line still read
  };
  const Case cases[] = {
      {"a damaged line", header + "\x01\xff not a home\n" + etaLine, true},
      {"a path outside the macro folders", header + bad + "Mac/../../etc/x.mcf\n" + etaLine, true},
      {"an identifier twice", header + etaLine + zetaLine.substr(0, 2) + etaLine.substr(2, 6) + zetaLine.substr(8),
       true},
      {"a path twice", header + etaLine + bad + "Mac/Eta.mcf\n", true},
      {"the last line cut short", header + etaLine + zetaLine.substr(0, zetaLine.size() - 1), true},
      {"not a record", "\x01\xff not homes at all\n" + etaLine, false},
      {"too long", header + etaLine + std::string(kMacroHomesMaxBytes, '#') + "\n", false},
      {"a link", "", false},
      {"a FIFO", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(record);
    const std::string elsewhere = m_dir.file("elsewhere.txt");
    if (!c.text.empty()) {
      std::ofstream(record, std::ios::binary) << c.text;
    } else if (std::string(c.what) == "a link") {
      std::ofstream(elsewhere, std::ios::binary) << header << etaLine;
      fs::create_symlink(elsewhere, record);
    } else {
      ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    }
    g_captured.clear();
    ForgetMacroHomes();
    EXPECT_EQ(LoadLastRunMacroHomes(), c.etaKnown);
    EXPECT_EQ(FindLastRunHome(MACRO_KIND_MACRO, kId + 1, nullptr), c.etaKnown);
    EXPECT_FALSE(FindLastRunHome(MACRO_KIND_MACRO, kId, nullptr)) << "Zeta's line was the bad one";
    EXPECT_TRUE(Logged(c.etaKnown ? "did not read and were passed over" : "Macro homes of the last run"));
    Start();
    ASSERT_NE(FindMacro(kId), nullptr);
    ASSERT_NE(FindMacro(kId + 1), nullptr);
    EXPECT_EQ(m_box.Texts(), std::vector<std::string>{}) << "the record is nothing of the user's";
    for (const std::string& folder : {g_szStateDir, m_dir.dir()})
      for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(kDamagedMark), std::string::npos) << name;
        EXPECT_EQ(name.find(kReplacedMark), std::string::npos) << name;
      }
    struct stat st {};
    ASSERT_EQ(lstat(record.c_str(), &st), 0);
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(Record(), good) << "recorded anew";
    } else if (S_ISLNK(st.st_mode)) {
      EXPECT_EQ(m_dir.read("elsewhere.txt"), header + etaLine) << "nothing written through the link";
    }
    fs::remove(record);
    fs::remove(elsewhere);
  }
}

// Earlier versions kept the record in the data folder, which users sync and
// back up: the first start moves it to the state folder (the homes it held
// decide as before) and removes it from the data folder; a file of that name
// that is no record stays. A start after that reads the state folder's.
TEST_F(MacroHomesTest, TheRecordOfAnEarlierVersionMovesFromTheDataFolderToTheStateFolder) {
  const Kind& k = kKinds[0];
  Put(k, "Zeta", u"Zeta", kId);
  Start();
  const std::string record = MacroHomesRecordPath();
  const std::string kept = Record();
  // As an earlier version left it: in the data folder only.
  fs::rename(record, m_dir.file(kMacroHomesFileName));
  // A copy made while the program was closed, first in folder order: the
  // moved record still tells the original.
  fs::copy_file(File(k, "Zeta"), File(k, "A copy"));
  Start();
  EXPECT_FALSE(fs::exists(m_dir.file(kMacroHomesFileName))) << "moved out of the data folder";
  EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
  EXPECT_NE(IdIn(File(k, "A copy")), kId);
  EXPECT_NE(Record().find("Mac/A%20copy.mcf"), std::string::npos) << "kept in the state folder since";
  EXPECT_TRUE(Logged("Macro homes moved from"));
  EXPECT_EQ(m_box.Texts(), std::vector<std::string>{});

  // A file of that name that is no record is not the program's to remove.
  fs::remove(record);
  m_dir.write(kMacroHomesFileName, "my notes\n");
  Start();
  EXPECT_EQ(m_dir.read(kMacroHomesFileName), "my notes\n");
  EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
  EXPECT_EQ(m_box.Texts(), std::vector<std::string>{});
}

// A record replaced while the program runs (a backup of the state folder
// put back, another run's) is written over at the next change, logged,
// never kept aside nor told; the next start reads the homes this run had.
TEST_F(MacroHomesTest, ARecordReplacedWhileTheProgramRunsIsWrittenAnewAndNotTold) {
  const Kind& k = kKinds[0];
  Put(k, "Zeta", u"Zeta", kId);
  Start();
  const std::string record = MacroHomesRecordPath();
  const std::string other = std::string(kMacroHomesHeader) + "\n0 1 1 0 1 2 5c8 0 Mac/Elsewhere.mcf\n";
  fs::remove(record);
  std::ofstream(record, std::ios::binary) << other;
  g_captured.clear();
  Put(k, "Eta", u"Eta", kId + 1);
  SetMacroHome(MACRO_KIND_MACRO, kId + 1, File(k, "Eta"));
  EXPECT_TRUE(Logged("was replaced since this run read or wrote it"));
  EXPECT_EQ(m_box.Texts(), std::vector<std::string>{});
  for (const auto& e : fs::directory_iterator(g_szStateDir))
    EXPECT_EQ(e.path().filename().string().find('-', 11), std::string::npos) << e.path();
  fs::copy_file(File(k, "Zeta"), File(k, "A copy"));
  Start();
  EXPECT_EQ(HomeOf(k, kId), File(k, "Zeta"));
  EXPECT_EQ(HomeOf(k, kId + 1), File(k, "Eta"));
  EXPECT_NE(IdIn(File(k, "A copy")), kId);
  EXPECT_EQ(Record().find("Elsewhere"), std::string::npos);
  EXPECT_EQ(m_box.Texts(), std::vector<std::string>{});
}

}  // namespace
