// A save takes the place only of a file the program read whole or wrote
// itself, unchanged since or holding the same bytes. Whatever else stands at
// the file's place (a file that appeared there, one put there by a mount, a
// link turned to another file, a file replaced or changed by someone else,
// one longer or shorter than its record) is kept beside it, byte for byte,
// and the user told; with nobody there to be told the save saves all the
// same and the next start tells.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/keys/keycfg.h"
#include "core/store/keepfile.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "exchange_fixture.h"
#include "support/fusemount.h"
#include "support/killateachchange.h"
#include "platform/folders.h"
#include "platform/instance.h"
#include "platform/msgbox.h"

namespace {

const std::string kTextDir = std::string(MORVAK_SOURCE_DIR) + "/data/Text/";

// The program's saves of its own files, each with where it writes.
struct Door {
  const char* name;  // the file's name, as the messages give it
  std::string path;
  std::function<bool()> save;
  std::string theirs;  // a file someone else puts there, one the program reads
};

class UnreadFileTest : public ExchangeTest, public ::testing::WithParamInterface<testsupport::FileSystemCase> {
 protected:
  void SetUp() override {
    m_on = std::make_unique<testsupport::OnFileSystem>(GetParam(), m_dir.path());
    if (!m_on->Unavailable().empty()) GTEST_SKIP() << m_on->Unavailable();
    ExchangeTest::SetUp();
    folders::RefuseAsFileSystemsDo(GetParam().refusals);
    NewCurrent(u"Mine");
    std::filesystem::create_directories(m_dir.file("BMac"));
    m_macro = MakeMacro(u"m", 0x345679);
    m_doors = {
        {"pro.dct", g_ProList.ProDctPath(), [] { return g_ProList.SaveProfiles() == 1; }, {}},
        {"curid.dct", g_ProList.CurIdPath(), [] { return g_ProList.WriteCurId() == 1; }, {}},
        {"keycfg.kyg", KeyCfgPath(),
         [] {
           ST_KEYCFG k{};
           k.dwMagic = KEYCFG_MAGIC;
           return WriteKeyCfgFile(&k, sizeof k);
         },
         {}},
        {"m.mcb", m_dir.file("BMac/m.mcb"),
         [this] { return save_macro_to_file_mcb(&m_macro, m_dir.file("BMac/m.mcb"), 0) == 1; }, {}},
    };
    const std::string text = "the user's file, put here while the program ran";
    for (Door& d : m_doors) d.theirs = text;
    // A recoil macro of another machine: a file that reads as one.
    const ST_MACRO other = MakeMacro(u"m", 0x34567A, {MakeMacroEvent('W', 1, 10)});
    TempDir scratch;
    ASSERT_TRUE(save_macro_to_file_mcb(&other, scratch.file("m.mcb"), 0));
    m_doors.back().theirs = scratch.read("m.mcb");
    folders::ForgetKnownFiles();
  }
  // The names of the kept copies of `path` beside it, under either word
  // (kDamagedMark or kReplacedMark, or only `mark`).
  static std::vector<std::string> Kept(const std::string& path, const char* mark = nullptr) {
    const std::filesystem::path p(path);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
      const std::string n = e.path().filename().string(), base = p.filename().string();
      for (const char* m : {kDamagedMark, kReplacedMark})
        if ((!mark || mark == m) && n.rfind(base + m, 0) == 0) names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(folders::ReadFileAll(path, bytes, size_t(1) << 24)) << path;
    return bytes;
  }
  // Writes `bytes` as a new file at `path`, put in place by a rename, as a
  // synchronising program does.
  static void ReplaceWith(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".incoming";
    TempDirWrite(tmp, bytes);
    ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
  }
  static void TempDirWrite(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // exFAT has no symbolic links: a test of links is skipped there.
  bool NoSymbolicLinks() const { return GetParam().fuse == int(testsupport::FuseKind::Exfat); }
  ST_MACRO m_macro{};
  std::vector<Door> m_doors;
  std::unique_ptr<testsupport::OnFileSystem> m_on;  // unmounted before m_dir goes
};

}  // namespace

// For each of the program's saves: what someone else put at the file's
// place since the program last read or wrote it is kept beside it byte for
// byte (a link's file beside that file, the link staying), the user is told
// which file went where, and the save writes. A file the
// program wrote itself, or a link to a file not there yet in a folder that
// is there, is written without a word.
TEST_P(UnreadFileTest, WhatAppearedOrWasReplacedSinceTheProgramsLastReadOrWriteIsKeptAndToldBeforeTheSave) {
  TempDir synced;
  std::string theirs;
  enum class Link { None, ToMissing, TurnedToAnother };
  const struct Case {
    const char* what;
    Link link;
    bool savedBefore;                                       // the program wrote the file before
    std::function<void(const std::string& at)> meanwhile;   // what happens to the file (its own path)
    bool kept;
  } cases[] = {
      {"a file appears where nothing was", Link::None, false,
       [&](const std::string& at) { TempDirWrite(at, theirs); }, true},
      {"a file appears behind a link into a folder that is there", Link::ToMissing, false,
       [&](const std::string& at) { TempDirWrite(at, theirs); }, true},
      {"the file the program wrote is replaced by another", Link::None, true,
       [&](const std::string& at) { ReplaceWith(at, theirs); }, true},
      {"the file behind the link is replaced by another", Link::ToMissing, true,
       [&](const std::string& at) { ReplaceWith(at, theirs); }, true},
      {"the link is turned to another file", Link::TurnedToAnother, true,
       [&](const std::string& at) { TempDirWrite(at, theirs); }, true},
      {"the file the program wrote is changed where it is", Link::None, true,
       [&](const std::string& at) {
         struct stat st{};
         ASSERT_EQ(stat(at.c_str(), &st), 0);
         const int fd = open(at.c_str(), O_WRONLY | O_TRUNC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(write(fd, theirs.data(), theirs.size()), ssize_t(theirs.size()));
         // A later time, as a synchronised file gets its original's.
         const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
         ASSERT_EQ(futimens(fd, times), 0);
         close(fd);
       },
       true},
      {"the program saves over its own file", Link::None, true, [](const std::string&) {}, false},
      {"the program saves through a link to a file not there yet", Link::ToMissing, false,
       [](const std::string&) {}, false},
  };
  for (const Door& door : m_doors) {
    for (const Case& c : cases) {
      if (c.link != Link::None && NoSymbolicLinks()) continue;  // exFAT has no symbolic links
      SCOPED_TRACE(std::string(door.name) + ": " + c.what);
      theirs = door.theirs;
      std::string target = c.link == Link::None ? door.path : synced.file(door.name);
      std::filesystem::remove(door.path);
      std::filesystem::remove(target);
      std::filesystem::remove(target + ".other");
      for (const std::string& at : {door.path, target, target + ".other"})
        for (const std::string& k : Kept(at)) std::filesystem::remove(k);
      if (c.link != Link::None) {
        ASSERT_EQ(symlink(target.c_str(), door.path.c_str()), 0);
      }
      if (c.savedBefore) {
        ASSERT_TRUE(door.save());
      }
      const std::string ours = c.savedBefore ? Read(target) : std::string();
      if (c.link == Link::TurnedToAnother) {
        // Another file at the place the link names: the saves go there now.
        target += ".other";
        ASSERT_EQ(unlink(door.path.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), door.path.c_str()), 0);
      }
      c.meanwhile(target);
      m_box.Clear();

      ASSERT_TRUE(door.save());
      EXPECT_EQ(c.link != Link::None, std::filesystem::is_symlink(door.path));
      EXPECT_NE(Read(target), theirs);
      if (c.savedBefore) {
        EXPECT_EQ(Read(target), ours) << "the save wrote what it writes";
      }
      const std::vector<std::string> kept = Kept(target);
      if (!c.kept) {
        EXPECT_TRUE(kept.empty());
        EXPECT_TRUE(m_box.Texts().empty());
        continue;
      }
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(Read(kept[0]), theirs) << "byte for byte";
      ASSERT_EQ(m_box.Entries().size(), 1u);
      EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
      const std::string folder = std::filesystem::path(door.path).parent_path().string() + "/";
      const std::string keptFolder = std::filesystem::path(target).parent_path().string() + "/";
      for (const std::string& part :
           {std::string(door.name) + " in the folder " + folder +
                " is not the file the program read or last wrote there",
            "kept as it is under the name " + std::filesystem::path(kept[0]).filename().string() + " in the folder " +
                keptFolder})
        EXPECT_NE(m_box.Texts()[0].find(part), std::string::npos) << part << "\n" << m_box.Texts()[0];
      // Once written, the file is the program's own: the next save is quiet.
      m_box.Clear();
      ASSERT_TRUE(door.save());
      EXPECT_EQ(Kept(target).size(), 1u);
      EXPECT_TRUE(m_box.Texts().empty());
    }
  }
}

// For each of the program's saves: a file the program read whole or wrote,
// touched since or written again with the same bytes (in place or as a new
// file, as a backup or sync program does), is that file: the save writes
// over it without a copy and without a word, also at an end with nobody
// there to be told.
TEST_P(UnreadFileTest, AFileTouchedOrRewrittenWithTheSameBytesIsTheOneTheProgramReadOrWrote) {
  const std::string later = "later";
  const struct Case {
    const char* what;
    std::function<void(const std::string& at)> meanwhile;
  } cases[] = {
      {"touched",
       [](const std::string& at) {
         struct stat st{};
         ASSERT_EQ(stat(at.c_str(), &st), 0);
         const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
         ASSERT_EQ(utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
       }},
      {"written again in place",
       [](const std::string& at) {
         const std::string bytes = Read(at);
         TempDirWrite(at, bytes);
         struct stat st{};
         ASSERT_EQ(stat(at.c_str(), &st), 0);
         const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
         ASSERT_EQ(utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
       }},
      {"replaced by a new file of the same bytes", [](const std::string& at) { ReplaceWith(at, Read(at)); }},
  };
  // What the program read: its own files as a start loads them.
  const std::function<void()> reads[] = {
      [] {
        g_ProList.LoadProfiles();
        g_ProList.SetCur(g_ProList.GetAt(0));
      },
      [] { g_ProList.ReadCurId(); },
      [] { ReadKeyCfgFile(); },
  };
  for (const bool atEnd : {false, true}) {
    for (size_t d = 0; d < m_doors.size(); ++d) {
      const Door& door = m_doors[d];
      for (const bool read : {false, true}) {
        if (read && d >= std::size(reads)) continue;
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(door.name) + (read ? " read" : " written") + ", " + c.what +
                       (atEnd ? ", at an end with nobody to tell" : ""));
          std::filesystem::remove(door.path);
          for (const std::string& k : Kept(door.path)) std::filesystem::remove(k);
          // Written by the program, or read by it as a start reads it.
          folders::ForgetKnownFiles();
          ASSERT_TRUE(door.save());
          const std::string ours = Read(door.path);
          if (read) {
            folders::ForgetKnownFiles();
            reads[d]();
          }
          ASSERT_TRUE(Read(door.path) == ours);
          c.meanwhile(door.path);
          struct stat before{};
          ASSERT_EQ(stat(door.path.c_str(), &before), 0);
          m_box.Clear();
          static std::vector<std::string> notes;
          notes.clear();
          if (atEnd) SuppressBoxes([](const std::string& text) { notes.push_back(text); });
          const bool saved = door.save();
          SuppressBoxes(nullptr);
          EXPECT_TRUE(saved);
          struct stat after{};
          ASSERT_EQ(stat(door.path.c_str(), &after), 0);
          EXPECT_NE(before.st_ino, after.st_ino) << "written anew";
          EXPECT_TRUE(Read(door.path) == ours);
          EXPECT_TRUE(Kept(door.path).empty());
          EXPECT_TRUE(m_box.Texts().empty());
          EXPECT_TRUE(notes.empty()) << notes.front();
          EXPECT_FALSE(std::filesystem::exists(KeptNotePath()));
        }
      }
    }
  }
}

// The cases that need a symbolic link in the data folder: every file system
// but exFAT, which has none.
class UnreadFileWithLinksTest : public UnreadFileTest {};

// A file read as a record of fixed size that is longer than its record
// (curid.dct a link to a longer file of the user's, keycfg.kyg with more
// than its record) is taken in as its first part, but not as read whole: the
// save keeps it beside itself byte for byte and tells before it writes.
TEST_P(UnreadFileWithLinksTest, AFileLongerThanItsRecordIsKeptBeforeTheSaveWritesOverIt) {
  TempDir synced;
  std::string longer(616, '\0');
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = char('a' + i % 26);
  ASSERT_EQ(symlink(synced.file("curid.dct").c_str(), g_ProList.CurIdPath().c_str()), 0);
  synced.write("curid.dct", longer);
  ST_KEYCFG k{};
  k.dwMagic = KEYCFG_MAGIC;
  const std::string longKeyCfg = std::string(reinterpret_cast<const char*>(&k), sizeof k) + "and the user's notes";
  TempDirWrite(KeyCfgPath(), longKeyCfg);
  g_ProList.ReadCurId();
  ReadKeyCfgFile();
  m_box.Clear();

  ASSERT_TRUE(m_doors[1].save());
  ASSERT_TRUE(m_doors[2].save());
  EXPECT_EQ(Read(synced.file("curid.dct")).size(), 4u);
  EXPECT_TRUE(std::filesystem::is_symlink(g_ProList.CurIdPath()));
  EXPECT_EQ(Read(KeyCfgPath()).size(), sizeof(ST_KEYCFG));
  const std::vector<std::string> keptCurId = Kept(synced.file("curid.dct")), keptKeyCfg = Kept(KeyCfgPath());
  ASSERT_EQ(keptCurId.size(), 1u);
  ASSERT_EQ(keptKeyCfg.size(), 1u);
  EXPECT_TRUE(Read(keptCurId[0]) == longer) << "byte for byte";
  EXPECT_TRUE(Read(keptKeyCfg[0]) == longKeyCfg) << "byte for byte";
  ASSERT_EQ(m_box.Texts().size(), 2u);
  EXPECT_NE(m_box.Texts()[0].find("under the name " + std::filesystem::path(keptCurId[0]).filename().string() +
                                  " in the folder " + synced.dir()),
            std::string::npos)
      << m_box.Texts()[0];
}

// pro.dct a link to a file that appeared while the program ran, at the end
// on a signal with nobody there to be told: the save writes the profiles all
// the same, keeps the file beside itself byte for byte, says so in the log,
// and the next start tells once which file was kept and where (in the
// language of the texts); a start after that tells nothing. A full disk
// leaves the file as it is.
TEST_P(UnreadFileWithLinksTest, AtAnEndWithNobodyToTellTheSaveSavesKeepsWhatWasThereAndTheNextStartTells) {
  TempDir synced;
  const std::string path = g_ProList.ProDctPath();
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), path.c_str()), 0);
  EXPECT_EQ(g_ProList.LoadProfiles(), 0) << "nothing saved yet";
  NewCurrent(u"Mine");
  const std::string theirs(PRO_DCT_SIZE, '\x5A');
  synced.write("pro.dct", theirs);

  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  }
  ASSERT_EQ(m_box.Entries().size(), 1u);
  EXPECT_EQ(m_box.Entries()[0].caption, "Error");
  EXPECT_TRUE(synced.read("pro.dct") == theirs) << "byte for byte";
  EXPECT_TRUE(Kept(synced.file("pro.dct")).empty());

  static std::vector<std::string> notes;
  notes.clear();
  SuppressBoxes([](const std::string& text) { notes.push_back(text); });
  m_box.Clear();
  EXPECT_EQ(g_ProList.SaveProfiles(), 1);
  EXPECT_EQ(g_ProList.WriteCurId(), 1) << "nothing stands at curid.dct";
  SuppressBoxes(nullptr);
  EXPECT_TRUE(m_box.Texts().empty());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  const std::string written = synced.read("pro.dct");
  ASSERT_EQ(written.size(), PRO_DCT_SIZE);
  EXPECT_EQ(U16Str(reinterpret_cast<const PROFILE*>(written.data())->szName), u"Mine");
  const std::vector<std::string> kept = Kept(synced.file("pro.dct"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(Read(kept[0]) == theirs) << "byte for byte";
  const std::string keptName = std::filesystem::path(kept[0]).filename().string();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("kept as it is under the name " + keptName + " in the folder " + synced.dir()),
            std::string::npos)
      << notes[0];

  // The next start, in German.
  LoadUiTexts(kTextDir + "German/text.xml");
  TellKeptAtLastEnd();
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_EQ(m_box.Entries()[0].caption, "Warning");
  EXPECT_NE(m_box.Texts()[0].find("pro.dct im Ordner " + synced.dir() + ", aufbewahrt als " + keptName),
            std::string::npos)
      << m_box.Texts()[0];
  m_box.Clear();
  TellKeptAtLastEnd();
  EXPECT_TRUE(m_box.Texts().empty()) << "told once";
  EXPECT_TRUE(Read(kept[0]) == theirs);
}

