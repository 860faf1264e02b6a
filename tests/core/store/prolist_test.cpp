#include "core/store/prolist.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "core/store/keepfile.h"
#include "core/store/linkhold.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "store_fixture.h"
#include "support/filekinds.h"
#include "support/fusemount.h"
#include "support/killateachchange.h"

using testsupport::KindAt;
using testsupport::MakeNode;

namespace {

class CTestMouse : public IProfileDefaults {
 public:
  void InitProfile(PROFILE* p) override {
    InitMsProfile(p);
    ++calls;
  }
  int calls = 0;
};

class CTestKeyboard : public IProfileDefaults {
 public:
  void InitProfile(PROFILE* p) override { p->Kb.nLayer = 0x4B; }
};

std::string Image(const PROFILE& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

class ProListTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_ProList.m_pMsDev = &m_mouse;
  }
  // Adds a new profile named after its position.
  PROFILE* Add(int i) {
    PROFILE tmp;
    g_ProList.NewProfile(FromUtf8("Profile " + std::to_string(i)).c_str(), &tmp);
    return g_ProList.AddProfile(&tmp);
  }
  // A pro.dct of twelve slots from records (fewer: zero slots follow).
  std::string Dct(const std::vector<PROFILE>& slots) {
    std::string b(PRO_DCT_SIZE, '\0');
    for (size_t i = 0; i < slots.size(); ++i) std::memcpy(b.data() + i * PROFILE_SIZE, &slots[i], PROFILE_SIZE);
    return b;
  }
  PROFILE Rec(DWORD id, const char16_t* name) {
    PROFILE p{};
    p.dwMagic = PROFILE_MAGIC;
    p.dwId = id;
    U16Copy(p.szName, name);
    return p;
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> n;
    g_ProList.ForEach([&](PROFILE* p) { n.push_back(U16Str(p->szName)); });
    return n;
  }
  // The contents of the kept copies of a file ("<name>.damaged-..."), by name.
  std::vector<std::string> KeptFiles(const std::string& name) {
    std::vector<std::string> names, out;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
      const std::string n = e.path().filename().string();
      if (n.rfind(name + ".damaged-", 0) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) out.push_back(m_dir.read(n));
    return out;
  }
  CTestMouse m_mouse;
};

}  // namespace

TEST_F(ProListTest, TwelveProfilesSaveAndReloadByteForByte) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(Add(i), nullptr);
  EXPECT_EQ(m_mouse.calls, 12);
  std::vector<std::string> before;
  g_ProList.ForEach([&](PROFILE* p) { before.push_back(Image(*p)); });

  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string file = m_dir.read("pro.dct");
  ASSERT_EQ(file.size(), 675072u);
  EXPECT_EQ(file.substr(0, PROFILE_SIZE), before[0]);
  EXPECT_EQ(file.substr(11 * PROFILE_SIZE), before[11]);

  g_ProList.RemoveAll();
  ASSERT_EQ(g_ProList.LoadProfiles(), 12);
  std::vector<std::string> after;
  g_ProList.ForEach([&](PROFILE* p) { after.push_back(Image(*p)); });
  EXPECT_EQ(after, before);
  EXPECT_EQ(g_ProList.GetCur(), nullptr);  // the caller selects one
}

TEST_F(ProListTest, NoThirteenthProfile) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(Add(i), nullptr);
  EXPECT_EQ(Add(12), nullptr);
  EXPECT_EQ(g_ProList.GetCount(), 12u);
  EXPECT_EQ(g_ProList.AddProfile(nullptr), nullptr);
}

TEST_F(ProListTest, EmptyListSavesTwelveFreeSlots) {
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(m_dir.read("pro.dct"), std::string(PRO_DCT_SIZE, '\0'));
}

TEST_F(ProListTest, SlotsInUseLoadInFileOrder) {
  std::vector<PROFILE> slots = {Rec(1, u"s0"), Rec(2, u"s1"), Rec(3, u"s2"), Rec(0, u"free"), Rec(5, u"s4"),
                                Rec(6, u"foreign")};
  slots[5].dwMagic = 0x12345678;  // not a profile
  m_dir.write("pro.dct", Dct(slots));
  EXPECT_EQ(g_ProList.LoadProfiles(), 4);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"s0", u"s1", u"s2", u"s4"}));
  EXPECT_EQ(g_ProList.GetAt(3)->dwId, 5u);
  EXPECT_EQ(g_ProList.GetAt(4), nullptr);
}

TEST_F(ProListTest, MissingFileEmptiesTheList) {
  Add(0);
  EXPECT_EQ(g_ProList.LoadProfiles(), 0);
  EXPECT_EQ(g_ProList.GetCount(), 0u);
  EXPECT_TRUE(Logged("Open pro file err=2"));
}

// Damaged content from a file is made safe before anyone indexes with it.
TEST_F(ProListTest, LoadedRecordsAreRepaired) {
  PROFILE a = Rec(1, u"a"), b = Rec(1, u"same id");
  for (auto& c : a.szName) c = u'z';
  a.Ms.nMode = 0xFFFFFFFF;
  a.Ms.Mode[1].nKeySet = 77;
  // Selected lighting effects out of range count as the default, 0; those in
  // range (the two-light layout's bytes 0 and 2 included) are kept.
  gVar.Kb.EffectNum = 13;
  a.Ms.Mode[0].Led.dwEffect = 99;
  a.Ms.Mode[1].Led.dwEffect = 0x000D0005;
  a.Ms.Mode[2].Led.dwEffect = 0x00000105;
  a.Kb.Led.nSelected = 42;
  a.Kb.Led.nCurGameGroup = 15;
  a.Pad.Led.nSelected = 77;
  b.Kb.Led.nSelected = 13;  // per-key colours
  b.Pad.Led.nSelected = 10;
  m_dir.write("pro.dct", Dct({a, b}));
  ASSERT_EQ(g_ProList.LoadProfiles(), 2);
  PROFILE* p = g_ProList.GetAt(0);
  EXPECT_EQ(U16Str(p->szName).size(), 19u);
  EXPECT_EQ(p->Ms.nMode, 0u);
  EXPECT_EQ(p->Ms.Mode[1].nKeySet, 0u);
  EXPECT_EQ(p->Ms.Mode[0].Led.dwEffect, 0u);
  EXPECT_EQ(p->Ms.Mode[1].Led.dwEffect, 0x000D0005u);
  EXPECT_EQ(p->Ms.Mode[2].Led.dwEffect, 0u);
  EXPECT_EQ(p->Kb.Led.nSelected, 0u);
  EXPECT_EQ(p->Kb.Led.nCurGameGroup, 0u);
  EXPECT_EQ(p->Pad.Led.nSelected, 0u);
  EXPECT_EQ(g_ProList.GetAt(1)->Kb.Led.nSelected, 13u);
  EXPECT_EQ(g_ProList.GetAt(1)->Pad.Led.nSelected, 10u);
  // A repeated identifier gets a fresh one, so each record can be found and deleted alone.
  EXPECT_EQ(g_ProList.GetAt(0)->dwId, 1u);
  EXPECT_NE(g_ProList.GetAt(1)->dwId, 1u);
  g_ProList.RemoveById(g_ProList.GetAt(1)->dwId);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{std::u16string(19, u'z')}));
}

