#include "core/store/macroexchange.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/app/gvar.h"
#include "core/store/keepfile.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "memtree.h"
#include "platform/folders.h"
#include "store_fixture.h"
#include "support/fusemount.h"
#include "support/killateachchange.h"

namespace {

std::string Enciphered(const ST_MACRO& m) {
  std::string b(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, b.data());
  return b;
}

class MacroExchangeTest : public StoreTest {
 protected:
  // The state folder is the test run's: the notes a test left there go.
  void TearDown() override {
    for (const std::string& note : RenameNotes())
      if (note.rfind(g_szStateDir, 0) == 0) std::filesystem::remove(note);
    StoreTest::TearDown();
  }
  ST_MACRO m_macro = MakeMacro(u"Fire", 0x123, {MakeMacroEvent(0x41, 1, 10), MakeMacroEvent(0x41, 0, 0)});
  // The notes of this data folder's folder renames in the state folder, and
  // those an earlier version left in the data folder, by path.
  std::vector<std::string> RenameNotes() const {
    std::vector<std::string> paths;
    const std::string tail = DataFolderStatePath("").substr(g_szStateDir.size());  // "-<digest>.txt"
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(g_szStateDir, ignored)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("folder-rename-", 0) == 0 && name.size() > tail.size() &&
          name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
        paths.push_back(e.path());
    }
    for (const std::string& name : DataFolderRenameNotes()) paths.push_back(m_dir.file(name));
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // The names of rename notes in the data folder.
  std::vector<std::string> DataFolderRenameNotes() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.dir()))
      if (e.path().filename().string().rfind(".morvak-rename", 0) == 0) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The path of this data folder's rename note `n` in the state folder.
  static std::string StateRenameNote(int n) { return DataFolderStatePath("folder-rename-" + std::to_string(n)); }
};