// A good pro.dct that a sync tool put in place (of the record's length,
// only not the program's own) is kept under a name that says it was
// replaced, not that it is damaged; one of another length does not read as
// a record and is kept as damaged.
TEST_P(UnreadFileTest, AGoodFileThatWasOnlyNotTheProgramsOwnIsKeptAsReplacedNotAsDamaged) {
  const std::string path = g_ProList.ProDctPath();
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string good(PRO_DCT_SIZE, '\x21'), cut(100, '\x22');
  for (const std::string* theirs : {&good, &cut}) {
    ReplaceWith(path, *theirs);
    m_box.Clear();
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    const bool reads = theirs == &good;
    const std::vector<std::string> kept = Kept(path, reads ? kReplacedMark : kDamagedMark);
    ASSERT_EQ(kept.size(), 1u) << (reads ? "replaced" : "damaged");
    EXPECT_TRUE(Read(kept[0]) == *theirs) << "byte for byte";
    EXPECT_EQ(Kept(path).size(), 1u) << "under one name only";
    ASSERT_EQ(m_box.Texts().size(), 1u);
    EXPECT_NE(m_box.Texts()[0].find(std::filesystem::path(kept[0]).filename().string()), std::string::npos);
    std::filesystem::remove(kept[0]);
  }
}