TEST_F(ProListTest, FailedSaveKeepsThePreviousFile) {
  Add(0);
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string old = m_dir.read("pro.dct");
  Add(1);
  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  }
  EXPECT_EQ(m_dir.read("pro.dct"), old);
  EXPECT_TRUE(Logged("Save pro: WriteFile err="));
  ASSERT_EQ(m_box.Entries().size(), 1u);
  EXPECT_EQ(m_box.Entries()[0].caption, "Error");
  EXPECT_NE(m_box.Entries()[0].text.find("pro.dct"), std::string::npos);

  if (geteuid() != 0) {  // a read-only folder stops only ordinary users
    chmod(m_dir.path().c_str(), 0500);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
    chmod(m_dir.path().c_str(), 0700);
    EXPECT_EQ(m_dir.read("pro.dct"), old);
  }
}

// pro.dct and curid.dct that the user made symbolic links into another
// folder (a synced or backed-up one) stay links when the profiles are saved:
// the files they name get the new bytes and keep their permissions, and a
// link to a file not there yet makes that file.
TEST_F(ProListTest, ProfileFilesThatAreLinksStayLinksAndTheirTargetsGetTheSave) {
  TempDir synced;
  std::filesystem::create_directories(synced.file("ids"));
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), m_dir.file("pro.dct").c_str()), 0);
  ASSERT_EQ(symlink(synced.file("ids/curid.dct").c_str(), m_dir.file("curid.dct").c_str()), 0);
  // An earlier save (of no profiles) made the file the link names; the user
  // gave it other permissions since.
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(chmod(synced.file("pro.dct").c_str(), 0600), 0);
  PROFILE* p = Add(0);
  p->dwId = 0x01020304;
  g_ProList.SetCur(p);

  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);
  for (const char* name : {"pro.dct", "curid.dct"})
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file(name))) << name;
  const std::string saved = synced.read("pro.dct");
  ASSERT_EQ(saved.size(), PRO_DCT_SIZE);
  EXPECT_EQ(saved.substr(0, PROFILE_SIZE), Image(*p));
  struct stat st{};
  ASSERT_EQ(stat(synced.file("pro.dct").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(synced.read("ids/curid.dct"), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(g_ProList.ReadCurId(), 0x01020304u);
  EXPECT_TRUE(m_box.Entries().empty());
}

TEST_F(ProListTest, CurrentIdentifierFile) {
  EXPECT_EQ(g_ProList.ReadCurId(), 0u);  // missing
  EXPECT_EQ(g_ProList.WriteCurId(), 1);  // no current record: nothing written
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("curid.dct")));

  PROFILE* p = Add(0);
  p->dwId = 0x00ABCDEF;
  g_ProList.SetCur(p);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);
  EXPECT_EQ(m_dir.read("curid.dct"), std::string("\xEF\xCD\xAB\x00", 4));
  EXPECT_EQ(g_ProList.ReadCurId(), 0x00ABCDEFu);

  m_dir.write("curid.dct", "\x34\x12");
  EXPECT_EQ(g_ProList.ReadCurId(), 0x1234u);  // missing bytes count as 0
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("curid.dct"))) << "a short file is kept under another name";
  EXPECT_EQ(KeptFiles("curid.dct"), (std::vector<std::string>{std::string("\x34\x12")}));
  m_dir.write("curid.dct", "\x01\x02\x03\x04\x05");
  EXPECT_EQ(g_ProList.ReadCurId(), 0x04030201u);
  EXPECT_EQ(KeptFiles("curid.dct").size(), 1u) << "a longer one reads as its first four bytes";

  {
    DiskFull full(2);
    EXPECT_EQ(g_ProList.WriteCurId(), 0);
  }
  EXPECT_EQ(g_ProList.ReadCurId(), 0x04030201u);
}

TEST_F(ProListTest, ListOperations) {
  CTestKeyboard kb;
  g_ProList.m_pKbDev = &kb;
  PROFILE* a = Add(0);
  PROFILE* b = Add(1);
  PROFILE* c = Add(2);
  EXPECT_EQ(a->Kb.nLayer, 0x4Bu);  // the keyboard's defaults after the mouse's
  EXPECT_EQ(g_ProList.IndexOf(c), 2);
  EXPECT_EQ(g_ProList.IndexOf(nullptr), -1);
  PROFILE outside{};
  EXPECT_EQ(g_ProList.IndexOf(&outside), -1);
  EXPECT_EQ(g_ProList.FindById(b->dwId), b);
  EXPECT_EQ(g_ProList.FindById(0xFFFFFFFF), nullptr);

  g_ProList.SetCur(b);
  g_ProList.SetCur(&outside);  // not in the list: ignored
  EXPECT_EQ(g_ProList.GetCur(), b);

  const DWORD bid = b->dwId;
  g_captured.clear();
  g_ProList.RemoveById(bid);
  EXPECT_EQ(g_ProList.GetCur(), nullptr);
  EXPECT_EQ(g_ProList.GetCount(), 2u);
  EXPECT_TRUE(Logged(StrFormat("ID= 0x%08x", bid)));
  EXPECT_TRUE(Logged("Remove profile("));

  g_ProList.SetCur(a);
  g_ProList.RemoveById(c->dwId);
  EXPECT_EQ(g_ProList.GetCur(), a);
  g_ProList.RemoveAll();
  EXPECT_EQ(g_ProList.GetCur(), nullptr);
  EXPECT_EQ(g_ProList.GetCount(), 0u);
}

// An apply worker copies the current profile under the profile lock: every
// change of the list or of the current record waits for it.
TEST_F(ProListTest, EveryChangeOfTheListOrTheCurrentRecordWaitsForTheProfileLock) {
  using namespace std::chrono_literals;
  m_dir.write("pro.dct", Dct({Rec(7, u"file")}));
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"SetCur", [] { g_ProList.SetCur(g_ProList.GetAt(0)); }},
      {"SetCur(null)", [] { g_ProList.SetCur(nullptr); }},
      {"AddProfile", [this] { Add(9); }},
      {"RemoveById", [] { g_ProList.RemoveById(g_ProList.GetAt(0)->dwId); }},
      {"RemoveAll", [] { g_ProList.RemoveAll(); }},
      {"LoadProfiles", [] { g_ProList.LoadProfiles(); }},
  };
  for (const auto& [name, change] : changes) {
    g_ProList.RemoveAll();
    Add(1);
    Add(2);
    std::atomic<bool> done{false};
    std::thread ui;
    {
      CProfileLock worker;
      ui = std::thread([&] {
        change();
        done = true;
      });
      // The change waits as long as the lock is held: time itself is under
      // test, and a slow machine only shortens what the check sees.
      std::this_thread::sleep_for(50ms);
      EXPECT_FALSE(done) << name << " changed the list while a worker held the lock";
    }
    ui.join();
    EXPECT_TRUE(done) << name;
  }
}