std::string ReadAt(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAt(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file of parts each ended by a NUL but the last, as the program writes
// the note of a folder rename.
std::string NoteBytes(std::initializer_list<std::string> parts) {
  std::string bytes;
  for (const std::string& p : parts) bytes += (bytes.empty() ? "" : std::string(1, '\0')) + p;
  return bytes;
}

TEST_F(MacroExchangeTest, ImportReadsAGoodFileAndRefusesDamagedAndHostileOnes) {
  const std::string good = m_dir.write("in/Fire.mcf", Enciphered(m_macro));
  ST_MACRO clicks = MakeMacro(u"c", 5, {MakeMacroEvent(0xF1, 1, 0), MakeMacroEvent(0xF1, 0, 0)});
  ST_MACRO wrongMagic = m_macro;
  wrongMagic.dwMagic = 0x12345678;
  m_dir.write("in/short.mcf", Enciphered(m_macro).substr(0, 1000));
  m_dir.write("in/long.mcf", Enciphered(m_macro) + "x");
  m_dir.write("in/magic.mcf", Enciphered(wrongMagic));
  m_dir.write("in/clicks.mcf", Enciphered(clicks));
  ASSERT_EQ(symlink(good.c_str(), m_dir.file("in/link.mcf").c_str()), 0);
  ASSERT_EQ(mkdir(m_dir.file("in/dir.mcf").c_str(), 0755), 0);

  struct Case {
    const char* file;
    DWORD mask;
    MacroImport want;
    const char* message;
  } cases[] = {
      {"in/Fire.mcf", 0, MacroImport::Ok, ""},
      {"in/short.mcf", 0, MacroImport::CannotRead,
       "Read macro file failed: {file} cannot be read (it is 1000 bytes long, not 1480)."},
      {"in/long.mcf", 0, MacroImport::CannotRead,
       "Read macro file failed: {file} cannot be read (it is 1481 bytes long, not 1480)."},
      {"in/magic.mcf", 0, MacroImport::NotMacro,
       "This is not a valid macro file: {file} (written with another macro key, or damaged)."},
      {"in/clicks.mcf", 0x1, MacroImport::Unsupported,
       "This macro contains unsupported key: {file} (mouse buttons that macros of this mouse do not take)."},
      {"in/clicks.mcf", 0x3, MacroImport::Ok, ""},
      {"in/link.mcf", 0, MacroImport::CannotOpen,
       "Open macro file failed: {file} cannot be opened (a symbolic link, which is not followed)."},
      {"in/dir.mcf", 0, MacroImport::CannotOpen, "Open macro file failed: {file} cannot be opened (not a regular file)."},
      {"in/missing.mcf", 0, MacroImport::CannotOpen,
       "Open macro file failed: {file} cannot be opened (no such file or folder)."},
  };
  for (const Case& c : cases) {
    ST_MACRO rec{};
    int err = 0;
    std::string reason;
    EXPECT_EQ(ReadImportedMacro(m_dir.file(c.file), c.mask, &rec, &err, &reason), c.want) << c.file;
    std::string want = c.message;
    if (const size_t at = want.find("{file}"); at != std::string::npos) want.replace(at, 6, m_dir.file(c.file));
    EXPECT_EQ(ToUtf8(MacroImportMessage(c.want, m_dir.file(c.file), reason)), want) << c.file;
  }
  ST_MACRO rec{};
  ASSERT_EQ(ReadImportedMacro(good, 0, &rec, nullptr), MacroImport::Ok);
  EXPECT_EQ(rec.dwId, 0x123u);
  EXPECT_EQ(rec.Events[0].Delay(), 10u);
}

// A foreign file may fill all 171 event slots, one more than a record holds:
// an imported macro is cut so that it ends with every key it held released;
// one that fits keeps its events as made; a recoil macro keeps its clicks.
TEST_F(MacroExchangeTest, AnImportedMacroLongerThanItsRecordEndsWithEveryKeyItHeldReleased) {
  std::vector<MACRO_EVENT> strokes;  // 85 strokes of A, then A pressed: nothing held at 170
  for (int i = 0; i < 85; ++i) {
    strokes.push_back(MakeMacroEvent('A', 1, 10));
    strokes.push_back(MakeMacroEvent('A', 0, 10));
  }
  std::vector<MACRO_EVENT> strokesKept = strokes;
  strokes.push_back(MakeMacroEvent('A', 1, 10));
  std::vector<MACRO_EVENT> fits = ShiftHeldPastTheRecord();  // 170: Shift and A held at its end
  fits.pop_back();
  std::vector<MACRO_EVENT> recoilKept = ShiftHeldPastTheRecord();
  recoilKept.back() = MakeMacroEvent(0, 0, 0);
  struct Case {
    const char* what;
    std::vector<MACRO_EVENT> events;
    int kind;
    std::vector<MACRO_EVENT> kept;
    int leftOut;
  } cases[] = {
      {"Shift held over slot 170: 169 events, then Shift released", ShiftHeldPastTheRecord(), MACRO_KIND_MACRO,
       ShiftHeldPastTheRecordCut(), 2},
      {"nothing held at slot 170: the first 170", strokes, MACRO_KIND_MACRO, strokesKept, 1},
      {"170 events fit the record: kept as made", fits, MACRO_KIND_MACRO, fits, 0},
      {"a recoil macro: its last slot cleared", ShiftHeldPastTheRecord(), MACRO_KIND_BULLET, recoilKept, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ST_MACRO m = m_macro;
    PutEvents(&m, c.events);
    const std::string path = m_dir.write("in/Long.mcf", Enciphered(m));
    ST_MACRO rec{};
    int err = 0, leftOut = -1;
    std::string reason;
    ASSERT_EQ(ReadImportedMacro(path, ~DWORD(0), &rec, &err, &reason, c.kind, &leftOut), MacroImport::Ok);
    EXPECT_EQ(SlotsOf(rec), SlotsOf(c.kept));
    EXPECT_EQ(leftOut, c.leftOut);
  }
  EXPECT_EQ(ToUtf8(MacrosCutOnImportMessage({u"Long", u"Other"})),
            "These macros hold more events than a macro keeps (170): each keeps its beginning and now ends by "
            "releasing every key and button it still held there; the rest was not imported: Long, Other");
}

TEST_F(MacroExchangeTest, AnImportedRecordGetsANewIdentifierNameAndNoDeviceBuffer) {
  ST_MACRO rec = m_macro;
  rec.BufferID = 4;
  PrepareImportedMacro(&rec, u"a-b");
  EXPECT_NE(rec.dwId, 0x123u);
  EXPECT_NE(rec.dwId, 0u);
  EXPECT_EQ(U16Str(rec.szName), u"a-b");
  EXPECT_EQ(rec.BufferID, 0);
  EXPECT_EQ(rec.dwFlags & MACRO_FLAGS_CHANGED, MACRO_FLAGS_CHANGED);
}

TEST_F(MacroExchangeTest, AFolderCopyTakesItsFilesAndSubFoldersButNoLinksOrHiddenFolders) {
  m_dir.write("src/Games/a.mcf", "A");
  m_dir.write("src/Games/Games.png", "P");
  m_dir.write("src/Games/Sub/b.mcf", "B");
  m_dir.write("src/Games/.hidden/c.mcf", "C");
  m_dir.write("src/Games/$sys/d.mcf", "D");
  m_dir.write("secret", "S");
  ASSERT_EQ(symlink(m_dir.file("secret").c_str(), m_dir.file("src/Games/e.mcf").c_str()), 0);
  ASSERT_EQ(symlink(m_dir.file("src").c_str(), m_dir.file("src/Games/loop").c_str()), 0);

  FOLDER_COPY r;
  ASSERT_EQ(CopyMacroFolderInto(m_dir.file("src/Games"), m_dir.file("out"), &r), MacroFolderCopy::Ok);
  EXPECT_EQ(r.nCopied, 3);
  EXPECT_EQ(r.nFailed, 0);
  EXPECT_EQ(m_dir.read("out/Games/a.mcf"), "A");
  EXPECT_EQ(m_dir.read("out/Games/Games.png"), "P");
  EXPECT_EQ(m_dir.read("out/Games/Sub/b.mcf"), "B");
  EXPECT_FALSE(PathTaken(m_dir.file("out/Games/e.mcf")));
  EXPECT_FALSE(PathTaken(m_dir.file("out/Games/.hidden")));
  EXPECT_FALSE(PathTaken(m_dir.file("out/Games/loop")));
  EXPECT_TRUE(FolderCopyMessage(r).empty());

  m_dir.write("src/Games/a.mcf", "changed");
  ASSERT_EQ(CopyMacroFolderInto(m_dir.file("src/Games/"), m_dir.file("out"), &r), MacroFolderCopy::Ok);
  EXPECT_EQ(r.nCopied, 0);
  EXPECT_EQ(r.nFailed, 3) << "a second copy replaces nothing";
  EXPECT_EQ(m_dir.read("out/Games/a.mcf"), "A");
  EXPECT_EQ(ToUtf8(FolderCopyMessage(r)), "Export folder: 3 of 3 files were not copied into " +
                                              m_dir.file("out/Games") + " (" + FileErrorReason(EEXIST) +
                                              ": Games.png, Sub/b.mcf, a.mcf).");
}

TEST_F(MacroExchangeTest, AFolderIsNeverCopiedIntoItself) {
  m_dir.write("Mac/Games/a.mcf", "A");
  ASSERT_EQ(symlink(m_dir.file("Mac/Games").c_str(), m_dir.file("alias").c_str()), 0);
  struct Case {
    const char* source;
    const char* dest;
    MacroFolderCopy want;
  } cases[] = {
      {"Mac", "Mac", MacroFolderCopy::IntoItself},
      {"Mac", "Mac/Games", MacroFolderCopy::IntoItself},
      {"Mac/Games", "Mac/Games/New/Deeper", MacroFolderCopy::IntoItself},
      {"Mac/Games", "alias", MacroFolderCopy::IntoItself},
      {"Mac/Games", "Mac", MacroFolderCopy::Ok},  // the target Mac/Games exists: nothing is replaced
      {"Mac/Games", "Macros", MacroFolderCopy::Ok},
  };
  for (const Case& c : cases) {
    FOLDER_COPY r;
    EXPECT_EQ(CopyMacroFolderInto(m_dir.file(c.source), m_dir.file(c.dest), &r), c.want) << c.source << " " << c.dest;
  }
  EXPECT_EQ(CopyMacroFolderInto("/", m_dir.file("x"), nullptr), MacroFolderCopy::NoName);
  EXPECT_EQ(m_dir.read("Macros/Games/a.mcf"), "A");
}

TEST_F(MacroExchangeTest, MovesNeverReplaceAndAFolderRenameTakesItsIcon) {
  m_dir.write("Mac/A.mcf", "a");
  m_dir.write("Mac/B.mcf", "b");
  EXPECT_EQ(MoveNoReplace(m_dir.file("Mac/A.mcf"), m_dir.file("Mac/B.mcf")), EEXIST);
  EXPECT_EQ(m_dir.read("Mac/B.mcf"), "b");

  m_dir.write("Mac/Old/Old.png", "icon");
  m_dir.write("Mac/Old/m.mcf", "m");
  m_dir.write("Mac/Taken/x.mcf", "x");
  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Old", "Taken"), EEXIST);
  EXPECT_EQ(m_dir.read("Mac/Old/Old.png"), "icon") << "the icon is moved back when the folder cannot move";
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Old/Taken.png")));

  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Old", "New"), 0);
  EXPECT_EQ(m_dir.read("Mac/New/New.png"), "icon");
  EXPECT_EQ(m_dir.read("Mac/New/m.mcf"), "m");
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Old")));
  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Gone", "Other"), ENOENT);
}

// Where the file system refuses the rename flags or hard links (a network
// or FUSE home, a FAT disk), moves still never replace, a folder renames
// with its picture, and a folder import writes every file; a rename onto a
// taken name still fails as taken, never with the refusal.
TEST_F(MacroExchangeTest, MovesRenamesAndImportsWorkWhereRenameFlagsAndHardLinksAreRefused) {
  const struct {
    const char* name;
    unsigned refusals;
    bool fuse = false;  // the folder on a real FUSE mount (bindfs)
  } cases[] = {
      {"NoNoReplace", folders::kRefuseNoReplace},
      {"NoLinks", folders::kRefuseLinks},
      {"NoFlagsNoLinks", folders::kRefuseExchange | folders::kRefuseNoReplace | folders::kRefuseLinks},
      {"FuseBindfs", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folders::RefuseAsFileSystemsDo(c.refusals);
    const std::string at = "Mac/" + std::string(c.name), mac = m_dir.file(at);
    std::filesystem::create_directories(mac);
    std::unique_ptr<testsupport::FuseMount> mount;
    if (c.fuse) {
      mount = std::make_unique<testsupport::FuseMount>(testsupport::FuseKind::Bindfs, mac);
      if (!mount->Unavailable().empty()) {
        std::printf("%s skipped: %s\n", c.name, mount->Unavailable().c_str());
        continue;
      }
    }
    m_dir.write(at + "/A.mcf", "a");
    m_dir.write(at + "/B.mcf", "b");
    EXPECT_EQ(MoveNoReplace(mac + "/A.mcf", mac + "/B.mcf"), EEXIST);
    EXPECT_EQ(m_dir.read(at + "/B.mcf"), "b");
    EXPECT_EQ(MoveNoReplace(mac + "/A.mcf", mac + "/C.mcf"), 0);
    EXPECT_EQ(m_dir.read(at + "/C.mcf"), "a");
    EXPECT_FALSE(PathTaken(mac + "/A.mcf"));

    m_dir.write(at + "/Old/Old.png", "icon");
    m_dir.write(at + "/Old/m.mcf", "m");
    m_dir.write(at + "/Taken/x.mcf", "x");
    FolderRenameStep step;
    EXPECT_EQ(RenameMacroFolder(mac, "Old", "Taken", &step), EEXIST);
    EXPECT_EQ(m_dir.read(at + "/Old/Old.png"), "icon");
    EXPECT_FALSE(PathTaken(mac + "/Old/Taken.png"));
    EXPECT_EQ(RenameMacroFolder(mac, "Old", "New", &step), 0);
    EXPECT_EQ(m_dir.read(at + "/New/New.png"), "icon");
    EXPECT_EQ(m_dir.read(at + "/New/m.mcf"), "m");
    EXPECT_FALSE(PathTaken(mac + "/Old"));
    EXPECT_FALSE(PathTaken(mac + "/New/Old.png"));
    EXPECT_EQ(RenameNotes(), std::vector<std::string>{});

    m_dir.write(std::string(c.name) + "/Pack/a.mcf", Enciphered(m_macro));
    m_dir.write(std::string(c.name) + "/Pack/Sub/b.mcf", Enciphered(m_macro));
    m_dir.write(std::string(c.name) + "/Pack/Sub/Sub.png", "icon");
    FOLDER_IMPORT r;
    EXPECT_EQ(ImportMacroFolderInto(m_dir.file(std::string(c.name) + "/Pack"), mac, {}, &r), FolderImport::Ok);
    EXPECT_EQ(r.nCopied, 3);
    EXPECT_EQ(m_dir.read(at + "/Pack/Sub/Sub.png"), "icon");
  }
  folders::RefuseAsFileSystemsDo(0);
}

// A rename that fails tells, in the language of the text file, what could
// not take which name and why: a folder, its picture, a file.
TEST_F(MacroExchangeTest, ARenameThatFailsNamesWhatAndWhyInTheUsersLanguage) {
  m_dir.write("Mac/Old/Old.png", "icon");
  m_dir.write("Mac/Old/New.png", "another picture");
  m_dir.write("Mac/Taken/x.mcf", "x");
  FolderRenameStep taken{}, icon{};
  const int takenErr = RenameMacroFolder(m_dir.file("Mac"), "Old", "Taken", &taken);
  const int iconErr = RenameMacroFolder(m_dir.file("Mac"), "Old", "New", &icon);
  ASSERT_EQ(takenErr, EEXIST);
  ASSERT_EQ(iconErr, EEXIST);
  const std::string mac = m_dir.file("Mac");
  const struct {
    const char* language;
    std::u16string folder, picture, file;
  } cases[] = {
      {"English",
       FromUtf8("Rename failed: " + mac + "/Old cannot be renamed to " + mac + "/Taken (a file or folder of that name is already there)."),
       FromUtf8("Rename failed: the folder's picture " + mac +
                "/Old/Old.png cannot take the new name New.png, so the folder keeps its name (a file or "
                "folder of that name is already there)."),
       FromUtf8("Rename failed: " + mac + "/A.mcf cannot be renamed to " + mac + "/B.mcf (permission denied).")},
      {"German",
       FromUtf8("Umbenennen fehlgeschlagen: " + mac + "/Old lässt sich nicht in " + mac +
                "/Taken umbenennen (eine Datei oder ein Ordner dieses Namens ist schon da)."),
       FromUtf8("Umbenennen fehlgeschlagen: das Bild " + mac +
                "/Old/Old.png des Ordners kann den neuen Namen New.png nicht annehmen, daher behält der Ordner seinen "
                "Namen (eine Datei oder ein Ordner dieses Namens ist schon da)."),
       FromUtf8("Umbenennen fehlgeschlagen: " + mac + "/A.mcf lässt sich nicht in " + mac +
                "/B.mcf umbenennen (keine Berechtigung).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(OpenTextXml(std::string(MORVAK_SOURCE_DIR) + "/data/Text/" + c.language + "/text.xml"));
    EXPECT_EQ(FolderRenameMessage(taken, takenErr, mac, "Old", "Taken"), c.folder);
    EXPECT_EQ(FolderRenameMessage(icon, iconErr, mac, "Old", "New"), c.picture);
    EXPECT_EQ(RenameFailedMessage(mac + "/A.mcf", mac + "/B.mcf", EACCES), c.file);
  }
}

// Whenever the program stops during a folder rename (a kill -9 at each
// moment of renames back and forth), the folder, under its old or its new name,
// holds its picture under its own name with its bytes; nothing else is left
// but, at most, the picture's other name and the rename's note in the state
// folder (never in the data folder), which the next start removes. A second name of the picture that the user made
// survives every stop and every start. So also where the file system
// refuses hard links (the picture's other name is then a copy) or every
// rename flag and hard links.
class FolderRenameKillTest : public MacroExchangeTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void KillRenamesThenStart(const TempDir* synced);
};

// A rename, killed before each of its changes to the disk in turn, each
// kill followed by the next start; with `synced`, pro.dct is a link into
// that folder, saved after the rename as well, and the start settles what a
// kill left beside the link's file.
void FolderRenameKillTest::KillRenamesThenStart(const TempDir* synced) {
  folders::RefuseAsFileSystemsDo(GetParam());
  gVar.Opt.MacroDir = 1;
  m_dir.write("Mac/Old/Old.png", "icon");
  m_dir.write("Mac/Old/m.mcf", "m");
  ASSERT_EQ(link(m_dir.file("Mac/Old/Old.png").c_str(), m_dir.file("Mac/Old/Old (backup).png").c_str()), 0);
  const std::string mac = m_dir.file("Mac");
  std::string profiles;
  if (synced) {
    ASSERT_EQ(symlink(synced->file("pro.dct").c_str(), g_ProList.ProDctPath().c_str()), 0);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    profiles = synced->read("pro.dct");
  }
  size_t notesLeft = 0;  // notes the kills left in the state folder
  int kill = 0;
  for (;; ++kill) {
    ASSERT_LT(kill, 1000) << "the rename makes no end of changes";
    // The rename from the name the folder has now to the other, killed
    // before its change number `kill`.
    const testsupport::ChangeKill k = testsupport::KillAtChange(kill, [&] {
      const bool old = PathTaken(mac + "/Old");
      RenameMacroFolder(mac, old ? "Old" : "New", old ? "New" : "Old");
      if (synced) g_ProList.SaveProfiles();
    });
    ASSERT_TRUE(k.traced) << k.why;
    if (k.finished) break;
    ASSERT_TRUE(k.killed) << k.why;
    // The note of the rename the kill cut short is in the state folder,
    // never in the data folder that is synced and backed up.
    EXPECT_EQ(DataFolderRenameNotes(), std::vector<std::string>{}) << "after kill " << kill;
    notesLeft += RenameNotes().size();
    const bool old = PathTaken(mac + "/Old"), renamed = PathTaken(mac + "/New");
    ASSERT_NE(old, renamed) << "after kill " << kill;
    const std::string name = old ? "Old" : "New", other = old ? "New" : "Old";
    EXPECT_EQ(m_dir.read("Mac/" + name + "/" + name + ".png"), "icon") << "after kill " << kill;
    EXPECT_EQ(m_dir.read("Mac/" + name + "/m.mcf"), "m");
    for (const auto& e : std::filesystem::directory_iterator(mac + "/" + name)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "m.mcf" || n == name + ".png" || n == other + ".png" || n == "Old (backup).png" ||
                  folders::IsTempFileName(n))
          << n << " after kill " << kill;
    }
    // The next start.
    SettleSaveLeftovers(m_dir.dir());
    LoadOrgMacros();
    if (synced) {
      EXPECT_TRUE(std::filesystem::is_symlink(g_ProList.ProDctPath()));
      EXPECT_TRUE(synced->read("pro.dct") == profiles) << "after kill " << kill;
      std::vector<std::string> beside;
      for (const auto& e : std::filesystem::directory_iterator(synced->path()))
        beside.push_back(e.path().filename().string());
      EXPECT_EQ(beside, std::vector<std::string>{"pro.dct"}) << "after kill " << kill;
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(mac + "/" + name))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> want{name + ".png", "Old (backup).png", "m.mcf"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want) << "after kill " << kill;
    EXPECT_EQ(m_dir.read("Mac/" + name + "/Old (backup).png"), "icon");
    EXPECT_EQ(RenameNotes(), std::vector<std::string>{}) << "after kill " << kill;
  }
  // A rename writes its note first and removes it last: the kills between
  // cut a rename short, and the next start ended it from the state folder.
  EXPECT_GT(notesLeft, 0u);
  // The rename the last copy finished, as this program sees it.
  const std::string now = PathTaken(mac + "/Old") ? "Old" : "New", next = now == "Old" ? "New" : "Old";
  EXPECT_EQ(m_dir.read("Mac/" + now + "/" + now + ".png"), "icon");
  EXPECT_FALSE(PathTaken(mac + "/" + now + "/" + next + ".png"));
  EXPECT_EQ(RenameNotes(), std::vector<std::string>{});
  ASSERT_EQ(RenameMacroFolder(mac, now, next), 0);
  EXPECT_EQ(m_dir.read("Mac/" + next + "/" + next + ".png"), "icon");
  EXPECT_FALSE(PathTaken(mac + "/" + next + "/" + now + ".png"));
  EXPECT_EQ(RenameNotes(), std::vector<std::string>{});
}


TEST_P(FolderRenameKillTest, AFolderRenameStoppedAtAnyMomentLeavesFolderAndPictureMatched) {
  KillRenamesThenStart(nullptr);
}

// The same with pro.dct a link into another folder, saved between renames.
TEST_P(FolderRenameKillTest, AFolderRenameOrASaveThroughALinkStoppedAtAnyMomentLeavesAllWhole) {
  TempDir synced;
  KillRenamesThenStart(&synced);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderRenameKillTest,
                         ::testing::Values(0u, unsigned(folders::kRefuseLinks),
                                           unsigned(folders::kRefuseExchange | folders::kRefuseNoReplace |
                                                    folders::kRefuseLinks)),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                           return std::string(i.param == 0 ? "AllRenames" : i.param == 4 ? "NoLinks"
                                                                                         : "NoFlagsNoLinks");
                         });

// A folder rename stopped before its end leaves its note and, at most, the
// picture's second name it made, the same file: before the folder moved (the
// new name beside the old one) or after it (the old name beside the new
// one). The next start's load removes that name and the note in the macro
// and the recoil-macro tree, for a note in the state folder and one an
// earlier version left in the data folder alike, each once. Every other name stays: a second name the user
// made (no note, or a name the note does not give), a new name that was
// there before the rename began, a picture of the same bytes that is another
// file, a second name that is no picture.
TEST_F(MacroExchangeTest, TheStartRemovesOnlyThePicturesSecondNameThatAStoppedRenameLeft) {
  gVar.Opt.MacroDir = 1;
  const auto secondName = [&](const std::string& picture, const std::string& name) {
    ASSERT_EQ(link(m_dir.file(picture).c_str(), m_dir.file(name).c_str()), 0) << name;
  };
  const auto note = [&](const std::string& parent, const std::string& from, const std::string& to, bool toThere) {
    ASSERT_EQ(WriteFolderRenameNote(m_dir.file(parent), from, to, toThere), 0) << parent << "/" << from;
  };
  // Stopped before the move, after it, in a sub-folder, in the recoil-macro tree.
  m_dir.write("Mac/Old/Old.png", "icon");
  m_dir.write("Mac/Old/m.mcf", "m");
  secondName("Mac/Old/Old.png", "Mac/Old/New.png");
  note("Mac", "Old", "New", false);
  m_dir.write("Mac/Moved/Moved.png", "icon 2");
  secondName("Mac/Moved/Moved.png", "Mac/Moved/Before.png");
  note("Mac", "Before", "Moved", false);
  m_dir.write("Mac/Games/Shooters/Shooters.png", "icon 3");
  secondName("Mac/Games/Shooters/Shooters.png", "Mac/Games/Shooters/Racers.png");
  note("Mac/Games", "Shooters", "Racers", false);
  m_dir.write("BMac/Guns/Guns.png", "gun");
  secondName("BMac/Guns/Guns.png", "BMac/Guns/Rifles.png");
  note("BMac", "Rifles", "Guns", false);
  // The user's.
  m_dir.write("Mac/Pack/Pack.png", "pack");
  secondName("Mac/Pack/Pack.png", "Mac/Pack/Pack (backup).png");
  m_dir.write("Mac/Kit/Kit.png", "kit");
  secondName("Mac/Kit/Kit.png", "Mac/Kit/Kit (backup).png");
  secondName("Mac/Kit/Kit.png", "Mac/Kit/Tools.png");
  note("Mac", "Kit", "Tools", true);
  m_dir.write("Mac/Mine/Mine.png", "mine");
  m_dir.write("Mac/Mine/Copy.png", "mine");
  note("Mac", "Mine", "Copy", false);
  secondName("Mac/Mine/Mine.png", "Mac/Mine/Mine.txt");
  // The notes as an earlier version left them in the data folder, and the
  // empty entry a stop left where that version's note had not been written.
  m_dir.write("Mac/Earlier/Earlier.png", "icon 4");
  secondName("Mac/Earlier/Earlier.png", "Mac/Earlier/Later.png");
  m_dir.write(".morvak-rename-1", NoteBytes({"Mac", "Earlier", "Later", "0"}));
  m_dir.write(".morvak-rename-2", "");
  ASSERT_EQ(RenameNotes().size(), 8u);

  LoadOrgMacros();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.dir()))
    if (e.is_regular_file()) left.push_back(std::filesystem::relative(e.path(), m_dir.dir()).string());
  std::sort(left.begin(), left.end());
  const std::vector<std::string> want{"BMac/Guns/Guns.png",        "Mac/Earlier/Earlier.png",
                                      "Mac/Games/Shooters/Shooters.png", "Mac/Kit/Kit (backup).png",
                                      "Mac/Kit/Kit.png",           "Mac/Kit/Tools.png",
                                      "Mac/Mine/Copy.png",         "Mac/Mine/Mine.png",
                                      "Mac/Mine/Mine.txt",         "Mac/Moved/Moved.png",
                                      "Mac/Old/Old.png",           "Mac/Old/m.mcf",
                                      "Mac/Pack/Pack (backup).png", "Mac/Pack/Pack.png"};
  EXPECT_EQ(left, want);
  EXPECT_EQ(RenameNotes(), std::vector<std::string>{});
  // Each note was ended once: the same second names made again are the
  // user's, and the next start leaves them.
  secondName("Mac/Earlier/Earlier.png", "Mac/Earlier/Later.png");
  secondName("Mac/Old/Old.png", "Mac/Old/New.png");
  LoadOrgMacros();
  EXPECT_EQ(m_dir.read("Mac/Earlier/Later.png"), "icon 4");
  EXPECT_EQ(m_dir.read("Mac/Old/New.png"), "icon");
  // No macro loaded ("m.mcf" is none): no homes to keep, no homes file.
  EXPECT_EQ(m_dir.read("Mac/Old/Old.png"), "icon");
  EXPECT_EQ(m_dir.read("Mac/Moved/Moved.png"), "icon 2");
  EXPECT_EQ(m_dir.read("Mac/Pack/Pack (backup).png"), "pack");
  EXPECT_EQ(m_dir.read("Mac/Mine/Copy.png"), "mine");
}

// A rename note is outside input: the start acts only on a note that names
// its folder inside a macro root, reached without a link, and names that
// stay inside that folder, in a regular file of this user of sane size. A
// note that names anything else (a path up and out, an absolute path, a
// folder that is no macro root or lies behind a link, a part missing), and
// any other thing in a note's place (a link, a FIFO, a file too long, another
// account's file, a note an earlier version left in the macro folder itself)
// removes nothing, though the names it gives are second names of a folder's
// picture; every file and every note stays byte for byte, in the state
// folder and in the data folder where an earlier version wrote its notes.
TEST_F(MacroExchangeTest, ARenameNoteThatIsNotTheProgramsOwnRemovesNothing) {
  gVar.Opt.MacroDir = 1;
  m_dir.write("Mac/Games/Games.png", "icon");
  m_dir.write("Mac/Games/m.mcf", "m");
  const std::string picture = m_dir.file("Mac/Games/Games.png");
  for (const char* second : {"keep/mine.png", "keep/keep.png", "keep/abs.png", "Mac/Games/Shots.png"}) {
    std::filesystem::create_directories(std::filesystem::path(m_dir.file(second)).parent_path());
    ASSERT_EQ(link(picture.c_str(), m_dir.file(second).c_str()), 0) << second;
  }
  ASSERT_EQ(symlink(m_dir.path().c_str(), m_dir.file("Mac/Out").c_str()), 0);
  // Each would remove a second name of the picture if it were taken at its word.
  const std::string notes[] = {
      NoteBytes({"Mac", "../keep/mine", "Games", "0"}),
      NoteBytes({"Mac", m_dir.file("keep/abs"), "Games", "0"}),
      NoteBytes({"Mac/..", "keep", "mine", "0"}),
      NoteBytes({"Mac/Games/../..", "keep", "mine", "0"}),
      NoteBytes({m_dir.path(), "keep", "mine", "0"}),
      NoteBytes({"keep", "..", "mine", "0"}),
      NoteBytes({"", "keep", "mine", "0"}),
      NoteBytes({"Mac//", "Games", "Shots", "0"}),
      NoteBytes({"Mac/Out", "keep", "mine", "0"}),
      NoteBytes({"Mac", "Games", "Games", "0"}),
      NoteBytes({"Mac", "Games", "Shots"}),
      NoteBytes({"Mac", "Games", "Shots", "0", "x"}),
      NoteBytes({"Mac", "Games", "Shots", "3"}),
      NoteBytes({"Mac", "Games", "Shots", "0"}) + std::string(5000, 'x'),
  };
  // Each in the state folder, and as an earlier version would have left it
  // in the data folder.
  const std::string good = NoteBytes({"Mac", "Games", "Shots", "0"});
  m_dir.write("elsewhere", good);
  std::vector<std::pair<std::string, std::string>> kept;
  for (const bool earlier : {false, true}) {
    const auto place = [&](int n, const char* name) {
      return earlier ? m_dir.file(std::string(".morvak-rename-") + name) : StateRenameNote(n);
    };
    for (size_t i = 0; i < std::size(notes); ++i) {
      const std::string path = place(int(i) + 1, std::to_string(i + 1).c_str());
      WriteAt(path, notes[i]);
      kept.emplace_back(path, notes[i]);
    }
    // A note as the program writes it, behind a link, and in a FIFO.
    ASSERT_EQ(symlink(m_dir.file("elsewhere").c_str(), place(20, "link").c_str()), 0);
    ASSERT_EQ(mkfifo(place(21, "fifo").c_str(), 0600), 0);
    // Another account's note (root alone can make one).
    if (geteuid() == 0) {
      WriteAt(place(22, "theirs"), good);
      ASSERT_EQ(chown(place(22, "theirs").c_str(), 4321, 4321), 0);
      kept.emplace_back(place(22, "theirs"), good);
    }
  }
  // A note an earlier version left in the macro folder itself.
  m_dir.write("Mac/Games/.morvak-rename", NoteBytes({"../../keep/mine", "Games", "0"}));
  kept.emplace_back(m_dir.file("Mac/Games/.morvak-rename"), NoteBytes({"../../keep/mine", "Games", "0"}));
  const std::vector<std::string> before = RenameNotes();

  LoadOrgMacros();
  for (const char* second : {"keep/mine.png", "keep/keep.png", "keep/abs.png", "Mac/Games/Shots.png"})
    EXPECT_EQ(m_dir.read(second), "icon") << second;
  EXPECT_EQ(m_dir.read("Mac/Games/Games.png"), "icon");
  for (const auto& [path, bytes] : kept) EXPECT_EQ(ReadAt(path), bytes) << path;
  EXPECT_EQ(RenameNotes(), before);
  EXPECT_EQ(m_dir.read("elsewhere"), good);

  // A rename goes on beside them, and its own note goes when it has ended.
  ASSERT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Games", "Shooters"), 0);
  EXPECT_EQ(m_dir.read("Mac/Shooters/Shooters.png"), "icon");
  EXPECT_EQ(RenameNotes(), before);
}

// A picture's new name held by another file in the folder (even one of the
// same bytes) stops the rename before anything moves; the picture's second
// name that a stopped rename left is taken.
TEST_F(MacroExchangeTest, AFolderRenameTakesOnlyItsOwnPictureUnderTheNewName) {
  m_dir.write("Mac/Old/Old.png", "icon");
  m_dir.write("Mac/Old/New.png", "the user's own picture");
  FolderRenameStep failed = FolderRenameStep::None;
  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Old", "New", &failed), EEXIST);
  EXPECT_EQ(failed, FolderRenameStep::Icon);
  EXPECT_EQ(m_dir.read("Mac/Old/New.png"), "the user's own picture");
  EXPECT_EQ(m_dir.read("Mac/Old/Old.png"), "icon");

  m_dir.write("Mac/Old/New.png", "icon");  // the same bytes: still another file
  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Old", "New", &failed), EEXIST);
  std::filesystem::remove(m_dir.file("Mac/Old/New.png"));
  ASSERT_EQ(link(m_dir.file("Mac/Old/Old.png").c_str(), m_dir.file("Mac/Old/New.png").c_str()), 0);
  EXPECT_EQ(RenameMacroFolder(m_dir.file("Mac"), "Old", "New", &failed), 0);
  EXPECT_EQ(m_dir.read("Mac/New/New.png"), "icon");
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/New/Old.png")));
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Old")));
}

TEST_F(MacroExchangeTest, AnExportCopiesTheFileAsItIsAndReportsAFailure) {
  const std::string src = m_dir.write("Mac/Fire.mcf", Enciphered(m_macro));
  m_dir.write("out/Fire.mcf", "old");
  EXPECT_EQ(ExportMacroFileTo(src, m_dir.file("out/Fire.mcf")), 0);
  EXPECT_EQ(m_dir.read("out/Fire.mcf"), Enciphered(m_macro));
  m_dir.write("file", "f");
  const int err = ExportMacroFileTo(src, m_dir.file("file/Fire.mcf"));
  EXPECT_EQ(err, ENOTDIR);
  EXPECT_NE(ExportMacroFileTo(m_dir.file("Mac/none.mcf"), m_dir.file("out/none.mcf")), 0);
  // The message names both files and the reason, in the text file's language.
  EXPECT_EQ(ToUtf8(MacroExportMessage(src, m_dir.file("file/Fire.mcf"), err)),
            "Export failed: " + src + " cannot be copied to " + m_dir.file("file/Fire.mcf") +
                " (a part of the path is not a folder).");
  ASSERT_TRUE(OpenTextXml(MORVAK_SOURCE_DIR "/data/Text/German/text.xml"));
  EXPECT_EQ(ToUtf8(MacroExportMessage({}, m_dir.file("file/Fire.mcb"), EACCES)),
            "Export fehlgeschlagen: " + m_dir.file("file/Fire.mcb") + " lässt sich nicht schreiben (keine Berechtigung).");
}


// ---- Imports of folders and files from outside ----

class MacroImportTest : public MacroExchangeTest {
 protected:
  void SetUp() override {
    MacroExchangeTest::SetUp();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }
  // Makes a file of `bytes` bytes that costs no disk (a sparse file).
  std::string Sparse(const std::string& name, off_t bytes) {
    const std::string p = m_dir.write(name, "");
    EXPECT_EQ(truncate(p.c_str(), bytes), 0);
    return p;
  }
  FolderImport Import(const std::string& source, MACRO_IMPORT_RULES rules = {}) {
    return ImportMacroFolderInto(source, m_dir.file("Mac"), rules, &m_result);
  }
  std::string Message(FolderImport status, MACRO_IMPORT_RULES rules = {}) {
    return ToUtf8(FolderImportMessage(status, m_result, rules));
  }
  FOLDER_IMPORT m_result;
};

// A sparse file of 100 GB in a folder to import or export is refused by its
// size; nothing reads it whole or reserves memory by its size.
TEST_F(MacroImportTest, AHugeSparseFileIsRefusedByItsSizeInEveryCopy) {
  m_dir.write("Pack/Fire.mcf", Enciphered(m_macro));
  for (const char* name : {"Pack/huge.mcf", "Pack/huge.mcb", "Pack/Pack.png"}) Sparse(name, off_t(100) << 30);

  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(m_result.nCopied, 1);
  EXPECT_TRUE(PathTaken(m_dir.file("Mac/Pack/Fire.mcf")));
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/huge.mcf")));
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/Pack.png")));
  EXPECT_EQ(m_result.nUnreadable, 1) << "a macro file of the wrong size";
  EXPECT_EQ(m_result.nTooLarge, 1) << "the folder's picture above the copy limit";
  EXPECT_EQ(m_result.nUnused, 1) << "a recoil-macro file, which the macro tree does not use";

  MACRO_IMPORT_RULES bullets;
  bullets.nKind = MACRO_KIND_BULLET;
  // No recoil-macro file to bring in: no folder either.
  ASSERT_EQ(ImportMacroFolderInto(m_dir.file("Pack"), m_dir.file("BMac"), bullets, &m_result),
            FolderImport::Nothing);
  EXPECT_FALSE(PathTaken(m_dir.file("BMac/Pack")));

  // Export copies and single copies: refused, nothing written.
  FOLDER_COPY copied;
  ASSERT_EQ(CopyMacroFolderInto(m_dir.file("Pack"), m_dir.file("out"), &copied), MacroFolderCopy::Ok);
  EXPECT_EQ(copied.nFailed, 3);
  EXPECT_EQ(MyCopyFile(m_dir.file("Pack/Pack.png"), m_dir.file("one.png"), TRUE, FALSE), 0);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(PathTaken(m_dir.file("one.png")));
  std::string bytes;
  EXPECT_FALSE(folders::ReadFileAll(m_dir.file("Pack/Pack.png"), bytes));
  EXPECT_EQ(errno, EFBIG);
}

// A macro named like one of the program's temporary files is refused, alone
// or in a folder; the start-up clean-up never takes a macro file.
TEST_F(MacroImportTest, NamesOfTheTemporaryFilePatternAreRefusedAndNeverCleanedUp) {
  EXPECT_EQ(ImportedItemName("/in/.x.morvak-tmp.ab.mcf", false), u"");
  EXPECT_EQ(ImportedItemName("/in/.hidden.mcf", false), u"");
  EXPECT_EQ(ImportedItemName("/in/a-b.mcf", false), u"a-b");
  EXPECT_EQ(ImportedItemName("/in/" + std::string(45, 'x') + ".mcb", false), std::u16string(39, u'x'));
  EXPECT_EQ(ImportedItemName("/in/.Pack", true), u"");
  EXPECT_EQ(ImportedItemName("/in/$Pack", true), u"");
  EXPECT_EQ(ImportedItemName("/in/Pack-2/", true), u"Pack-2");

  m_dir.write("Pack/.x.morvak-tmp.ab.mcf", Enciphered(m_macro));
  m_dir.write("Pack/.x.morvak-tmp.abcdef", "looks like a temporary file");
  m_dir.write("Pack/ok.mcf", Enciphered(m_macro));
  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(m_result.nNames, 2);
  EXPECT_EQ(m_result.nCopied, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.file("Mac/Pack")), {}), 1);

  // Files the program and the user name keep their extension last.
  for (const char* name : {".x.morvak-tmp.ab.mcf", ".a.mcf.morvak-tmp.12.mcb", "x.morvak-tmp.Ab12Cd"})
    EXPECT_FALSE(folders::IsTempFileName(name)) << name;
  EXPECT_TRUE(folders::IsTempFileName(".a.mcf.morvak-tmp.x1Y2z3"));
  m_dir.write("Mac/.x.morvak-tmp.ab.mcf", Enciphered(m_macro));
  m_dir.write("Mac/.a.mcf.morvak-tmp.x1Y2z3", "half");
  EXPECT_EQ(folders::RemoveStaleTempFiles(m_dir.file("Mac")), 1);
  EXPECT_TRUE(PathTaken(m_dir.file("Mac/.x.morvak-tmp.ab.mcf")));
}