// An end that could not save (a full disk) is told at the next start, with
// what was not saved and why; a note of kept files that does not read (too
// long: the program's own record, made anew) or something else at its name
// (a folder, kept aside) never keeps a later end's files untold.
TEST_P(UnreadFileTest, WhatAnEndCouldNotSaveIsToldAtTheNextStartAndAnUnusableNoteNeverBlocksTelling) {
  const std::string note = KeptNotePath();
  SuppressBoxes([](const std::string&) {});
  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  }
  SuppressBoxes(nullptr);
  m_box.Clear();
  TellKeptAtLastEnd();
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("it could not save these files"), std::string::npos) << m_box.Texts()[0];
  // pro.dct was not there before: it is not said to stay as it was.
  EXPECT_NE(m_box.Texts()[0].find("pro.dct in the folder " + m_dir.dir() +
                                  ", which was not made (the file would pass the largest size allowed here)"),
            std::string::npos)
      << m_box.Texts()[0];
  EXPECT_EQ(m_box.Texts()[0].find("as it was before"), std::string::npos) << m_box.Texts()[0];
  m_box.Clear();
  TellKeptAtLastEnd();
  EXPECT_TRUE(m_box.Texts().empty()) << "told once";

  // A note too long, then a folder at the note's name, left by anyone.
  std::filesystem::create_directories(g_szStateDir);
  for (int unusable = 0; unusable < 2; ++unusable) {
    SCOPED_TRACE(unusable ? "a folder" : "too long");
    if (unusable) std::filesystem::create_directories(note + "/inside");
    else TempDirWrite(note, std::string(70 * 1024, 'n'));
    ReplaceWith(g_ProList.ProDctPath(), std::string(PRO_DCT_SIZE, '\x33'));
    SuppressBoxes([](const std::string&) {});
    EXPECT_EQ(g_ProList.SaveProfiles(), 1);
    SuppressBoxes(nullptr);
    m_box.Clear();
    TellKeptAtLastEnd();
    ASSERT_EQ(m_box.Texts().size(), 1u) << "the kept file is told";
    EXPECT_NE(m_box.Texts()[0].find("pro.dct in the folder " + m_dir.dir() + ", kept as pro.dct.replaced-"),
              std::string::npos)
        << m_box.Texts()[0];
    EXPECT_FALSE(std::filesystem::exists(note));
    const std::vector<std::string> keptNotes = Kept(note);
    if (unusable) {
      ASSERT_EQ(keptNotes.size(), 1u) << "what stood at the note's name is kept";
      EXPECT_TRUE(std::filesystem::is_directory(keptNotes[0]));
      std::filesystem::remove_all(keptNotes[0]);
    } else {
      EXPECT_EQ(keptNotes, std::vector<std::string>{}) << "the program's own note is made anew";
    }
    for (const std::string& k : Kept(g_ProList.ProDctPath())) std::filesystem::remove(k);
  }
}

