// A save takes the place only of a file the program read whole or wrote
// itself, unchanged since. Whatever else stands at the file's place (a file
// that appeared there, one put there by a mount, a link turned to another
// file, a file replaced or changed by someone else) is kept first, byte for
// byte, and the user told; where it cannot be kept, or nobody is there to be
// told, the save writes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/keys/keycfg.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "exchange_fixture.h"
#include "platform/folders.h"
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

class UnreadFileTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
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
  // The names of the kept copies of `path` beside it.
  static std::vector<std::string> Kept(const std::string& path) {
    const std::filesystem::path p(path);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
      if (e.path().filename().string().rfind(p.filename().string() + ".damaged-", 0) == 0)
        names.push_back(e.path().string());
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
  ST_MACRO m_macro{};
  std::vector<Door> m_doors;
};

}  // namespace

// For each of the program's saves: what someone else put at the file's
// place since the program last read or wrote it is kept beside it byte for
// byte (a link's file as a copy beside the link, the link staying), the user
// is told which file went where, and the save then writes. A file the
// program wrote itself, or a link to a file not there yet in a folder that
// is there, is written without a word.
TEST_F(UnreadFileTest, WhatAppearedOrWasReplacedSinceTheProgramsLastReadOrWriteIsKeptAndToldBeforeTheSave) {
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
      SCOPED_TRACE(std::string(door.name) + ": " + c.what);
      theirs = door.theirs;
      std::string target = c.link == Link::None ? door.path : synced.file(door.name);
      std::filesystem::remove(door.path);
      std::filesystem::remove(target);
      std::filesystem::remove(target + ".other");
      for (const std::string& k : Kept(door.path)) std::filesystem::remove(k);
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
      const std::vector<std::string> kept = Kept(door.path);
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
      for (const std::string& part :
           {std::string(door.name) + " in the folder " + folder +
                " is not the file the program read or last wrote there",
            "kept as it is under the name " + std::filesystem::path(kept[0]).filename().string() + " in the folder " +
                folder})
        EXPECT_NE(m_box.Texts()[0].find(part), std::string::npos) << part << "\n" << m_box.Texts()[0];
      // Once written, the file is the program's own: the next save is quiet.
      m_box.Clear();
      ASSERT_TRUE(door.save());
      EXPECT_EQ(Kept(door.path).size(), 1u);
      EXPECT_TRUE(m_box.Texts().empty());
    }
  }
}

// pro.dct a link to a file that appeared while the program ran: where no
// copy of it can be kept (here a full disk), the save writes nothing and
// says so; at the end on a signal, with nobody there to be told of a copy,
// no copy is made and nothing written either, and the refusal goes to the
// log. The user's file stays byte for byte. Told in German too.
TEST_F(UnreadFileTest, AFileThatCannotBeKeptOrAtAnEndWithNobodyToTellIsNotWrittenOver) {
  TempDir synced;
  const std::string path = g_ProList.ProDctPath();
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), path.c_str()), 0);
  EXPECT_EQ(g_ProList.LoadProfiles(), 0) << "nothing saved yet";
  const std::string theirs(PRO_DCT_SIZE, '\x5A');
  synced.write("pro.dct", theirs);

  {
    DiskFull full(4096);
    EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  }
  ASSERT_EQ(m_box.Entries().size(), 1u);
  EXPECT_EQ(m_box.Entries()[0].caption, "Error");
  EXPECT_NE(m_box.Texts()[0].find("pro.dct in the folder " + m_dir.dir() +
                                  " was not saved: the file there now is not the one the program read"),
            std::string::npos)
      << m_box.Texts()[0];
  EXPECT_NE(m_box.Texts()[0].find("no copy of it could be kept"), std::string::npos) << m_box.Texts()[0];

  static std::vector<std::string> notes;
  notes.clear();
  SuppressBoxes([](const std::string& text) { notes.push_back(text); });
  m_box.Clear();
  EXPECT_EQ(g_ProList.SaveProfiles(), 0);
  EXPECT_EQ(g_ProList.WriteCurId(), 1) << "nothing stands at curid.dct";
  SuppressBoxes(nullptr);
  EXPECT_TRUE(m_box.Texts().empty());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("pro.dct in the folder " + m_dir.dir() +
                          " was not saved: the program has not read the file that is there now"),
            std::string::npos)
      << notes[0];
  EXPECT_TRUE(synced.read("pro.dct") == theirs) << "byte for byte";
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(Kept(path).empty());

  LoadUiTexts(kTextDir + "German/text.xml");
  m_box.Clear();
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("pro.dct im Ordner " + m_dir.dir() +
                                  " ist nicht die Datei, die das Programm dort gelesen oder zuletzt geschrieben hat"),
            std::string::npos)
      << m_box.Texts()[0];
  ASSERT_EQ(Kept(path).size(), 1u);
  EXPECT_TRUE(Read(Kept(path)[0]) == theirs);
}