// The limit is checked before anything is copied.
TEST_F(MacroImportTest, AFolderWithMoreMacrosThanTheStoreTakesCopiesNothing) {
  for (int i = 0; i < 3000; ++i) m_dir.write(StrFormat("Big/m%04d.mcf", i), Enciphered(m_macro));
  MACRO_IMPORT_RULES rules;
  rules.nStoreCount = 2;
  EXPECT_EQ(Import(m_dir.file("Big"), rules), FolderImport::TooMany);
  EXPECT_EQ(m_result.nMacros, 3000);
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Big")));
  EXPECT_EQ(Message(FolderImport::TooMany, rules), "The number of macro is up to the maximum");
  rules.nKind = MACRO_KIND_BULLET;
  EXPECT_EQ(Message(FolderImport::TooMany, rules), "The number of bullet is up to the maximum");
  rules.nKind = MACRO_KIND_MACRO;
  for (int i = 0; i < 3; ++i) m_dir.write(StrFormat("Few/m%d.mcf", i), Enciphered(m_macro));
  rules.nStoreCount = 1998;
  EXPECT_EQ(Import(m_dir.file("Few"), rules), FolderImport::TooMany);
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Few")));
  rules.nStoreCount = 1997;
  EXPECT_EQ(Import(m_dir.file("Few"), rules), FolderImport::Ok);
  EXPECT_EQ(m_result.nCopied, 3);
}