// A file that arrives at pro.dct's place while a save runs (put there by a
// rename, as a synchronising program does) is never lost: over many trials,
// each arrival is afterwards pro.dct itself or kept beside it, byte for byte.
TEST_P(UnreadFileTest, AFileThatArrivesWhileASaveRunsIsNeverReplacedWithoutACopy) {
  constexpr int kTrials = 60;
  std::mt19937 random(7);
  int lost = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    std::filesystem::remove(g_ProList.ProDctPath());
    for (const std::string& k : Kept(g_ProList.ProDctPath())) std::filesystem::remove(k);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    // A save's length, measured, sets where the arrival lands.
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    const long long saveUs = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count());
    const std::string theirs = "the user's file of trial " + std::to_string(trial);
    const std::string incoming = m_dir.file("incoming");
    TempDirWrite(incoming, theirs);
    std::atomic<bool> arrived{false};
    const long long delayUs = std::uniform_int_distribution<long long>(0, saveUs)(random);
    std::thread arrival([&] {
      // Time is what is tried here: the arrival is placed at a random moment
      // of the save; whatever the moment, no file may be lost.
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      EXPECT_EQ(std::rename(incoming.c_str(), g_ProList.ProDctPath().c_str()), 0);
      arrived = true;
    });
    while (!arrived) g_ProList.SaveProfiles();
    arrival.join();
    g_ProList.SaveProfiles();
    bool found = Read(g_ProList.ProDctPath()) == theirs;
    for (const std::string& k : Kept(g_ProList.ProDctPath())) found = found || Read(k) == theirs;
    lost += !found;
  }
  EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
}

// A save that fails after moving the file there aside puts it back; a file
// that arrived at its place meanwhile, or took the place of the save's own
// new file, is never replaced: what was moved aside then stays under its
// name, whole, for the next start.
TEST_P(UnreadFileTest, AFilePutBackAfterAFailedSaveNeverReplacesOneThatArrivedMeanwhile) {
  struct Case {
    const char* what;
    bool ownThere;      // the save's own new file stands at the place
    bool arrival;       // a file arrives at the place (over the own file, if any)
  };
  const Case cases[] = {
      {"nothing there", false, false},
      {"the save's own new file there", true, false},
      {"a file that arrived there", false, true},
      {"a file that took the place of the save's own", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string place = m_dir.file("pro.dct"), aside = m_dir.file(".pro.dct.aside");
    std::filesystem::remove(place);
    TempDirWrite(aside, "what was there");
    struct stat own{};
    if (c.ownThere) {
      TempDirWrite(place, "the save's own");
      ASSERT_EQ(lstat(place.c_str(), &own), 0);
    }
    if (c.arrival) ReplaceWith(place, "the user's file that arrived");
    const bool back = folders::PutBackNoReplace(aside, place, c.ownThere ? &own : nullptr);
    if (c.arrival) {
      EXPECT_FALSE(back);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_EQ(Read(place), "the user's file that arrived");
      EXPECT_EQ(Read(aside), "what was there");
    } else {
      EXPECT_TRUE(back);
      EXPECT_EQ(Read(place), "what was there");
      EXPECT_FALSE(std::filesystem::exists(aside));
    }
  }
}

// What an end noted in the lock file's room stays there until a start has
// told it: a start that ends before telling (killed while its window was
// still to come) leaves the note to the next, which tells it once.
TEST_F(ExchangeTest, ANoteInTheLockFilesRoomStaysUntilAStartHasToldIt) {
  {
    instance::CInstanceLock lock;
    ASSERT_EQ(lock.Acquire(m_dir.dir(), "TestLock"), instance::LockResult::Taken);
    ASSERT_TRUE(lock.WriteEndNote("unsaved\t" + m_dir.file("pro.dct") + "\t28\n"));
  }
  // A start, as the program's, that ends before it tells.
  const auto start = [&](instance::CInstanceLock& lock) {
    EXPECT_EQ(lock.Acquire(m_dir.dir(), "TestLock"), instance::LockResult::Taken);
    CarryNoteOfLastEnd(lock.LastEndNote());
    SetNoteFallback([&](const std::string& note) { return lock.WriteEndNote(note); });
  };
  const auto end = [](instance::CInstanceLock& lock) {
    SetNoteFallback(nullptr);
    CarryNoteOfLastEnd({});  // the process is gone, and what it held
    lock.Release();
  };
  {
    instance::CInstanceLock lock;
    start(lock);
    end(lock);
  }
  m_box.Clear();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the start after it" : "a start after the telling");
    instance::CInstanceLock lock;
    start(lock);
    TellKeptAtLastEnd();
    end(lock);
  }
  ASSERT_EQ(m_box.Texts().size(), 1u) << "told, once";
  EXPECT_NE(m_box.Texts()[0].find("pro.dct in the folder " + m_dir.dir() + ", which was not made (no space left on the disk)"),
            std::string::npos)
      << m_box.Texts()[0];
}