// A pro.dct that does not read is the user's: the next save writes a new
// file beside it, never over it, and the user is told once which file was
// kept and where.
TEST_F(ProListTest, DamagedProfileFileIsKeptByteForByteAndTheUserToldOnce) {
  const std::string full = Dct({Rec(1, u"mine"), Rec(2, u"also mine")});
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"cut inside its first record", full.substr(0, PROFILE_SIZE - 1)},
      {"one byte too long, no profile in it", std::string(PRO_DCT_SIZE + 1, '\x55')},
      {"no profile in it", std::string(PRO_DCT_SIZE, '\x55')},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : damages) {
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    m_box.Clear();
    g_ProList.RemoveAll();
    m_dir.write("pro.dct", bytes);
    Add(9);
    EXPECT_EQ(g_ProList.LoadProfiles(), 0) << what;
    EXPECT_EQ(g_ProList.GetCount(), 0u) << what;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("pro.dct"))) << what << ": kept under another name";
    Add(0);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1) << what;
    EXPECT_EQ(KeptFiles("pro.dct"), std::vector<std::string>{bytes}) << what;
    ASSERT_EQ(m_box.Texts().size(), 1u) << what;
    const std::string text = m_box.Texts()[0];
    EXPECT_NE(text.find("pro.dct could not be read"), std::string::npos) << text;
    EXPECT_NE(text.find("pro.dct.damaged-"), std::string::npos) << text;
    EXPECT_NE(text.find(m_dir.dir()), std::string::npos) << "names the folder: " << text;
    EXPECT_TRUE(Logged("Kept damaged file " + m_dir.file("pro.dct"))) << what;

    // The new file reads: nothing more is kept and nothing more is said.
    EXPECT_EQ(g_ProList.LoadProfiles(), 1) << what;
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_EQ(KeptFiles("pro.dct").size(), 1u) << what;
    EXPECT_EQ(m_box.Texts().size(), 1u) << what;
  }
}

TEST_F(ProListTest, FilesThatReadAreNeverRenamed) {
  // The empty list the program writes, a missing file, and full files.
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(g_ProList.LoadProfiles(), 0);
  std::filesystem::remove(m_dir.file("pro.dct"));
  EXPECT_EQ(g_ProList.LoadProfiles(), 0);
  EXPECT_EQ(g_ProList.ReadCurId(), 0u);
  g_ProList.SetCur(Add(0));
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);
  EXPECT_EQ(g_ProList.LoadProfiles(), 1);
  EXPECT_NE(g_ProList.ReadCurId(), 0u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"curid.dct", "pro.dct"}));
  EXPECT_TRUE(m_box.Texts().empty());
}

// A hard kill in the middle of saving (kill -9, a crash, the power going)
// leaves beside pro.dct and curid.dct only temporary files of the save's
// patterns; after start-up's clean-up the two are whole, the old or the new
// one, and nothing else is there. On every file system: with each rename
// flag and hard links, and where the exchange, or everything, is refused.
class HardKillTest : public ProListTest, public ::testing::WithParamInterface<testsupport::FileSystemCase> {
 protected:
  void SetUp() override {
    m_on = std::make_unique<testsupport::OnFileSystem>(GetParam(), m_dir.path());
    if (!m_on->Unavailable().empty()) GTEST_SKIP() << m_on->Unavailable();
    ProListTest::SetUp();
    folders::RefuseAsFileSystemsDo(GetParam().refusals);
  }

  // Kills a saver of pro.dct and curid.dct (`atEnd`: the end's save, with
  // nobody there to be told) before each of its changes to the disk in
  // turn, from the first to the last. After each, the start's
  // clean-up of the data folder leaves in `files`, the folder the two files
  // are in, the two alone, each whole, the old or the new one, and nothing
  // is told.
  void KillWhileSavingThenStart(const std::string& data, const std::string& files, bool atEnd) {
    const auto read = [&](const char* name) {
      std::string bytes;
      EXPECT_TRUE(folders::ReadFileAll(files + "/" + name, bytes)) << name;
      return bytes;
    };
    PROFILE* a = Add(0);
    PROFILE* b = Add(1);
    // The two states saved in turn: another current profile, another DPI value.
    auto state = [&](int i) {
      g_ProList.SetCur(i % 2 ? b : a);
      a->Ms.Mode[0].Dpi[0].dwX = i % 2 ? 1600 : 800;
    };
    std::set<std::string> lists, curIds;  // every content a save can leave
    for (int i : {0, 1}) {
      state(i);
      ASSERT_EQ(g_ProList.SaveProfiles(), 1);
      ASSERT_EQ(g_ProList.WriteCurId(), 1);
      lists.insert(read("pro.dct"));
      curIds.insert(read("curid.dct"));
    }
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(curIds.size(), 2u);

    // A saver saves the other state, killed before each of its changes to
    // the disk in turn; before the kill pro.dct and curid.dct of the start
    // hold the last full save. Some kills come while a file is being written
    // (they leave a temporary file): a saver that leaves none writes no
    // temporary file.
    int kills = 0, firstInsideAWrite = 0, leftBehind = 0;
    for (;; ++kills) {
      ASSERT_LT(kills, 1000) << "the save makes no end of changes";
      const int other = a->Ms.Mode[0].Dpi[0].dwX == 1600 ? 0 : 1;
      const testsupport::ChangeKill k = testsupport::KillAtChange(kills, [&] {
        if (atEnd) SuppressBoxes([](const std::string&) {});
        state(other);
        g_ProList.SaveProfiles();
        g_ProList.WriteCurId();
      });
      ASSERT_TRUE(k.traced) << k.why;
      if (k.finished) break;
      ASSERT_TRUE(k.killed) << k.why;
      leftBehind = 0;
      for (const auto& e : std::filesystem::directory_iterator(files)) {
        const std::string n = e.path().filename().string();
        if (n == "pro.dct" || n == "curid.dct") continue;
        folders::SaveLeftover l;
        EXPECT_TRUE(folders::IsTempFileName(n) || folders::ParseSaveFileName(n, &l)) << n;
        ++leftBehind;
      }
      if (firstInsideAWrite == 0 && leftBehind > 0) firstInsideAWrite = kills + 1;
      // The start's clean-up, then what it finds.
      EXPECT_LE(SettleSaveLeftovers(data), leftBehind);
      EXPECT_EQ(lists.count(read("pro.dct")), 1u) << "after kill " << kills;
      EXPECT_EQ(curIds.count(read("curid.dct")), 1u) << "after kill " << kills;
      std::vector<std::string> left;
      for (const auto& e : std::filesystem::directory_iterator(files)) left.push_back(e.path().filename());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"curid.dct", "pro.dct"})) << "after kill " << kills;
      // The next saver starts as the program does: it reads what the kill left.
      ASSERT_EQ(g_ProList.LoadProfiles(), 2);
      a = g_ProList.GetAt(0);
      b = g_ProList.GetAt(1);
      g_ProList.ReadCurId();
    }
    ASSERT_GT(firstInsideAWrite, 0) << "none of " << kills << " kills came while a file was being written";
    std::printf("Kill %d of %d was the first to come while a file was being written.\n", firstInsideAWrite, kills);
    RecordProperty("first_kill_inside_a_write", firstInsideAWrite);

    EXPECT_EQ(g_ProList.LoadProfiles(), 2);
    EXPECT_TRUE(KeptFiles("pro.dct").empty());
    EXPECT_TRUE(m_box.Texts().empty());
    TellKeptAtLastEnd();
    EXPECT_TRUE(m_box.Texts().empty()) << "nothing kept, nothing to tell at the next start";
  }
  std::unique_ptr<testsupport::OnFileSystem> m_on;  // unmounted before m_dir goes
};