// A folder with no macro file that can be brought in makes no folder at all,
// and the message says nothing was imported before what was left out.
TEST_F(MacroImportTest, AFolderWithNothingToImportMakesNoFolder) {
  m_dir.write("Empty/Empty.png", "icon");
  m_dir.write("Empty/Sub/junk.mcf", std::string(MACRO_RECORD_SIZE, 'j'));
  EXPECT_EQ(Import(m_dir.file("Empty")), FolderImport::Nothing);
  EXPECT_EQ(m_result.nCopied, 0);
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Empty")));
  EXPECT_EQ(Message(FolderImport::Nothing),
            "Nothing was imported: Empty holds no macro file that can be imported.\nLeft out:\n"
            "1 file that did not read as a macro file of 1480 bytes: Empty/Sub/junk.mcf");

  std::filesystem::create_directories(m_dir.file("Bare/inner"));
  EXPECT_EQ(Import(m_dir.file("Bare")), FolderImport::Nothing);
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Bare")));
  EXPECT_EQ(Message(FolderImport::Nothing), "Nothing was imported: Bare holds no macro file that can be imported.");
}

// On a full disk a folder import writes nothing and says so, with the
// reason, in the language of the texts: never that the folder holds no macro
// file. A folder export that copies nothing leaves no empty folder behind.
TEST_F(MacroImportTest, OnAFullDiskAnImportTellsWhyNothingWasWrittenAndAnExportLeavesNoFolder) {
  m_dir.write("Two/a.mcf", Enciphered(m_macro));
  m_dir.write("Two/Sub/b.mcf", Enciphered(m_macro));
  const struct {
    const char* language;
    std::string message;
  } cases[] = {
      {"English",
       "Nothing was imported: no macro file of Two could be written into " + m_dir.file("Mac/Two") +
           ".\nLeft out:\n2 files that could not be copied (the file would pass the largest size allowed here): "},
      {"German", "Nichts wurde importiert: Keine Makrodatei von Two ließ sich in " + m_dir.file("Mac/Two") +
                     " schreiben.\nAusgelassen:\n2 Dateien, die sich nicht kopieren ließen ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + c.language + "/text.xml");
    {
      DiskFull full(1000);
      EXPECT_EQ(Import(m_dir.file("Two")), FolderImport::Nothing);
    }
    EXPECT_EQ(m_result.nNotWritten, 2);
    EXPECT_EQ(Message(FolderImport::Nothing).rfind(c.message, 0), 0u) << Message(FolderImport::Nothing);
    EXPECT_FALSE(PathTaken(m_dir.file("Mac/Two")));
  }
  FOLDER_COPY r;
  {
    DiskFull full(1000);
    ASSERT_EQ(CopyMacroFolderInto(m_dir.file("Two"), m_dir.file("out"), &r), MacroFolderCopy::Ok);
  }
  EXPECT_EQ(r.nCopied, 0);
  EXPECT_EQ(r.nFailed, 2);
  EXPECT_FALSE(PathTaken(m_dir.file("out/Two"))) << "no empty folder left";
}

// A folder chosen through a link is the folder it names; links, FIFOs and
// devices inside are skipped and counted; no copy goes into itself.
TEST_F(MacroImportTest, TheChosenLinkIsFollowedButNothingInsideIt) {
  m_dir.write("real/Pack/a.mcf", Enciphered(m_macro));
  m_dir.write("real/Pack/Sub/b.mcf", Enciphered(m_macro));
  m_dir.write("real/Pack/Sub/Sub.png", "icon");
  ASSERT_EQ(symlink(m_dir.file("real/Pack").c_str(), m_dir.file("Pick").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", m_dir.file("real/Pack/passwd.mcf").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", m_dir.file("real/Pack/zero.mcf").c_str()), 0);
  ASSERT_EQ(symlink(m_dir.file("real").c_str(), m_dir.file("real/Pack/Sub/up").c_str()), 0);
  ASSERT_EQ(mkfifo(m_dir.file("real/Pack/fifo.mcf").c_str(), 0600), 0);

  const std::string chosen = ResolveImportFolder(m_dir.file("Pick"));
  EXPECT_EQ(LastPathName(chosen), "Pack");
  ASSERT_EQ(Import(chosen), FolderImport::Ok);
  EXPECT_EQ(m_result.nCopied, 3);
  EXPECT_EQ(m_result.nLinks, 3);
  EXPECT_EQ(m_result.nSpecial, 1);
  EXPECT_EQ(m_dir.read("Mac/Pack/Sub/Sub.png"), "icon");
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/passwd.mcf")));
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/Sub/up")));
  const std::string text = Message(FolderImport::Ok);
  EXPECT_NE(text.find("3 symbolic links"), std::string::npos) << text;
  EXPECT_NE(text.find("1 entry that is neither a file nor a folder"), std::string::npos) << text;

  EXPECT_EQ(ImportMacroFolderInto(m_dir.file("Mac"), m_dir.file("Mac/Pack/Sub"), {}, &m_result),
            FolderImport::IntoItself);
  EXPECT_EQ(ImportMacroFolderInto(m_dir.file("Pick"), m_dir.file("real/Pack"), {}, &m_result),
            FolderImport::IntoItself);
  EXPECT_EQ(ImportMacroFolderInto("/", m_dir.file("x"), {}, &m_result), FolderImport::NoName);
  EXPECT_EQ(ImportMacroFolderInto(m_dir.file("none"), m_dir.file("x"), {}, &m_result), FolderImport::CannotOpen);
}

// Depth, names and readability are checked before copying, and one message
// says what was left out and why.
TEST_F(MacroImportTest, DeepUnnamedAndUnreadableFilesAreLeftOutAndTold) {
  std::string deep = "Pack";
  for (int i = 0; i < 34; ++i) deep += "/d";
  m_dir.write(deep + "/far.mcf", Enciphered(m_macro));
  m_dir.write("Pack/d/d/d/d/d/near.mcf", Enciphered(m_macro));  // five levels: the tree holds it
  m_dir.write("Pack/new\nline.mcf", Enciphered(m_macro));
  m_dir.write("Pack/back\\slash.mcf", Enciphered(m_macro));
  m_dir.write("Pack/.hidden/h.mcf", Enciphered(m_macro));
  m_dir.write("Pack/short.mcf", Enciphered(m_macro).substr(0, 100));
  m_dir.write("Pack/long.mcf", Enciphered(m_macro) + "x");
  m_dir.write("Pack/junk.mcf", std::string(MACRO_RECORD_SIZE, 'j'));
  ST_MACRO clicks = MakeMacro(u"c", 5, {MakeMacroEvent(0xF1, 1, 0), MakeMacroEvent(0xF1, 0, 0)});
  m_dir.write("Pack/clicks.mcf", Enciphered(clicks));
  m_dir.write("Pack/readme.txt", "notes");

  MACRO_IMPORT_RULES rules;
  rules.dwMouseMask = 0x1;
  ASSERT_EQ(Import(m_dir.file("Pack"), rules), FolderImport::Ok);
  EXPECT_EQ(m_result.nCopied, 1) << "near.mcf; readme.txt is no file of the tree";
  EXPECT_EQ(m_result.nUnused, 1);
  EXPECT_EQ(m_result.nDeep, 1);
  EXPECT_EQ(m_result.nNames, 3);
  EXPECT_EQ(m_result.nUnreadable, 3);
  EXPECT_EQ(m_result.nUnsupported, 1);
  EXPECT_TRUE(PathTaken(m_dir.file("Mac/Pack/d/d/d/d/d/near.mcf")));
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/d/d/d/d/d/d")));
  for (const char* gone : {"short.mcf", "long.mcf", "junk.mcf", "clicks.mcf", "new\nline.mcf", ".hidden"})
    EXPECT_FALSE(PathTaken(m_dir.file(std::string("Mac/Pack/") + gone))) << gone;
  EXPECT_EQ(Message(FolderImport::Ok, rules),
            "Not everything in the folder was imported:\n"
            "3 files that did not read as macro files of 1480 bytes: Pack/junk.mcf, Pack/long.mcf, Pack/short.mcf\n"
            "1 macro with keys this mouse does not support: Pack/clicks.mcf\n"
            "3 files or folders with names an item cannot have (beginning with '.', a folder with '$', holding "
            "'\\' or a control character, or a folder name over 39 characters): Pack/.hidden, "
            "Pack/back\\\\slash.mcf, Pack/new\\nline.mcf\n"
            "1 folder or file deeper than the tree holds: Pack/d/d/d/d/d/d\n"
            "Files the tree does not use (only macro files and the picture of each folder are imported): "
            "Pack/readme.txt");

  // The new folder itself too deep for the tree: nothing copied.
  rules.nFolderLevels = -1;
  EXPECT_EQ(ImportMacroFolderInto(m_dir.file("Pack"), m_dir.file("Other"), rules, &m_result), FolderImport::TooDeep);
  EXPECT_FALSE(PathTaken(m_dir.file("Other")));
  // Everything imported: no message.
  m_dir.write("Clean/a.mcf", Enciphered(m_macro));
  ASSERT_EQ(Import(m_dir.file("Clean")), FolderImport::Ok);
  EXPECT_EQ(Message(FolderImport::Ok), "");
}

// Files that change between the check of a folder and the copy (the check's
// line about the last file, an undecodable one, marks the moment): a macro
// file is copied as the bytes that were checked, never as the junk it now
// holds, and a file that grew past the copy limit is left out and told.
TEST_F(MacroImportTest, AFileChangedWhileTheFolderIsCopiedIsNotCopiedUnseen) {
  m_dir.write("Pack/a.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Pack.png", "icon");
  m_dir.write("Pack/z.mcf", std::string(MACRO_RECORD_SIZE, 'j'));
  static const TempDir* dir;
  static bool changed;
  dir = &m_dir;
  changed = false;
  SetDebugSink([](const char* line) {
    CaptureLine(line);
    if (changed || !std::strstr(line, "z.mcf is not a macro file that reads")) return;
    changed = true;
    dir->write("Pack/a.mcf", std::string(MACRO_RECORD_SIZE, 'x'));
    EXPECT_EQ(truncate(dir->file("Pack/Pack.png").c_str(), off_t(MACRO_COPY_MAX_BYTES) + 1), 0);
  });
  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  ASSERT_TRUE(changed) << "the files changed after the check";
  EXPECT_EQ(m_dir.read("Mac/Pack/a.mcf"), Enciphered(m_macro)) << "the bytes that were checked";
  EXPECT_FALSE(PathTaken(m_dir.file("Mac/Pack/Pack.png")));
  EXPECT_EQ(m_result.nCopied, 1);
  EXPECT_EQ(m_result.nUnreadable, 1);
  EXPECT_EQ(m_result.nTooLarge, 1);
  EXPECT_EQ(Message(FolderImport::Ok),
            "Not everything in the folder was imported:\n"
            "1 file that did not read as a macro file of 1480 bytes: Pack/z.mcf\n"
            "1 file larger than 8 MB: Pack/Pack.png");
}

// Files already in the macro folder with a name no item can have, or below a
// folder the tree cannot hold, are not loaded: they could never be saved.
// The folder load leaves out what it could never save: a folder deeper than
// the tree holds. Names of files that are there with a newline or a
// backslash are held as they are, and their items write to them.
TEST_F(MacroImportTest, TheFolderLoadSkipsFoldersItCouldNeverSaveAndHoldsOddNames) {
  m_dir.write("Mac/new\nline.mcf", Enciphered(m_macro));
  m_dir.write("Mac/back\\slash.mcf", Enciphered(m_macro));
  m_dir.write("Mac/d/d/d/d/d/d/d/deep.mcf", Enciphered(m_macro));  // seven folders: one more than the tree holds
  m_dir.write("Mac/d/d/d/d/d/d/ok.mcf", Enciphered(m_macro));
  CMemTree tree;
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, TRUE, TRUE, TRUE, TRUE, MACRO_KIND_MACRO};
  EnumMacroFolder(GetMacroFolder(), TRUE, &scan);
  EXPECT_EQ(GetMacroCount(), 3) << "ok.mcf and the two odd names, each with a tree item";
  std::string path;
  ASSERT_EQ(TreeItem_To_FilePath(&tree, tree.Find(u"new\nline"), path), 1);
  EXPECT_EQ(path, m_dir.file("Mac/new\nline.mcf"));
}