// The note of what an end with nobody to tell kept is the program's record
// of this machine's files: it is kept in the state folder, never in the
// data folder users sync; a note an earlier version left in the data folder
// moves there at the first note or start; and the next start tells what it
// lists, once.
TEST_F(ExchangeTest, TheNoteOfWhatAnEndKeptIsKeptInTheStateFolderAndToldAtTheNextStart) {
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  // An earlier version's note: a file its end could not save.
  const std::string unsaved = "unsaved\t" + m_dir.file("curid.dct") + "\t28\n";
  m_dir.write(kKeptNoteName, unsaved);
  // An end with nobody there to be told, over a pro.dct a sync tool put in place.
  m_dir.write("pro.dct.incoming", std::string(PRO_DCT_SIZE, '\x21'));
  ASSERT_EQ(std::rename(m_dir.file("pro.dct.incoming").c_str(), g_ProList.ProDctPath().c_str()), 0);
  SuppressBoxes([](const std::string&) {});
  EXPECT_EQ(g_ProList.SaveProfiles(), 1);
  SuppressBoxes(nullptr);
  const std::string note = KeptNotePath();
  EXPECT_EQ(note.rfind(g_szStateDir, 0), 0u) << note;
  EXPECT_TRUE(std::filesystem::exists(note));
  EXPECT_FALSE(std::filesystem::exists(m_dir.file(kKeptNoteName))) << "moved out of the data folder";
  EXPECT_TRUE(Logged("moved from " + m_dir.file(kKeptNoteName)));

  // The next start tells what both runs noted, once.
  m_box.Clear();
  TellKeptAtLastEnd();
  const std::vector<std::string> told = m_box.Texts();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("curid.dct in the folder " + m_dir.dir()), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("pro.dct in the folder " + m_dir.dir() + ", kept as pro.dct.replaced-"), std::string::npos)
      << told[1];
  m_box.Clear();
  TellKeptAtLastEnd();
  EXPECT_EQ(m_box.Texts(), std::vector<std::string>{}) << "told once";
  EXPECT_FALSE(std::filesystem::exists(note));
}

// What a start finds of the note, in the state folder or as an earlier
// version left it in the data folder: each line is read on its own, a
// damaged or repeated line costs only itself, and an earlier version's note
// moves out of the data folder once read; a file of its name there that is
// no note stays as it is.
TEST_F(ExchangeTest, AStartReadsTheNoteLineByLineAndMovesAnEarlierVersionsNoteOutOfTheDataFolder) {
  const std::string kept = m_dir.file("pro.dct.replaced-20240611-221530");
  m_dir.write("pro.dct.replaced-20240611-221530", "theirs");
  const std::string keptLine = kept + "\n", unsavedLine = "unsaved\t" + m_dir.file("curid.dct") + "\t28\n";
  const std::string damaged = std::string("garbage\n") + "unsaved\t" + m_dir.file("x") + "\tnot a number\n" +
                              "relative/pro.dct.replaced-20240611-221530\n" + "\x01\xff\xfe\n" + "unsaved\t\t28\n";
  const struct Case {
    const char* what;
    std::string state, old;  // the notes' text; empty: no file
    bool oldFolder;          // a folder at the data folder's note name
    int told;                // boxes: the unsaved file's, then the kept file's
    bool oldStays;
  } cases[] = {
      {"this version's note, with damaged and repeated lines", keptLine + damaged + unsavedLine + keptLine, "", false,
       2, false},
      {"an earlier version's note in the data folder", "", damaged + unsavedLine + keptLine + unsavedLine, false, 2,
       false},
      {"both", unsavedLine, keptLine + "garbage", false, 2, false},
      {"a file of the earlier name that is no note", "", "my notes\n", false, 0, true},
      {"a folder of the earlier name", "", "", true, 0, true},
  };
  std::filesystem::create_directories(g_szStateDir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = m_dir.file(kKeptNoteName);
    if (!c.state.empty()) std::ofstream(KeptNotePath(), std::ios::binary) << c.state;
    if (!c.old.empty()) m_dir.write(kKeptNoteName, c.old);
    if (c.oldFolder) std::filesystem::create_directories(old + "/inside");
    m_box.Clear();
    TellKeptAtLastEnd();
    const std::vector<std::string> told = m_box.Texts();
    ASSERT_EQ(told.size(), size_t(c.told));
    if (c.told) {
      EXPECT_NE(told[0].find("curid.dct in the folder " + m_dir.dir()), std::string::npos) << told[0];
      EXPECT_EQ(told[0].find("; "), std::string::npos) << "one file, once: " << told[0];
      EXPECT_NE(told[1].find("pro.dct in the folder " + m_dir.dir() + ", kept as pro.dct.replaced-20240611-221530"),
                std::string::npos)
          << told[1];
      EXPECT_EQ(told[1].find("; "), std::string::npos) << "one file, once: " << told[1];
    }
    EXPECT_FALSE(std::filesystem::exists(KeptNotePath()));
    EXPECT_EQ(std::filesystem::exists(old), c.oldStays);
    if (c.oldStays && !c.oldFolder) EXPECT_EQ(m_dir.read(kKeptNoteName), c.old) << "as it was";
    m_box.Clear();
    TellKeptAtLastEnd();
    EXPECT_EQ(m_box.Texts(), std::vector<std::string>{}) << "told once";
    std::filesystem::remove_all(old);
  }
  EXPECT_EQ(m_dir.read("pro.dct.replaced-20240611-221530"), "theirs");
}