TEST_P(HardKillTest, AHardKillWhileSavingLeavesWholeFilesAndOnlyTemporaryFilesThatStartUpRemoves) {
  KillWhileSavingThenStart(m_dir.dir(), m_dir.path(), false);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"curid.dct", "pro.dct"}));
}

// The same with pro.dct and curid.dct links into another folder (a synced
// one, here the folder on the file system under test), the data folder on
// the local disk: the saves write beside the links' files, and the start's
// clean-up of the data folder settles what a kill left there; the links stay
// links. So also for the end's save, with nobody there to be told.
TEST_P(HardKillTest, AHardKillWhileSavingThroughLinksLeavesWholeFilesBesideTheirFiles) {
  for (bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "the end's save" : "a save");
    TempDir data;
    for (const char* name : {"pro.dct", "curid.dct"}) {
      std::filesystem::remove(m_dir.file(name));
      ASSERT_EQ(symlink(m_dir.file(name).c_str(), data.file(name).c_str()), 0);
    }
    g_szAppDataDir = data.dir();
    g_ProList.RemoveAll();
    folders::ForgetKnownFiles();
    KillWhileSavingThenStart(data.dir(), m_dir.path(), atEnd);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data.path())) {
      names.push_back(e.path().filename());
      EXPECT_TRUE(std::filesystem::is_symlink(e.path())) << e.path();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"curid.dct", "pro.dct"}));
    g_szAppDataDir = m_dir.dir();
  }
}

// A file of the user's that a save takes the place of is never lost to a
// hard kill: whenever the kill comes, after the start's clean-up each such
// file is pro.dct itself, kept beside it, or still where it came from.
TEST_P(HardKillTest, AFileASaveTakesThePlaceOfIsNeverLostToAHardKill) {
  Add(0);
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string progress = m_dir.file("progress");
  auto theirs = [](int i) { return "the user's file of round " + std::to_string(i); };
  for (int kill = 0;; ++kill) {
    ASSERT_LT(kill, 1000) << "the round makes no end of changes";
    std::filesystem::remove(progress);
    // Two rounds, killed before their change to the disk number `kill`; the
    // last runs to its end.
    const testsupport::ChangeKill k = testsupport::KillAtChange(kill, [&] {
      for (int i = 0; i < 2; ++i) {
        // As a synchronising program puts a file in place, then a save.
        const std::string incoming = m_dir.file("incoming-" + std::to_string(i));
        std::ofstream(incoming, std::ios::binary) << theirs(i);
        std::ofstream(progress, std::ios::app) << i << "\n";
        std::rename(incoming.c_str(), g_ProList.ProDctPath().c_str());
        g_ProList.SaveProfiles();
      }
    });
    ASSERT_TRUE(k.traced) << k.why;
    ASSERT_TRUE(k.killed || k.finished) << k.why;
    SettleSaveLeftovers(m_dir.dir());
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
      const std::string n = e.path().filename().string();
      if (n == "pro.dct" || n.rfind("pro.dct.", 0) == 0 || n.rfind("incoming-", 0) == 0) found.insert(m_dir.read(n));
      EXPECT_FALSE(n[0] == '.') << n << " left after the start's clean-up, kill " << kill;
    }
    std::string rounds = m_dir.read("progress");
    const int last = std::count(rounds.begin(), rounds.end(), '\n') - 1;
    for (int i = 0; i <= last; ++i) EXPECT_EQ(found.count(theirs(i)), 1u) << "round " << i << " of kill " << kill;
    // The next round begins afresh.
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
      const std::string n = e.path().filename().string();
      if (n != "pro.dct" && n != "curid.dct") std::filesystem::remove(e.path());
    }
    folders::ForgetKnownFiles();
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    if (k.finished) break;
  }
}

// Where no rename can put a save's file in place without replacing what
// arrives there, the save copies it into a file made anew; a stop in the
// middle of that copy leaves the start a cut copy beside the whole one,
// which the start completes. Whatever else stands in the file's place
// stays as it is.
TEST_P(HardKillTest, ACopyAStopCutShortIsCompletedAtTheNextStartAndNoOtherFileIsTakenForIt) {
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i * 7 % 26);
  const folders::ContentMark written{bytes.size(), folders::ContentDigest(folders::kDigestBasis, bytes.data(),
                                                                          bytes.size())};
  struct Case {
    const char* what;
    std::string there;  // in pro.dct's place when the start comes
    bool completed;
  };
  const std::vector<Case> cases = {
      {"a cut copy", bytes.substr(0, 70000), true},
      {"the empty file the copy begins with", "", true},
      {"all but the last byte", bytes.substr(0, bytes.size() - 1), true},
      {"a shorter file of other bytes", "the user's short file", false},
      {"a cut copy whose last byte differs", bytes.substr(0, 69999) + "#", false},
      {"the whole file and more", bytes + "more", false},
  };
  for (const Case& c : cases) {
    std::string leftover = folders::SaveFileTemplate(g_ProList.ProDctPath(), written, nullptr);
    leftover.replace(leftover.size() - folders::kTempRandomChars, folders::kTempRandomChars, "AbCdEf");
    std::ofstream(leftover, std::ios::binary) << bytes;
    m_dir.write("pro.dct", c.there);
    SettleSaveLeftovers(m_dir.dir());
    EXPECT_EQ(m_dir.read("pro.dct") == bytes, c.completed) << c.what;
    if (!c.completed) EXPECT_EQ(m_dir.read("pro.dct"), c.there) << c.what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"pro.dct"}) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, HardKillTest, ::testing::ValuesIn(testsupport::kFileSystemCases),
                         testsupport::FileSystemCaseName);

namespace {

const std::string kTextDir = std::string(MORVAK_SOURCE_DIR) + "/data/Text/";

// A record of pro.dct with one bit of its magic flipped.
PROFILE FlippedMagic(PROFILE p) {
  p.dwMagic ^= 0x00010000;
  return p;
}

}  // namespace