// One file alone: the same checks for both editors, exact size, no link, and
// error codes of this read only.
TEST_F(MacroImportTest, OneFileIsReadByItsExactSizeWithFreshErrorCodes) {
  const std::string good = m_dir.write("in/Fire.mcb", Enciphered(m_macro));
  m_dir.write("in/long.mcb", Enciphered(m_macro) + "x");
  m_dir.write("in/short.mcb", Enciphered(m_macro).substr(0, 100));
  m_dir.write("in/empty.mcb", "");
  Sparse("in/huge.mcb", off_t(64) << 20);
  ASSERT_EQ(symlink(good.c_str(), m_dir.file("in/link.mcb").c_str()), 0);
  ASSERT_EQ(mkfifo(m_dir.file("in/fifo.mcb").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"in/Fire.mcb", ""},
      {"in/long.mcb", "Read macro file failed: {file} cannot be read (it is 1481 bytes long, not 1480)."},
      {"in/huge.mcb", "Read macro file failed: {file} cannot be read (it is 67108864 bytes long, not 1480)."},
      {"in/short.mcb", "Read macro file failed: {file} cannot be read (it is 100 bytes long, not 1480)."},
      {"in/empty.mcb", "Read macro file failed: {file} cannot be read (it is 0 bytes long, not 1480)."},
      {"in/link.mcb", "Open macro file failed: {file} cannot be opened (a symbolic link, which is not followed)."},
      {"in/fifo.mcb", "Open macro file failed: {file} cannot be opened (not a regular file)."},
  };
  for (const Case& c : cases) {
    errno = ENOENT;  // left over from an earlier call
    ST_MACRO rec{};
    int err = 0;
    std::string reason;
    const MacroImport r = ReadImportedMacro(m_dir.file(c.file), ~DWORD(0), &rec, &err, &reason);
    std::string want = c.message;
    if (const size_t at = want.find("{file}"); at != std::string::npos) want.replace(at, 6, m_dir.file(c.file));
    EXPECT_EQ(ToUtf8(MacroImportMessage(r, m_dir.file(c.file), reason)), want) << c.file;
  }
}