// The data folder on a disk that is truly full: no new file can be made,
// not even the note of what an end could not save.
class FullDiskTest : public ExchangeTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small disk here";
    if (std::system(("mount -t tmpfs -o size=2m tmpfs '" + m_dir.path() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    m_mounted = true;
    ExchangeTest::SetUp();
    // The state folder on the same disk, as both are below the home.
    g_szStateDir = m_dir.file("state") + "/";
  }
  void TearDown() override {
    SetNoteFallback(nullptr);
    ExchangeTest::TearDown();
    if (m_mounted) std::system(("umount -l '" + m_dir.path() + "'").c_str());
  }
  // Fills the disk to its last byte, then frees `room` bytes again.
  void Fill(off_t room = 0) {
    const int fd = open(m_dir.file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    ASSERT_EQ(ftruncate(fd, std::max<off_t>(0, st.st_size - room)), 0);
    close(fd);
  }
  // The names in the data folder beginning with '.': what a save left under
  // a name of its own.
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path()))
      if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
  }
  bool m_mounted = false;
};

// A logout on a full disk: the end's save fails, and no note can be made;
// what could not be saved goes into the room the lock file keeps, and once
// there is room again the next start tells what was not saved and why.
TEST_F(FullDiskTest, AnEndThatCouldNotSaveOnAFullDiskIsToldAtTheNextStart) {
  NewCurrent(u"Mine");
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string before = m_dir.read("pro.dct");
  NewCurrent(u"Changed");
  {
    instance::CInstanceLock lock;
    ASSERT_EQ(lock.Acquire(m_dir.dir(), "TestLock"), instance::LockResult::Taken);
    SetNoteFallback([&](const std::string& note) { return lock.WriteEndNote(note); });
    Fill();
    SuppressBoxes([](const std::string&) {});
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
    SuppressBoxes(nullptr);
    SetNoteFallback(nullptr);
    EXPECT_FALSE(std::filesystem::exists(KeptNotePath())) << "the disk took no new file";
  }
  EXPECT_TRUE(m_dir.read("pro.dct") == before) << "the file stays as it was";
  std::filesystem::remove(m_dir.file("filler"));

  // The next start, as the program's: it carries the room's note, and
  // notes there too, until it has told the note.
  instance::CInstanceLock lock;
  ASSERT_EQ(lock.Acquire(m_dir.dir(), "TestLock"), instance::LockResult::Taken);
  CarryNoteOfLastEnd(lock.LastEndNote());
  SetNoteFallback([&](const std::string& note) { return lock.WriteEndNote(note); });
  m_box.Clear();
  TellKeptAtLastEnd();
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("it could not save these files"), std::string::npos) << m_box.Texts()[0];
  EXPECT_NE(m_box.Texts()[0].find("pro.dct in the folder " + m_dir.dir() +
                                  ", which stays as it was before (no space left on the disk)"),
            std::string::npos)
      << m_box.Texts()[0];
  m_box.Clear();
  TellKeptAtLastEnd();
  EXPECT_TRUE(m_box.Texts().empty()) << "told once";
  SetNoteFallback(nullptr);
  lock.Release();
  instance::CInstanceLock again;
  ASSERT_EQ(again.Acquire(m_dir.dir(), "TestLock"), instance::LockResult::Taken);
  CarryNoteOfLastEnd(again.LastEndNote());
  TellKeptAtLastEnd();
  EXPECT_TRUE(m_box.Texts().empty()) << "a start after that tells nothing";
}

// A full disk where the exchanging rename, the rename that replaces nothing
// and hard links are refused (a FAT stick, a network share): a save that
// has moved pro.dct aside and finds no room to copy its own file in place
// puts pro.dct back before it returns, byte for byte, and leaves nothing
// under a name of its own; the user is told only that it was not saved.
// Where not even a copy of the file moved aside fits, a plain rename puts it
// back, needing no room.
TEST_F(FullDiskTest, ASaveThatCannotFinishOnAFullDiskPutsTheFileItMovedAsideBack) {
  folders::RefuseAsFileSystemsDo(folders::kRefuseExchange | folders::kRefuseNoReplace | folders::kRefuseLinks);
  NewCurrent(u"Mine");
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  const std::string before = m_dir.read("pro.dct");
  NewCurrent(u"Changed");
  // Room for the new file, not for a copy of it beside.
  Fill(PRO_DCT_SIZE + 64 * 1024);
  m_box.Clear();
  EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  ASSERT_TRUE(std::filesystem::exists(m_dir.file("pro.dct"))) << "pro.dct is never gone from its name";
  EXPECT_TRUE(m_dir.read("pro.dct") == before) << "byte for byte";
  EXPECT_EQ(Hidden(), std::vector<std::string>{});
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("no space left on the disk"), std::string::npos) << m_box.Texts()[0];

  // No room at all: what was moved aside goes back by a plain rename.
  const std::string aside = m_dir.file(".pro.dct.aside");
  ASSERT_EQ(std::rename(m_dir.file("pro.dct").c_str(), aside.c_str()), 0);
  Fill();
  EXPECT_TRUE(folders::PutBackNoReplace(aside, m_dir.file("pro.dct"), nullptr)) << strerror(errno);
  EXPECT_TRUE(m_dir.read("pro.dct") == before);
  EXPECT_FALSE(std::filesystem::exists(aside));
}