// A record that does not load is the user's too: the whole file is kept aside
// byte for byte before the next save writes the profiles that did load, and
// the user is told, in the chosen language, which records were left out: by
// their place in the file and, when it reads, their name.
TEST_F(ProListTest, AFileWithARecordThatDoesNotLoadIsKeptAndTheUserToldWhichProfileWasLeftOut) {
  PROFILE noName = FlippedMagic(Rec(7, u""));
  std::fill(std::begin(noName.szName), std::end(noName.szName), u'\x01');  // no text, no end
  const std::string bytes =
      Dct({Rec(1, u"first"), FlippedMagic(Rec(2, u"Gaming")), Rec(3, u"third"), Rec(0, u"lost id"), noName});
  struct Language {
    const char* folder;
    std::vector<std::string> says;
  };
  const std::vector<Language> languages = {
      {"English",
       {"could not be loaded", "place 2 of 12, named \"Gaming\"", "place 4 of 12, named \"lost id\"",
        "place 5 of 12, its name cannot be read", "goes on with the other profiles"}},
      {"German",
       {"nicht geladen werden", "Platz 2 von 12, Name \u00BBGaming\u00AB", "Platz 4 von 12, Name \u00BBlost id\u00AB",
        "Platz 5 von 12, Name nicht lesbar", "mit den \u00FCbrigen Profilen weiter"}},
  };
  for (const Language& lang : languages) {
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    LoadUiTexts(kTextDir + lang.folder + "/text.xml");
    m_box.Clear();
    g_ProList.RemoveAll();
    m_dir.write("pro.dct", bytes);

    EXPECT_EQ(g_ProList.LoadProfiles(), 2) << lang.folder;
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"first", u"third"}));
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    const std::vector<std::string> kept = KeptFiles("pro.dct");
    ASSERT_EQ(kept.size(), 1u) << lang.folder;
    EXPECT_TRUE(kept[0] == bytes) << "kept byte for byte";
    ASSERT_EQ(m_box.Entries().size(), 1u) << lang.folder;
    EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
    const std::string text = m_box.Texts()[0];
    for (const std::string& part : lang.says) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_NE(text.find("pro.dct.damaged-"), std::string::npos) << text;
    EXPECT_NE(text.find(m_dir.dir()), std::string::npos) << "names the folder: " << text;
    EXPECT_EQ(text.find("place 1 "), std::string::npos) << text;
    EXPECT_EQ(text.find("place 3 "), std::string::npos) << text;
    EXPECT_TRUE(Logged("Kept damaged file " + m_dir.file("pro.dct")));

    // The new file holds the two that loaded and reads without a word.
    EXPECT_EQ(g_ProList.LoadProfiles(), 2);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_EQ(KeptFiles("pro.dct").size(), 1u);
    EXPECT_EQ(m_box.Entries().size(), 1u);
  }
}

// A pro.dct that is a folder, a FIFO, a socket (also behind a link) or a
// device node is not a file of the program, nor a damaged one: loading never
// blocks on it and tells the user, and no save replaces, renames or removes it;
// each refused save says so, and the program keeps its profiles in memory.
// Once it is gone, the next save writes pro.dct.
TEST_F(ProListTest, AProfileFileThatIsAFolderFifoSocketOrDeviceIsToldAndNeverWrittenOver) {
  struct Case {
    const char* what;
    const char* language;
    std::string onLoad, onSave;
    std::function<void()> make;
    std::function<bool()> stillThere;
  };
  const std::string path = m_dir.file("pro.dct");
  TempDir elsewhere;
  const std::string node = elsewhere.file("node");
  // Only root may make a device node: without it that row is left out.
  const bool device = MakeNode("device", node) && std::filesystem::remove(node);
  std::vector<Case> cases = {
      {"a folder", "English", "is not a file", "were not saved",
       [&] {
         std::filesystem::create_directory(path);
         m_dir.write("pro.dct/inside", "kept");
       },
       [&] { return std::filesystem::is_directory(path) && m_dir.read("pro.dct/inside") == "kept"; }},
      {"a FIFO", "German", "ist keine Datei", "nicht gespeichert",
       [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       [&] { return std::filesystem::is_fifo(std::filesystem::symlink_status(path)); }},
      // A socket cannot even be opened, yet it is no damaged file.
      {"a socket", "English", "is not a file", "were not saved", [&] { ASSERT_TRUE(MakeNode("socket", path)); },
       [&] { return KindAt(path) == "socket"; }},
      {"a link to a socket", "German", "ist keine Datei", "nicht gespeichert",
       [&] {
         ASSERT_TRUE(MakeNode("socket", node));
         ASSERT_EQ(symlink(node.c_str(), path.c_str()), 0);
       },
       [&] { return KindAt(path) == "link" && KindAt(node) == "socket"; }},
  };
  if (device)
    cases.push_back({"a device node", "English", "is not a file", "were not saved",
                     [&] { ASSERT_TRUE(MakeNode("device", path)); }, [&] { return KindAt(path) == "device"; }});
  for (const Case& c : cases) {
    std::filesystem::remove_all(path);
    std::filesystem::remove(node);
    c.make();
    LoadUiTexts(kTextDir + c.language + "/text.xml");
    m_box.Clear();
    g_ProList.RemoveAll();

    EXPECT_EQ(g_ProList.LoadProfiles(), 0) << c.what;
    ASSERT_EQ(m_box.Entries().size(), 1u) << c.what;
    std::string text = m_box.Texts()[0];
    EXPECT_NE(text.find("pro.dct"), std::string::npos) << text;
    EXPECT_NE(text.find(c.onLoad), std::string::npos) << text;
    EXPECT_NE(text.find(m_dir.dir()), std::string::npos) << "names the folder: " << text;
    EXPECT_TRUE(c.stillThere()) << c.what;
    EXPECT_TRUE(KeptFiles("pro.dct").empty()) << c.what;

    Add(0);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0) << c.what;
    EXPECT_TRUE(c.stillThere()) << c.what << " was written over";
    ASSERT_EQ(m_box.Entries().size(), 2u) << c.what;
    EXPECT_EQ(m_box.Entries()[1].caption, "Error");
    text = m_box.Texts()[1];
    EXPECT_NE(text.find(c.onSave), std::string::npos) << text;
    EXPECT_NE(text.find("pro.dct"), std::string::npos) << text;
    EXPECT_EQ(g_ProList.GetCount(), 1u) << "the profiles stay in memory";
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path()))
      EXPECT_FALSE(folders::IsTempFileName(e.path().filename().string())) << e.path();
  }

  // Moved away by the user: the next save writes the profiles.
  std::filesystem::remove_all(path);
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(g_ProList.LoadProfiles(), 1);
}

namespace {

// Twelve profiles named "P1" to "P12", identifiers 1 to 12.
std::vector<PROFILE> TwelveProfiles() {
  std::vector<PROFILE> v(MAX_PROFILES);
  for (DWORD i = 0; i < MAX_PROFILES; ++i) {
    v[i].dwMagic = PROFILE_MAGIC;
    v[i].dwId = i + 1;
    U16Copy(v[i].szName, FromUtf8("P" + std::to_string(i + 1)));
  }
  return v;
}

// The names of the profiles in a pro.dct image, in file order.
std::vector<std::u16string> ProfileNamesIn(const std::string& bytes) {
  std::vector<std::u16string> names;
  for (size_t at = 0; at + PROFILE_SIZE <= bytes.size(); at += PROFILE_SIZE) {
    PROFILE p;
    std::memcpy(&p, bytes.data() + at, PROFILE_SIZE);
    if (IsProfileInUse(p)) names.push_back(U16Str(p.szName));
  }
  return names;
}

std::vector<std::u16string> NamesOf(const std::vector<PROFILE>& records) {
  std::vector<std::u16string> n;
  for (const PROFILE& p : records) n.push_back(U16Str(p.szName));
  return n;
}

}  // namespace