// Names that are not UTF-8 inside a chosen folder are left out and counted
// with the names an item cannot have; the chosen folder itself with such a
// name is refused. What was imported loads with every item naming its file.
TEST_F(MacroImportTest, NamesThatAreNotUtf8AreLeftOutOfAFolderImport) {
  EXPECT_EQ(ImportedItemName("/in/P\xFF" "ck", true), u"");
  EXPECT_EQ(ImportedItemName("/in/Caf\xC3\xA9", true), u"Caf\u00E9");
  m_dir.write("Pack/ok.mcf", Enciphered(m_macro));
  m_dir.write("Pack/caf\xC3\xA9.mcf", Enciphered(m_macro));
  m_dir.write("Pack/bad\xFF.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Dir\xFE/in.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Dir\xFE/Dir\xFE.png", "icon");
  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(m_result.nNames, 2);
  EXPECT_EQ(m_result.nCopied, 2);
  std::vector<std::string> copied;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.file("Mac/Pack")))
    copied.push_back(e.path().filename().string());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"caf\xC3\xA9.mcf", "ok.mcf"}));
  EXPECT_NE(Message(FolderImport::Ok).find("2 files or folders with names an item cannot have"), std::string::npos);

  // Loaded as the editor loads an imported folder: every leaf names its file.
  CMemTree tree;
  const HTREEITEM top = tree.AddFolder(TVI_ROOT, u"Pack");
  ST_MACRO_SCAN scan{&tree, top, TRUE, TRUE, TRUE, TRUE, MACRO_KIND_MACRO};
  EnumMacroFolder(m_dir.file("Mac/Pack"), TRUE, &scan);
  EXPECT_EQ(tree.Dump(), "Pack/\n  caf\xC3\xA9\n  ok\n");
  for (const char16_t* name : {u"ok", u"caf\u00E9"}) {
    std::string path;
    ASSERT_EQ(TreeItem_To_FilePath(&tree, tree.Find(name), path), 1);
    EXPECT_TRUE(PathTaken(path)) << path;
  }
}