namespace {

// A save's leftover beside `target` as a hard kill leaves it: `bytes` under
// the save's name, marked as holding `written` (and the program knowing
// nothing at the file's place).
std::string LeaveSaveLeftover(const std::string& target, const std::string& written, const std::string& bytes,
                              const char* random = "AbCdEf") {
  const folders::ContentMark mark{written.size(),
                                  folders::ContentDigest(folders::kDigestBasis, written.data(), written.size())};
  std::string name = folders::SaveFileTemplate(target, mark, nullptr);
  name.replace(name.size() - folders::kTempRandomChars, folders::kTempRandomChars, random);
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

}  // namespace

// The program's files links into a synced folder: what a save cut short by
// a hard kill left beside a link's file is judged at the next start as it
// is in the data folder (the save's new bytes take an empty place, a
// temporary file goes, the user's bytes are kept under the kept name beside
// the file and told, in words of a save that did not finish); files of
// other names there are not the program's and stay.
TEST_P(UnreadFileWithLinksTest, WhatAStoppedSaveLeftBesideALinksFileIsJudgedAndToldAtTheNextStart) {
  TempDir synced;
  for (const char* name : {"pro.dct", "curid.dct", "keycfg.kyg"})
    ASSERT_EQ(symlink(synced.file(name).c_str(), m_dir.file(name).c_str()), 0) << name;
  synced.write("pro.dct", "the profiles that stood there");
  const std::string theirs = "the user's file a stopped save had taken out of its place";
  LeaveSaveLeftover(synced.file("pro.dct"), "the new profiles", theirs);
  const std::string newCurId = "\x01\x02\x03\x04";
  LeaveSaveLeftover(synced.file("curid.dct"), newCurId, newCurId);
  synced.write(".keycfg.kyg.morvak-tmp.Q9w8e7", "a temporary file a kill left");
  // Of no link's file: another program's, or another machine's.
  const std::vector<std::string> foreign = {".other.dct.morvak-tmp.abcdef", "notes.txt"};
  for (const std::string& n : foreign) synced.write(n, "theirs");
  const std::string foreignLeftover = LeaveSaveLeftover(synced.file("other.dct"), "x", "another's bytes");

  EXPECT_EQ(SettleSaveLeftovers(m_dir.dir()), 1) << "the temporary file";
  EXPECT_EQ(synced.read("pro.dct"), "the profiles that stood there");
  EXPECT_EQ(synced.read("curid.dct"), newCurId) << "the new bytes take the empty place";
  EXPECT_FALSE(std::filesystem::exists(synced.file(".keycfg.kyg.morvak-tmp.Q9w8e7")));
  for (const std::string& n : foreign) EXPECT_EQ(synced.read(n), "theirs") << n;
  EXPECT_EQ(Read(foreignLeftover), "another's bytes");
  const std::vector<std::string> kept = Kept(synced.file("pro.dct"), kReplacedMark);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Read(kept[0]), theirs);
  for (const char* name : {"pro.dct", "curid.dct", "keycfg.kyg"}) EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file(name)));

  const std::string keptName = std::filesystem::path(kept[0]).filename().string();
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "German") {
      LeaveSaveLeftover(synced.file("pro.dct"), "the new profiles", theirs, "GhIjKl");
      SettleSaveLeftovers(m_dir.dir());
    }
    LoadUiTexts(kTextDir + language + "/text.xml");
    m_box.Clear();
    TellKeptAtLastEnd();
    ASSERT_EQ(m_box.Texts().size(), 1u);
    const std::string text = m_box.Texts()[0];
    if (std::string(language) == "English") {
      EXPECT_NE(text.find("A save of the program's files did not finish"), std::string::npos) << text;
      EXPECT_NE(text.find("pro.dct in the folder " + synced.dir() + ", kept as " + keptName), std::string::npos)
          << text;
    } else {
      EXPECT_NE(text.find("Ein Speichern der Dateien des Programms wurde nicht fertig"), std::string::npos) << text;
      EXPECT_NE(text.find("pro.dct im Ordner " + synced.dir() + ", aufbewahrt als "), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("with nobody there to be told"), std::string::npos) << text;
    EXPECT_EQ(text.find("ohne dass jemand"), std::string::npos) << text;
  }
  m_box.Clear();
  TellKeptAtLastEnd();
  EXPECT_TRUE(m_box.Texts().empty()) << "told once";
}

// A start stopped by a hard kill while it settles what stopped saves left
// beside a link's file loses nothing: after the next start each of the
// user's files is the link's file or kept beside it, byte for byte, and no
// name of a save is left there.
TEST_P(UnreadFileWithLinksTest, AStartStoppedWhileItSettlesBesideALinksFileLosesNothing) {
  TempDir synced;
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), g_ProList.ProDctPath().c_str()), 0);
  synced.write("pro.dct", "the profiles");
  const std::string progress = m_dir.file("progress");
  auto theirs = [](int i) { return "the user's file of round " + std::to_string(i); };
  for (int kill = 0;; ++kill) {
    ASSERT_LT(kill, 1000) << "the round makes no end of changes";
    std::filesystem::remove(progress);
    // Two rounds, killed before their change to the disk number `kill`; the
    // last runs to its end.
    const testsupport::ChangeKill k = testsupport::KillAtChange(kill, [&] {
      for (int i = 0; i < 2; ++i) {
        // What a stopped save left, then the start that settles it.
        std::string random6 = "r00000";
        for (int n = i, at = 5; n > 0 && at > 0; n /= 10, --at) random6[size_t(at)] = char('0' + n % 10);
        LeaveSaveLeftover(synced.file("pro.dct"), "the new profiles", theirs(i), random6.c_str());
        std::ofstream(progress, std::ios::app) << i << "\n";
        SettleSaveLeftovers(m_dir.dir());
      }
    });
    ASSERT_TRUE(k.traced) << k.why;
    ASSERT_TRUE(k.killed || k.finished) << k.why;
    SettleSaveLeftovers(m_dir.dir());
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(synced.path())) {
      const std::string n = e.path().filename().string();
      EXPECT_NE(n[0], '.') << n << " left after the start, kill " << kill;
      found.insert(Read(e.path().string()));
    }
    EXPECT_EQ(synced.read("pro.dct"), "the profiles");
    const std::string rounds = m_dir.read("progress");
    const int last = int(std::count(rounds.begin(), rounds.end(), '\n')) - 1;
    for (int i = 0; i <= last; ++i) EXPECT_EQ(found.count(theirs(i)), 1u) << "round " << i << " of kill " << kill;
    // The next round begins afresh.
    for (const auto& e : std::filesystem::directory_iterator(synced.path()))
      if (e.path().filename() != "pro.dct") std::filesystem::remove(e.path());
    std::filesystem::remove(KeptNotePath());
    if (k.finished) break;
  }
}