// A record that does not load leaves the others on disk at every moment:
// loading writes them to pro.dct at once, so an end without the exit save (a
// crash, a kill) finds them at the next start. The file as it was is kept
// as a copy; without room for the copy it stays as it is, holding them.
TEST_F(ProListTest, TheProfilesThatLoadBesideADamagedRecordAreInProDctWithoutASave) {
  std::vector<PROFILE> records = TwelveProfiles();
  records[4] = FlippedMagic(records[4]);
  const std::string bytes = Dct(records);
  records.erase(records.begin() + 4);
  m_dir.write("pro.dct", bytes);
  ASSERT_EQ(g_ProList.LoadProfiles(), 11);
  EXPECT_EQ(KeptFiles("pro.dct"), std::vector<std::string>{bytes});
  EXPECT_EQ(m_box.Texts().size(), 1u);

  // The next start, with no save in between.
  m_box.Clear();
  g_ProList.RemoveAll();
  EXPECT_EQ(g_ProList.LoadProfiles(), 11);
  EXPECT_EQ(Names(), NamesOf(records));
  EXPECT_TRUE(m_dir.read("pro.dct") == Dct(records)) << "as the load wrote it";
  EXPECT_TRUE(m_box.Texts().empty());
  EXPECT_EQ(KeptFiles("pro.dct").size(), 1u);

  // No room for the copy: pro.dct is not touched.
  for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
  m_dir.write("pro.dct", bytes);
  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.LoadProfiles(), 11);
  }
  EXPECT_TRUE(m_dir.read("pro.dct") == bytes);
  EXPECT_TRUE(KeptFiles("pro.dct").empty());
  EXPECT_TRUE(Logged("Cannot keep damaged file " + m_dir.file("pro.dct")));
}

// A pro.dct of another size (a newline an editor added, a copy cut short)
// loads every whole record among its first twelve that reads as a profile: the
// file is kept aside byte for byte, pro.dct holds those that loaded at once,
// and the user is told the file's size and which records were left out (a
// record the file ends in is one of them, unless it held nothing).
TEST_F(ProListTest, AFileOfAnotherSizeLoadsEveryWholeProfileInItAndTellsOfTheRest) {
  const std::vector<PROFILE> twelve = TwelveProfiles();
  const std::string full = Dct(twelve);
  auto first = [&](size_t n) { return std::vector<PROFILE>(twelve.begin(), twelve.begin() + long(n)); };
  struct Case {
    const char* what;
    const char* language;
    std::string bytes;
    std::vector<PROFILE> loads;
    std::vector<std::string> says, saysNot;
  };
  const std::vector<Case> cases = {
      {"one byte too long", "English", full + "\n", twelve,
       {"The file pro.dct holds 675073 bytes instead of 675072", "goes on with the profiles that could be read"},
       {"could not be loaded"}},
      {"one byte short", "English", full.substr(0, PRO_DCT_SIZE - 1), first(11),
       {"holds 675071 bytes instead of 675072", "\nThese profiles in it could not be loaded: place 12 of 12, named \"P12\"."},
       {"place 11 "}},
      {"a record and a half", "German", full.substr(0, PROFILE_SIZE * 3 / 2), first(1),
       {"ist 84384 Bytes gro\u00DF statt 675072", "nicht geladen werden: Platz 2 von 12, Name \u00BBP2\u00AB."},
       {"Platz 1 ", "Platz 3 "}},
      {"cut before the second record's name", "English", full.substr(0, PROFILE_SIZE + 100), first(1),
       {"holds 56356 bytes", "could not be loaded: place 2 of 12, its name cannot be read."}, {}},
      {"thirteen records", "English", full + full.substr(0, PROFILE_SIZE), twelve, {"holds 731328 bytes"},
       {"could not be loaded"}},
      {"cut inside a free slot", "English", Dct(first(2)).substr(0, PRO_DCT_SIZE - 4096), first(2),
       {"holds 670976 bytes"}, {"could not be loaded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    LoadUiTexts(kTextDir + c.language + "/text.xml");
    m_box.Clear();
    g_ProList.RemoveAll();
    m_dir.write("pro.dct", c.bytes);

    EXPECT_EQ(g_ProList.LoadProfiles(), int(c.loads.size()));
    EXPECT_EQ(Names(), NamesOf(c.loads));
    const std::vector<std::string> kept = KeptFiles("pro.dct");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0] == c.bytes) << "kept byte for byte";
    EXPECT_TRUE(m_dir.read("pro.dct") == Dct(c.loads)) << "pro.dct holds those that loaded";
    ASSERT_EQ(m_box.Entries().size(), 1u);
    EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
    const std::string text = m_box.Texts()[0];
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (const std::string& part : c.saysNot) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_NE(text.find("pro.dct.damaged-"), std::string::npos) << text;
    EXPECT_NE(text.find(m_dir.dir()), std::string::npos) << "names the folder: " << text;
  }
  EXPECT_EQ(g_ProList.LoadProfilesFromImage(nullptr, PRO_DCT_SIZE), 0);
}

namespace {

// Runs `scenario` as a user for whom a file of mode 000 cannot be read: in
// this process for an ordinary user; as root (who reads any file) in a child
// that becomes the user "nobody" once `owned` and all below them are handed to
// it. A failure in the child fails the test.
void AsOrdinaryUser(const std::vector<std::string>& owned, const std::function<void()>& scenario) {
  if (geteuid() != 0) {
    scenario();
    return;
  }
  constexpr uid_t kNobody = 65534;
  for (const std::string& top : owned) {
    ASSERT_EQ(lchown(top.c_str(), kNobody, kNobody), 0) << top;
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
      ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
  }
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      std::printf("cannot become the user nobody: %s\n", std::strerror(errno));
      std::fflush(stdout);
      _exit(2);
    }
    scenario();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scenario failed as the user nobody (above)";
}

// The names of the kept copies of pro.dct in a folder.
std::vector<std::string> KeptNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("pro.dct.damaged-", 0) == 0) names.push_back(n);
  }
  return names;
}

}  // namespace