// Besides the macro files a folder import copies only what the tree shows,
// each folder's picture, and the pictures together at most 8 MB: sparse
// pictures that cost no disk become no more than that of real data, and the
// message says what was left out.
TEST_F(MacroImportTest, OnlyMacroFilesAndFolderPicturesAreCopiedWithinABound) {
  const int folders = 40;
  m_dir.write("Pack/a.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Pack.png", "top icon");
  m_dir.write("Pack/Sub/Sub.png", "sub icon");
  m_dir.write("Pack/Sub/b.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Sub/other.png", "not the folder's");
  m_dir.write("Pack/readme.txt", "notes");
  m_dir.write("Pack/r.mcb", Enciphered(m_macro));
  for (int i = 0; i < folders; ++i) {
    m_dir.write(StrFormat("Pack/P%02d/m.mcf", i), Enciphered(m_macro));
    Sparse(StrFormat("Pack/P%02d/P%02d.png", i, i), 1000000);
    Sparse(StrFormat("Pack/P%02d/photo.jpg", i), off_t(2) << 20);
  }

  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(m_dir.read("Mac/Pack/Pack.png"), "top icon");
  EXPECT_EQ(m_dir.read("Mac/Pack/Sub/Sub.png"), "sub icon");
  EXPECT_TRUE(PathTaken(m_dir.file("Mac/Pack/Sub/b.mcf")));
  for (const char* gone : {"Sub/other.png", "readme.txt", "r.mcb", "P00/photo.jpg"})
    EXPECT_FALSE(PathTaken(m_dir.file(std::string("Mac/Pack/") + gone))) << gone;
  EXPECT_EQ(m_result.nUnused, 43);
  uintmax_t bytes = 0, disk = 0;
  int pictures = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.file("Mac"))) {
    struct stat st{};
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    if (!S_ISREG(st.st_mode)) continue;
    bytes += uintmax_t(st.st_size);
    disk += uintmax_t(st.st_blocks) * 512;
    pictures += e.path().extension() == ".png";
  }
  EXPECT_LE(bytes, MACRO_IMPORT_PICTURES_MAX_BYTES + (2 + folders) * MACRO_RECORD_SIZE);
  EXPECT_LE(disk, uintmax_t(MACRO_IMPORT_PICTURES_MAX_BYTES) + (1 << 20));
  EXPECT_EQ(pictures, 2 + 8) << "the two small ones and the first eight of 1,000,000 bytes";
  EXPECT_EQ(m_result.nPicturesOver, 32);
  const std::string text = Message(FolderImport::Ok);
  // Named, the first ten of each, the rest counted.
  EXPECT_NE(text.find("Files the tree does not use (only macro files and the picture of each folder are imported): "
                      "Pack/"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" and 33 more\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Folder pictures past the 8 MB that the pictures of one import may take together: Pack/P"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(" and 22 more")) << text;

  // The same words in German.
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  const std::string german = Message(FolderImport::Ok);
  EXPECT_NE(german.find("importiert werden nur Makrodateien und das Bild jedes Ordners): Pack/"), std::string::npos)
      << german;
  EXPECT_NE(german.find(" und 33 weitere\n"), std::string::npos) << german;
  EXPECT_NE(german.find("Ordnerbilder \xC3\xBC" "ber die 8 MB hinaus"), std::string::npos) << german;
  EXPECT_EQ(german.rfind("Nicht alles im Ordner wurde importiert:", 0), 0u) << german;
}

// Every line of what a folder import left out, one of each and two of each,
// and the refusals, in German; a folder that cannot be opened is named with
// the reason.
TEST_F(MacroImportTest, WhatAFolderImportLeftOutIsToldInTheUsersLanguage) {
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  FOLDER_IMPORT r;
  MACRO_IMPORT_RULES bullets;
  bullets.nKind = MACRO_KIND_BULLET;
  for (int n : {1, 2}) {
    r.nUnreadable = r.nUnsupported = r.nNames = r.nLinks = r.nDeep = r.nSpecial = r.nTooLarge = r.nNotWritten = n;
    const bool one = n == 1;
    const std::string names = one ? "1 Datei oder Ordner mit einem Namen, den kein Eintrag tragen kann"
                                  : "2 Dateien oder Ordner mit Namen, die kein Eintrag tragen kann";
    EXPECT_EQ(ToUtf8(FolderImportMessage(FolderImport::Ok, r, {})),
              "Nicht alles im Ordner wurde importiert:\n" +
                  std::string(one ? "1 Datei, die sich nicht als Makrodatei von 1480 Byte lesen lie\xC3\x9F\n"
                                  : "2 Dateien, die sich nicht als Makrodateien von 1480 Byte lesen lie\xC3\x9F" "en\n") +
                  (one ? "1 Makro" : "2 Makros") + " mit Tasten, die diese Maus nicht unterst\xC3\xBCtzt\n" + names +
                  " (beginnend mit '.', ein Ordner mit '$', mit '\\' oder einem Steuerzeichen, oder ein Ordnername "
                  "\xC3\xBC" "ber 39 Zeichen)\n" +
                  (one ? "1 symbolischer Link" : "2 symbolische Links") +
                  " (Links in einem Ordner wird nicht gefolgt)\n" +
                  (one ? "1 Ordner oder Datei" : "2 Ordner oder Dateien") + " tiefer, als der Baum reicht\n" +
                  (one ? "1 Eintrag, der weder Datei noch Ordner ist\n" : "2 Eintr\xC3\xA4ge, die weder Dateien noch Ordner sind\n") +
                  (one ? "1 Datei" : "2 Dateien") + " gr\xC3\xB6\xC3\x9F" "er als 8 MB\n" +
                  (one ? "1 Datei, die sich nicht kopieren lie\xC3\x9F" : "2 Dateien, die sich nicht kopieren lie\xC3\x9F" "en"))
        << n;
    EXPECT_NE(ToUtf8(FolderImportMessage(FolderImport::Ok, r, bullets)).find("R\xC3\xBC" "cksto\xC3\x9F-Makrodatei"),
              std::string::npos);
  }
  EXPECT_EQ(ToUtf8(FolderImportMessage(FolderImport::IntoItself, r, {})),
            "Ein Ordner l\xC3\xA4sst sich nicht in sich selbst oder in einen Ordner darin kopieren.");
  EXPECT_EQ(ToUtf8(FolderImportMessage(FolderImport::TooDeep, r, {})),
            "Der Ordner l\xC3\xA4sst sich hier nicht importieren: Er l\xC3\xA4ge tiefer, als der Baum reicht.");
  EXPECT_EQ(Import(m_dir.file("nowhere")), FolderImport::CannotOpen);
  EXPECT_EQ(Message(FolderImport::CannotOpen),
            "Ordner importieren fehlgeschlagen: " + m_dir.file("nowhere") + " (Datei oder Ordner nicht vorhanden).");
  FOLDER_COPY copied{1, 2, "/out/Pack", {{"/out/Pack/a.mcf", EEXIST}, {"/out/Pack/Sub/b.mcf", EACCES}}};
  EXPECT_EQ(ToUtf8(FolderCopyMessage(copied)),
            "Ordner exportieren: 2 von 3 Dateien wurden nicht nach /out/Pack kopiert (" + FileErrorReason(EEXIST) +
                ": a.mcf; keine Berechtigung: Sub/b.mcf).");
}