// pro.dct a link to a file of the longest names a file may have (64 CJK
// characters, 192 bytes; 255 bytes): every save writes through it, what
// appeared there is kept under a kept name that fits, and what a save cut
// short left beside it under its temporary name is recognised and judged
// at the next start.
TEST_P(UnreadFileWithLinksTest, ASaveThroughALinkToAFileOfTheLongestNameFitsItsTemporaryAndKeptNames) {
  std::string cjk;
  for (int i = 0; i < 64; ++i) cjk += "\xE6\x96\x87";  // U+6587
  const std::string names[] = {cjk, std::string(255, 'n'), std::string(253, 'x') + "\xC3\xA9"};
  for (const std::string& longName : names) {
    SCOPED_TRACE(longName.size());
    TempDir synced;
    const std::string path = g_ProList.ProDctPath(), target = synced.file(longName);
    std::filesystem::remove(path);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    folders::ForgetKnownFiles();
    m_box.Clear();
    for (int save = 0; save < 3; ++save) ASSERT_EQ(g_ProList.SaveProfiles(), 1) << "save " << save;
    EXPECT_EQ(Read(target).size(), PRO_DCT_SIZE);
    EXPECT_TRUE(m_box.Texts().empty());

    const std::string theirs(PRO_DCT_SIZE, '\x41');
    synced.write("incoming", theirs);
    ASSERT_EQ(std::rename(synced.file("incoming").c_str(), target.c_str()), 0);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(synced.path()))
      if (e.path().filename() != longName) kept.push_back(e.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LE(std::filesystem::path(kept[0]).filename().string().size(), 255u);
    EXPECT_TRUE(Read(kept[0]) == theirs);
    ASSERT_EQ(m_box.Texts().size(), 1u);
    std::filesystem::remove(kept[0]);

    // The file's place emptied by a kill: the save's new bytes take it; the
    // user's bytes under a save's name are kept.
    const std::string saved = Read(target);
    std::filesystem::remove(target);
    const std::string leftover = LeaveSaveLeftover(target, saved, saved);
    EXPECT_LE(std::filesystem::path(leftover).filename().string().size(), 255u);
    folders::SaveLeftover parsed;
    EXPECT_TRUE(folders::ParseSaveFileName(std::filesystem::path(leftover).filename().string(), &parsed));
    LeaveSaveLeftover(target, saved, "the user's bytes", "GhIjKl");
    SettleSaveLeftovers(m_dir.dir());
    EXPECT_TRUE(Read(target) == saved);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(synced.path()))
      if (e.path().filename() != longName) left.push_back(e.path().string());
    ASSERT_EQ(left.size(), 1u) << "the user's bytes, kept";
    EXPECT_EQ(Read(left[0]), "the user's bytes");
    EXPECT_EQ(std::filesystem::path(left[0]).filename().string()[0], longName[0]);
    std::filesystem::remove(path);
  }
}

// Where no watch sees a macro file moved over another (a network folder,
// the watch's notice limit reached), the file now at the name is not the
// one the program knows there, though it knows it under its old name: a
// save keeps it beside before it writes. Files the program renamed itself
// stay its own under their new names.
TEST_P(UnreadFileTest, AKnownFileMovedOverAnotherIsKeptBeforeASaveTakesItsPlace) {
  const std::string bmac = m_dir.file("BMac/");
  ST_MACRO one = MakeMacro(u"one", 0x345001), two = MakeMacro(u"two", 0x345002, {MakeMacroEvent('W', 1, 10)});
  const struct Case {
    const char* what;
    bool renamedByTheProgram;  // the file moved over was renamed by the program first
  } cases[] = {{"a file the program wrote", false}, {"a file the program wrote and renamed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(bmac);
    std::filesystem::create_directories(bmac);
    folders::ForgetKnownFiles();
    ASSERT_EQ(save_macro_to_file_mcb(&one, bmac + "one.mcb", 0), 1);
    ASSERT_EQ(save_macro_to_file_mcb(&two, bmac + (c.renamedByTheProgram ? "old.mcb" : "two.mcb"), 0), 1);
    if (c.renamedByTheProgram) {
      ASSERT_EQ(MoveNoReplace(bmac + "old.mcb", bmac + "two.mcb"), 0);
      // Renamed by the program: still its own there.
      m_box.Clear();
      ASSERT_EQ(save_macro_to_file_mcb(&two, bmac + "two.mcb", 0), 1);
      EXPECT_TRUE(Kept(bmac + "two.mcb").empty());
      EXPECT_TRUE(m_box.Texts().empty());
    }
    const std::string twoBytes = Read(bmac + "two.mcb");
    ASSERT_EQ(std::rename((bmac + "two.mcb").c_str(), (bmac + "one.mcb").c_str()), 0);
    m_box.Clear();
    ASSERT_EQ(save_macro_to_file_mcb(&one, bmac + "one.mcb", 0), 1);
    const std::vector<std::string> kept = Kept(bmac + "one.mcb");
    ASSERT_EQ(kept.size(), 1u) << "the file moved over it is kept";
    EXPECT_TRUE(Read(kept[0]) == twoBytes) << "byte for byte";
    EXPECT_EQ(m_box.Texts().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, UnreadFileTest, ::testing::ValuesIn(testsupport::kFileSystemCases),
                         testsupport::FileSystemCaseName);

std::vector<testsupport::FileSystemCase> WithSymbolicLinks() {
  std::vector<testsupport::FileSystemCase> cases;
  for (const testsupport::FileSystemCase& c : testsupport::kFileSystemCases)
    if (c.fuse != int(testsupport::FuseKind::Exfat)) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, UnreadFileWithLinksTest, ::testing::ValuesIn(WithSymbolicLinks()),
                         testsupport::FileSystemCaseName);