// When no copy of a pro.dct with records that do not load can be kept (a
// full disk, a file of more than 64 MiB), the user is told and pro.dct stays
// as it is until a save: the save keeps the file itself under the kept name
// (a rename, which needs no room), says where, and writes the profiles. A
// save that cannot write (the disk still full) leaves the file as it is; a
// file the user moved away needs no keeping.
TEST_F(ProListTest, AFileOfWhichNoCopyCanBeKeptIsKeptAsItIsByTheNextSave) {
  std::vector<PROFILE> records = TwelveProfiles();
  records[4] = FlippedMagic(records[4]);
  const std::string bytes = Dct(records);
  records.erase(records.begin() + 4);

  // A full disk that frees up before the end.
  m_dir.write("pro.dct", bytes);
  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.LoadProfiles(), 11);
    ASSERT_EQ(m_box.Entries().size(), 1u);
    EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
    const std::string text = m_box.Texts()[0];
    for (const std::string& part :
         {"pro.dct in the folder " + m_dir.dir() + " could not be loaded whole", std::string("no copy of the file"),
          std::string("(the file would pass the largest size allowed here)"),
          std::string("does not save them over the file"),
          std::string("place 5 of 12, named \"P5\"")})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (int save = 0; save < 2; ++save) {
      EXPECT_EQ(g_ProList.SaveProfiles(), 0);
      ASSERT_EQ(m_box.Entries().size(), 2u + save);
      EXPECT_EQ(m_box.Entries().back().caption, "Error");
      EXPECT_NE(m_box.Texts().back().find("Cannot write " + m_dir.file("pro.dct")), std::string::npos)
          << m_box.Texts().back();
    }
  }
  EXPECT_TRUE(m_dir.read("pro.dct") == bytes) << "not written over";
  EXPECT_TRUE(KeptFiles("pro.dct").empty());
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(KeptFiles("pro.dct"), std::vector<std::string>{bytes});
  EXPECT_TRUE(m_dir.read("pro.dct") == Dct(records));
  ASSERT_EQ(m_box.Entries().size(), 4u);
  EXPECT_NE(m_box.Texts().back().find("The file was kept as it is under the name pro.dct.damaged-"),
            std::string::npos)
      << m_box.Texts().back();
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(KeptFiles("pro.dct").size(), 1u) << "one copy is enough";
  EXPECT_EQ(m_box.Entries().size(), 4u);

  // A file of more than 64 MiB (here sparse), told in German; moved away by
  // the user first, then left in place.
  LoadUiTexts(kTextDir + "German/text.xml");
  const off_t bigSize = (off_t(64) << 20) + 1;
  for (const bool movedAway : {true, false}) {
    SCOPED_TRACE(movedAway ? "moved away" : "left in place");
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    m_box.Clear();
    ASSERT_EQ(truncate(m_dir.write("pro.dct", bytes).c_str(), bigSize), 0);
    EXPECT_EQ(g_ProList.LoadProfiles(), 11);
    ASSERT_EQ(m_box.Texts().size(), 1u);
    EXPECT_NE(m_box.Texts()[0].find("konnte nicht vollst\u00E4ndig geladen werden"), std::string::npos)
        << m_box.Texts()[0];
    EXPECT_NE(m_box.Texts()[0].find("Platz 5 von 12"), std::string::npos) << m_box.Texts()[0];
    if (movedAway) std::filesystem::rename(m_dir.file("pro.dct"), m_dir.file("moved"));
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_TRUE(m_dir.read("pro.dct") == Dct(records));
    const std::vector<std::string> kept = KeptNames(m_dir.path());
    if (movedAway) {
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(m_box.Texts().size(), 1u);
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(m_dir.file(kept[0])), uintmax_t(bigSize));
    EXPECT_TRUE(m_dir.read(kept[0]).substr(0, PRO_DCT_SIZE) == bytes);
    ASSERT_EQ(m_box.Texts().size(), 2u);
    EXPECT_NE(m_box.Texts()[1].find(kept[0]), std::string::npos) << m_box.Texts()[1];
  }
}

// A pro.dct that is a link (into a synced folder) with a record that does
// not load: the copy kept is of the file the link names, the link stays a
// link, and that file gets the profiles that loaded.
TEST_F(ProListTest, ALinkedProfileFileWithARecordThatDoesNotLoadIsCopiedFromItsTargetAndStaysALink) {
  std::vector<PROFILE> records = TwelveProfiles();
  records[4] = FlippedMagic(records[4]);
  const std::string bytes = Dct(records);
  records.erase(records.begin() + 4);
  TempDir synced;
  synced.write("profiles.bin", bytes);
  ASSERT_EQ(symlink(synced.file("profiles.bin").c_str(), m_dir.file("pro.dct").c_str()), 0);

  EXPECT_EQ(g_ProList.LoadProfiles(), 11);
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file("pro.dct")));
  EXPECT_TRUE(synced.read("profiles.bin") == Dct(records)) << "the target holds the profiles that loaded";
  const std::vector<std::string> kept = KeptNames(m_dir.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_dir.file(kept[0]))));
  EXPECT_TRUE(m_dir.read(kept[0]) == bytes) << "a copy of the target, byte for byte";
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("under the name " + kept[0]), std::string::npos) << m_box.Texts()[0];
}

// A linked pro.dct from which no record loads is not renamed: the link stays
// a link, and what is kept aside is a plain copy of the file it names; the
// next save writes that file, so saves still reach the synced folder.
TEST_F(ProListTest, ALinkedProfileFileFromWhichNothingLoadsStaysALinkAndACopyOfItsTargetIsKept) {
  const std::string full = Dct({Rec(1, u"mine"), Rec(2, u"also mine")});
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"cut inside its first record", full.substr(0, PROFILE_SIZE - 1)},
      {"one byte too long, no profile in it", std::string(PRO_DCT_SIZE + 1, '\x55')},
      {"no profile in it", std::string(PRO_DCT_SIZE, '\x55')},
  };
  for (const auto& [what, bytes] : damages) {
    SCOPED_TRACE(what);
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    TempDir synced;
    synced.write("pro.dct", bytes);
    ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), m_dir.file("pro.dct").c_str()), 0);
    m_box.Clear();
    g_ProList.RemoveAll();

    EXPECT_EQ(g_ProList.LoadProfiles(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file("pro.dct")));
    const std::vector<std::string> kept = KeptNames(m_dir.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_dir.file(kept[0]))));
    EXPECT_TRUE(m_dir.read(kept[0]) == bytes);
    ASSERT_EQ(m_box.Texts().size(), 1u);
    EXPECT_NE(m_box.Texts()[0].find("pro.dct could not be read"), std::string::npos) << m_box.Texts()[0];

    Add(0);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file("pro.dct")));
    EXPECT_EQ(ProfileNamesIn(synced.read("pro.dct")), std::vector<std::u16string>{u"Profile 0"});
    EXPECT_EQ(g_ProList.LoadProfiles(), 1);
    EXPECT_EQ(KeptNames(m_dir.path()).size(), 1u);
    EXPECT_EQ(m_box.Texts().size(), 1u);
  }
}