// What a folder import left out is named, each below the chosen folder, in
// the words of either language; past ten of one kind, the rest is counted.
TEST_F(MacroImportTest, AFolderImportNamesTheFilesItLeftOutInEitherLanguage) {
  m_dir.write("Pack/Fire.mcf", Enciphered(m_macro));
  m_dir.write("Pack/Damaged.mcf", std::string(100, 'x'));
  m_dir.write("Pack/Sub/readme.txt", "notes");
  m_dir.write("Pack/Sub/b.mcf", Enciphered(m_macro));
  ASSERT_EQ(symlink(m_dir.file("Pack/Fire.mcf").c_str(), m_dir.file("Pack/link.mcf").c_str()), 0);
  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(Message(FolderImport::Ok),
            "Not everything in the folder was imported:\n"
            "1 file that did not read as a macro file of 1480 bytes: Pack/Damaged.mcf\n"
            "1 symbolic link (links inside a folder are not followed): Pack/link.mcf\n"
            "Files the tree does not use (only macro files and the picture of each folder are imported): "
            "Pack/Sub/readme.txt");
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  EXPECT_EQ(Message(FolderImport::Ok),
            "Nicht alles im Ordner wurde importiert:\n"
            "1 Datei, die sich nicht als Makrodatei von 1480 Byte lesen lie\xC3\x9F: Pack/Damaged.mcf\n"
            "1 symbolischer Link (Links in einem Ordner wird nicht gefolgt): Pack/link.mcf\n"
            "Dateien, die der Baum nicht verwendet (importiert werden nur Makrodateien und das Bild jedes Ordners): "
            "Pack/Sub/readme.txt");

  // Twelve of one kind: ten named, two counted.
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  for (int i = 0; i < 12; ++i) m_dir.write(StrFormat("Many/d%02d.mcf", i), "short");
  ASSERT_EQ(Import(m_dir.file("Many")), FolderImport::Nothing);
  EXPECT_EQ(Message(FolderImport::Nothing),
            "Nothing was imported: Many holds no macro file that can be imported.\nLeft out:\n"
            "12 files that did not read as macro files of 1480 bytes: Many/d00.mcf, Many/d01.mcf, Many/d02.mcf, "
            "Many/d03.mcf, Many/d04.mcf, Many/d05.mcf, Many/d06.mcf, Many/d07.mcf, Many/d08.mcf, Many/d09.mcf and 2 "
            "more");
}

// A folder export that cannot write its files names the folder it copies
// into and, by reason, the files it left out, in either language.
TEST_F(MacroExchangeTest, AFolderExportThatCannotWriteNamesTheFolderTheFilesAndTheReason) {
  m_dir.write("src/Games/a.mcf", "A");
  m_dir.write("src/Games/Sub/b.mcf", "B");
  m_dir.write("blocked", "a file where the folder would be");
  const std::string dest = m_dir.file("blocked") + "/Games";
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  FOLDER_COPY r;
  ASSERT_EQ(CopyMacroFolderInto(m_dir.file("src/Games"), m_dir.file("blocked"), &r), MacroFolderCopy::Ok);
  EXPECT_EQ(r.nFailed, 2);
  EXPECT_EQ(ToUtf8(FolderCopyMessage(r)), "Export folder: 2 of 2 files were not copied into " + dest +
                                              " (a part of the path is not a folder: Sub/b.mcf, a.mcf).");
  // A file already there is named with its own reason.
  m_dir.write("out/Games/a.mcf", "theirs");
  ASSERT_EQ(CopyMacroFolderInto(m_dir.file("src/Games"), m_dir.file("out"), &r), MacroFolderCopy::Ok);
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  EXPECT_EQ(ToUtf8(FolderCopyMessage(r)), "Ordner exportieren: 1 von 2 Dateien wurden nicht nach " +
                                              m_dir.file("out/Games") + " kopiert (" + FileErrorReason(EEXIST) +
                                              ": a.mcf).");
  EXPECT_EQ(m_dir.read("out/Games/a.mcf"), "theirs");
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A folder's macro file longer than a record holds is copied as it is, never
// shortened on disk; the store reads it cut with its keys released, and the
// import names it.
TEST_F(MacroImportTest, AFolderImportNamesTheMacrosLongerThanTheirRecordAndTheStoreReadsThemCut) {
  ST_MACRO longMacro = m_macro;
  PutEvents(&longMacro, ShiftHeldPastTheRecord());
  const std::string image = Enciphered(longMacro);
  m_dir.write("Pack/Sub/Long.mcf", image);
  m_dir.write("Pack/Fire.mcf", Enciphered(m_macro));
  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  EXPECT_EQ(m_result.nCopied, 2);
  EXPECT_EQ(m_result.cut, std::vector<std::u16string>{u"Sub/Long"});
  EXPECT_EQ(m_dir.read("Mac/Pack/Sub/Long.mcf"), image);
  ST_MACRO read{};
  ASSERT_TRUE(ReadMacroFile(m_dir.file("Mac/Pack/Sub/Long.mcf"), &read));
  EXPECT_EQ(SlotsOf(read), SlotsOf(ShiftHeldPastTheRecordCut()));
  EXPECT_EQ(Message(FolderImport::Ok),
            "These macros hold more events than a macro keeps (170): each keeps its beginning and now ends by "
            "releasing every key and button it still held there; the rest was not imported: Sub/Long");
  // With something left out, both are told.
  m_dir.write("Pack/short.mcf", "x");
  ASSERT_EQ(ImportMacroFolderInto(m_dir.file("Pack"), m_dir.file("Mac2"), {}, &m_result), FolderImport::Ok);
  EXPECT_EQ(Message(FolderImport::Ok),
            "Not everything in the folder was imported:\n"
            "1 file that did not read as a macro file of 1480 bytes: Pack/short.mcf\n"
            "These macros hold more events than a macro keeps (170): each keeps its beginning and now ends by "
            "releasing every key and button it still held there; the rest was not imported: Sub/Long");
}

// Only the exact extension names a macro or recoil-macro file: an editor's
// backup ("x.mcf~") or an older copy ("x.mcfold") beside x.mcf is not copied,
// and the message counts it with the files the tree does not use.
TEST_F(MacroImportTest, FilesWhoseExtensionOnlyBeginsWithTheMacroExtensionAreLeftOut) {
  for (const int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    const std::string ext = kind == MACRO_KIND_BULLET ? ".mcb" : ".mcf";
    const std::string pack = kind == MACRO_KIND_BULLET ? "Guns" : "Pack";
    for (const char* suffix : {"", "~", "old", "x"}) m_dir.write(pack + "/x" + ext + suffix, Enciphered(m_macro));
    MACRO_IMPORT_RULES rules;
    rules.nKind = kind;
    const std::string dest = m_dir.file(kind == MACRO_KIND_BULLET ? "BMac" : "Mac");
    ASSERT_EQ(ImportMacroFolderInto(m_dir.file(pack), dest, rules, &m_result), FolderImport::Ok) << ext;
    EXPECT_EQ(m_result.nMacros, 1) << ext;
    EXPECT_EQ(m_result.nCopied, 1) << ext;
    EXPECT_EQ(m_result.nUnused, 3) << ext;
    std::vector<std::string> copied;
    for (const auto& e : std::filesystem::directory_iterator(dest + "/" + pack)) copied.push_back(e.path().filename());
    EXPECT_EQ(copied, std::vector<std::string>{"x" + ext});
    const std::string text = Message(FolderImport::Ok, rules);
    EXPECT_NE(text.find("Files the tree does not use (only macro files and the picture of each folder are "
                        "imported): " + pack + "/x" + ext + "old, " + pack + "/x" + ext + "x, " + pack + "/x" + ext + "~"),
              std::string::npos)
        << text;
  }
}

// A folder import makes the new folder and, below it, only the folders a
// macro file is copied into, itself or deeper: hundreds of empty folders, a
// folder of other files and one of only its picture make no folder and so no
// tree item; a folder on the way to a macro file is made with its picture.
TEST_F(MacroImportTest, OnlyTheFoldersThatGetAMacroFileAreMade) {
  for (int i = 0; i < 300; ++i) std::filesystem::create_directories(m_dir.file(StrFormat("Pack/e%03d/inner", i)));
  m_dir.write("Pack/Notes/readme.txt", "notes");
  m_dir.write("Pack/Pic/Pic.png", "an icon alone");
  m_dir.write("Pack/Deep/Deep.png", "deep icon");
  m_dir.write("Pack/Deep/a/b/c.mcf", Enciphered(m_macro));
  std::filesystem::create_directories(m_dir.file("Pack/Deep/a/empty"));
  m_dir.write("Pack/top.mcf", Enciphered(m_macro));

  ASSERT_EQ(Import(m_dir.file("Pack")), FolderImport::Ok);
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir.file("Mac/Pack")))
    if (e.is_directory()) made.push_back(e.path().string().substr(m_dir.file("Mac/Pack/").size()));
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"Deep", "Deep/a", "Deep/a/b"}));
  EXPECT_EQ(m_dir.read("Mac/Pack/Deep/Deep.png"), "deep icon");
  EXPECT_EQ(m_result.nCopied, 3);
  EXPECT_EQ(m_result.nUnused, 2) << "readme.txt, and the picture of a folder that is not made";
  EXPECT_EQ(Message(FolderImport::Ok),
            "Not everything in the folder was imported:\n"
            "Files the tree does not use (only macro files and the picture of each folder are imported): "
            "Pack/Notes/readme.txt, Pack/Pic/Pic.png");

  // Loaded as the editor loads an imported folder.
  CMemTree tree;
  const HTREEITEM top = tree.AddFolder(TVI_ROOT, u"Pack");
  ST_MACRO_SCAN scan{&tree, top, TRUE, TRUE, TRUE, TRUE, MACRO_KIND_MACRO};
  EnumMacroFolder(m_dir.file("Mac/Pack"), TRUE, &scan);
  EXPECT_EQ(tree.Dump(), "Pack/\n  Deep/\n    a/\n      b/\n        c\n  top\n");
}

}  // namespace