// A pro.dct that is there but cannot be read (mode 000) is never written
// over. Through a link no copy can be kept at the load, so the user is told;
// the next save keeps the file it names as it is under the kept name beside
// it, says where, and writes through the link. Without a link the file is
// kept aside under another name at once.
TEST_F(ProListTest, AProfileFileThatCannotBeReadIsKeptAsItIsBeforeASaveLinkOrNot) {
  TempDir synced;
  const std::string mine = Dct({Rec(1, u"one"), Rec(2, u"two"), Rec(3, u"three"), Rec(4, u"four")});
  AsOrdinaryUser({m_dir.path(), synced.path()}, [&] {
    const std::string target = synced.write("pro.dct", mine);
    ASSERT_EQ(chmod(target.c_str(), 0), 0);
    ASSERT_EQ(symlink(target.c_str(), m_dir.file("pro.dct").c_str()), 0);
    EXPECT_EQ(g_ProList.LoadProfiles(), 0);
    ASSERT_EQ(m_box.Entries().size(), 1u);
    EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
    for (const std::string& part : {"No profile could be loaded from pro.dct in the folder " + m_dir.dir(),
                                    std::string("(permission denied)"), std::string("make the file readable")})
      EXPECT_NE(m_box.Texts()[0].find(part), std::string::npos) << part << "\n" << m_box.Texts()[0];
    EXPECT_TRUE(KeptNames(m_dir.path()).empty());
    EXPECT_TRUE(KeptNames(synced.path()).empty());

    Add(0);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file("pro.dct")));
    EXPECT_EQ(ProfileNamesIn(synced.read("pro.dct")), std::vector<std::u16string>{u"Profile 0"});
    const std::vector<std::string> keptBeside = KeptNames(synced.path());
    ASSERT_EQ(keptBeside.size(), 1u);
    ASSERT_EQ(chmod(synced.file(keptBeside[0]).c_str(), 0600), 0);
    EXPECT_TRUE(synced.read(keptBeside[0]) == mine) << "byte for byte";
    ASSERT_EQ(m_box.Texts().size(), 2u);
    for (const std::string& part : {std::string("pro.dct could not be read (permission denied)"),
                                    "under the name " + keptBeside[0] + " in the folder " + synced.dir()})
      EXPECT_NE(m_box.Texts()[1].find(part), std::string::npos) << part << "\n" << m_box.Texts()[1];
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    EXPECT_EQ(KeptNames(synced.path()).size(), 1u);
    EXPECT_EQ(m_box.Texts().size(), 2u);

    // Without a link.
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) std::filesystem::remove(e.path());
    m_box.Clear();
    ASSERT_EQ(chmod(m_dir.write("pro.dct", mine).c_str(), 0), 0);
    EXPECT_EQ(g_ProList.LoadProfiles(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_dir.file("pro.dct"))));
    ASSERT_EQ(m_box.Texts().size(), 1u);
    EXPECT_NE(m_box.Texts()[0].find("pro.dct could not be read"), std::string::npos) << m_box.Texts()[0];
    Add(1);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    const std::vector<std::string> kept = KeptNames(m_dir.path());
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(chmod(m_dir.file(kept[0]).c_str(), 0600), 0);
    EXPECT_TRUE(m_dir.read(kept[0]) == mine);
  });
}

// pro.dct and curid.dct links into a synced folder that is not there yet (not
// mounted): no profile loads, and the user is told once, of both. When the
// folder appears while the program runs, holding the user's files, no save
// writes through the links: the profiles' save is refused and says so, and
// the files stay byte for byte. A load that gets through lifts that; a link
// the user removed is no longer in the way.
TEST_F(ProListTest, ProfileFilesLinkedIntoAFolderNotThereAreToldAndNotWrittenThroughWhenItAppears) {
  TempDir synced;
  const std::string folder = synced.file("Morvak/");
  ASSERT_EQ(symlink((folder + "pro.dct").c_str(), m_dir.file("pro.dct").c_str()), 0);
  ASSERT_EQ(symlink((folder + "curid.dct").c_str(), m_dir.file("curid.dct").c_str()), 0);

  EXPECT_EQ(g_ProList.LoadProfiles(), 0);
  EXPECT_EQ(g_ProList.ReadCurId(), 0u);
  linkhold::TellUntold();
  linkhold::TellUntold();
  ASSERT_EQ(m_box.Entries().size(), 1u) << "one box, once";
  EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
  for (const std::string& part :
       {"These files in the folder " + m_dir.dir() + " are symbolic links to files that cannot be reached",
        ": pro.dct, a link to " + folder + "pro.dct (No such file or directory); curid.dct, a link to " + folder +
            "curid.dct (No such file or directory).",
        std::string("it writes nothing through these links")})
    EXPECT_NE(m_box.Texts()[0].find(part), std::string::npos) << part << "\n" << m_box.Texts()[0];

  // The folder appears, with the user's files, while the program goes on
  // with a fresh profile.
  const std::string mine = Dct({Rec(1, u"one"), Rec(2, u"two"), Rec(3, u"three"), Rec(4, u"four")});
  const std::string current("\3\0\0\0", 4);
  synced.write("Morvak/pro.dct", mine);
  synced.write("Morvak/curid.dct", current);
  g_ProList.SetCur(Add(1));
  for (int save = 1; save <= 2; ++save) {
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
    EXPECT_EQ(g_ProList.WriteCurId(), 0);
    ASSERT_EQ(m_box.Entries().size(), 1u + save) << "the profiles' refusal is told, each time";
    EXPECT_EQ(m_box.Entries().back().caption, "Error");
    EXPECT_NE(m_box.Texts().back().find("pro.dct in the folder " + m_dir.dir() +
                                        " was not saved: it is a symbolic link to " + folder + "pro.dct"),
              std::string::npos)
        << m_box.Texts().back();
  }
  EXPECT_TRUE(synced.read("Morvak/pro.dct") == mine) << "byte for byte";
  EXPECT_EQ(synced.read("Morvak/curid.dct"), current);
  EXPECT_EQ(KindAt(m_dir.file("pro.dct")), "link");
  EXPECT_EQ(KindAt(m_dir.file("curid.dct")), "link");
  for (const TempDir* d : {&m_dir, &synced})
    for (const auto& e : std::filesystem::recursive_directory_iterator(d->path()))
      EXPECT_FALSE(folders::IsTempFileName(e.path().filename().string())) << e.path();

  // Read at last: the saves write through the links again.
  EXPECT_EQ(g_ProList.LoadProfiles(), 4);
  EXPECT_EQ(g_ProList.ReadCurId(), 3u);
  g_ProList.SetCur(g_ProList.FindById(3));
  g_ProList.RemoveById(1);
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);
  EXPECT_EQ(ProfileNamesIn(synced.read("Morvak/pro.dct")), (std::vector<std::u16string>{u"two", u"three", u"four"}));
  EXPECT_EQ(KindAt(m_dir.file("pro.dct")), "link");

  // Told in German; then the user removes the link: nothing is in the way,
  // and the save writes pro.dct in the data folder.
  std::filesystem::remove_all(synced.file("Morvak"));
  LoadUiTexts(kTextDir + "German/text.xml");
  m_box.Clear();
  EXPECT_EQ(g_ProList.LoadProfiles(), 0);
  linkhold::TellUntold();
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("pro.dct im Ordner " + m_dir.dir() + " ist ein symbolischer Link auf " + folder +
                                  "pro.dct, das nicht erreichbar ist"),
            std::string::npos)
      << m_box.Texts()[0];
  Add(5);
  EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  EXPECT_NE(m_box.Texts().back().find("wurde nicht gespeichert"), std::string::npos) << m_box.Texts().back();
  std::filesystem::remove(m_dir.file("pro.dct"));
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(KindAt(m_dir.file("pro.dct")), "file");
  EXPECT_EQ(ProfileNamesIn(m_dir.read("pro.dct")), std::vector<std::u16string>{u"Profile 5"});
  EXPECT_FALSE(std::filesystem::exists(synced.file("Morvak")));
}
