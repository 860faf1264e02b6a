/*
 * Exercises recoil macros on disk: copying a whole recoil-macro folder, reading one imported macro
 * file along with the message shown when that fails, a move that refuses to overwrite, and loading
 * a single folder entry into the recoil store and a tree. The fixture's m_dir holds the source
 * files and the StoreTest store, and out is a separate destination. PutBullet writes a saved
 * recoil macro that the later checks read back. Results are checked through the returned counts
 * and codes, the files left on disk, the store lookups and the memory tree's contents.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/store/bulletrules.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "memtree.h"
#include "store_fixture.h"

namespace {

class BulletFilesTest : public StoreTest {
 protected:
  // Saves a two-event recoil macro with id 0x1234 through save_macro_to_file_mcb, locked when
  // asked, and returns the path so a call can pass it straight to a read or a copy.
  std::string PutBullet(const std::string& path, bool locked = false) {
    ST_MACRO m = MakeMacro(u"Spray", 0x1234, {MakeMacroEvent(240, 20, 10), MakeMacroEvent(252, 0x0300, 30)});
    EXPECT_EQ(save_macro_to_file_mcb(&m, path, locked), 1);
    return path;
  }
  // Destination folder kept apart from m_dir, so copies never land beside their sources.
  TempDir out;
};

}  // namespace

TEST_F(BulletFilesTest, FolderCopyTakesEverythingAndLocksOnlyRecoilMacros) {
  const std::string src = m_dir.dir() + "BMac";
  PutBullet(src + "/Spray.mcb");
  PutBullet(src + "/Guns/Burst.mcb");
  m_dir.write("BMac/Guns/Guns.png", "not a picture, copied as it is");
  m_dir.write("BMac/notes.mcb", "short");
  PutBullet(src + "/Spray.mcb~");  // an editor's backup
  // The backup's bytes are read before the copy so that the copied file can be compared byte for
  // byte.
  const std::string backup = m_dir.read("BMac/Spray.mcb~");

  // With locking on, the copy lands in a folder named after the source inside the destination. All
  // five files count: the two macros, the picture, the five-byte notes.mcb and the backup. Only
  // Burst, a real recoil macro, comes out locked, and it keeps its events.
  FOLDER_COPY_RESULT r = CopyBulletFolder(src, out.path(), true);
  EXPECT_EQ(r.result, FolderCopy::Ok);
  EXPECT_EQ(r.dest, out.file("BMac"));
  EXPECT_EQ(r.nCopied, 5);
  ST_MACRO m;
  ASSERT_TRUE(ReadMacroFile(out.file("BMac/Guns/Burst.mcb"), &m));
  EXPECT_TRUE(IsMacroLocked(&m));
  EXPECT_EQ(m.Events[1].wState, 0x0300);
  EXPECT_EQ(out.read("BMac/Guns/Guns.png"), "not a picture, copied as it is");
  EXPECT_EQ(out.read("BMac/notes.mcb"), "short") << "a file that is no recoil macro is copied unchanged";
  EXPECT_EQ(out.read("BMac/Spray.mcb~"), backup) << "so is a file of another extension";
  ASSERT_TRUE(ReadMacroFile(src + "/Spray.mcb", &m));
  EXPECT_FALSE(IsMacroLocked(&m)) << "the source stays as it was";

  // A second copy keeps what is there and says how many were not copied.
  r = CopyBulletFolder(src, out.path(), false);
  // Every target is already present, so nothing is overwritten: all five count as failed, and the
  // Spray.mcb locked by the first copy stays locked.
  EXPECT_EQ(r.result, FolderCopy::Failed);
  EXPECT_EQ(r.nCopied, 0);
  EXPECT_EQ(r.nFailed, 5);
  ASSERT_TRUE(ReadMacroFile(out.file("BMac/Spray.mcb"), &m));
  EXPECT_TRUE(IsMacroLocked(&m));
}

TEST_F(BulletFilesTest, FolderIsNeverCopiedIntoItself) {
  const std::string src = m_dir.dir() + "BMac";
  PutBullet(src + "/Spray.mcb");
  std::filesystem::create_directories(src + "/Inner");
  // Paths are compared after normalising, so a trailing slash or '.' and '..' parts still reveal
  // the source itself or a folder inside it.
  EXPECT_EQ(CopyBulletFolder(src, src, false).result, FolderCopy::IntoItself);
  EXPECT_EQ(CopyBulletFolder(src, src + "/Inner/", false).result, FolderCopy::IntoItself);
  EXPECT_EQ(CopyBulletFolder(src + "/", src + "/./Inner/..", false).result, FolderCopy::IntoItself);
  // No refused copy may have begun creating a nested BMac folder.
  EXPECT_FALSE(std::filesystem::exists(src + "/BMac"));
  EXPECT_EQ(CopyBulletFolder(src, m_dir.dir() + "BMacCopy", false).result, FolderCopy::Ok)
      << "a sibling whose name starts alike is not inside";
}

TEST_F(BulletFilesTest, ImportReadsOneRecoilMacroOrSaysWhyNot) {
  ST_MACRO m;
  int err = 0;
  auto read = [&](const std::string& path) {
    std::string reason;
    // Each read goes through the same message builder, which returns an empty string when the read
    // succeeds.
    const MacroImport r = ReadImportedMacro(path, ~DWORD(0), &m, &err, &reason);
    return ToUtf8(MacroImportMessage(r, path, reason));
  };
  EXPECT_EQ(read(PutBullet(out.file("a.mcb"), true)), "");
  EXPECT_TRUE(IsMacroLocked(&m));
  EXPECT_EQ(read(out.file("missing.mcb")),
            "Open macro file failed: " + out.file("missing.mcb") + " cannot be opened (no such file or folder).");
  // A three-byte file fails the length check, and the message gives its size next to the record's
  // 1480 bytes.
  EXPECT_EQ(read(out.write("short.mcb", "abc")),
            "Read macro file failed: " + out.file("short.mcb") + " cannot be read (it is 3 bytes long, not 1480).");
  // A full-length file of filler passes the length check but fails validation.
  EXPECT_EQ(read(out.write("junk.mcb", std::string(MACRO_RECORD_SIZE, 'x'))),
            "This is not a valid macro file: " + out.file("junk.mcb") +
                " (written with another macro key, or damaged).");
}

TEST_F(BulletFilesTest, MoveNeverReplacesATarget) {
  out.write("a", "a");
  out.write("b", "b");
  // When the target exists, the move returns EEXIST and leaves both files as they were; a free
  // target gives 0 and the content moves.
  EXPECT_EQ(MoveNoReplace(out.file("a"), out.file("b")), EEXIST);
  EXPECT_EQ(out.read("b"), "b");
  EXPECT_EQ(MoveNoReplace(out.file("a"), out.file("c")), 0);
  EXPECT_EQ(out.read("c"), "a");
}

// The loader of one folder entry takes plain recoil-macro files and folders,
// with the store walk's rules for identifiers and long titles.
TEST_F(BulletFilesTest, OneFolderEntryBecomesAStoredRecoilMacroOrAFolderItem) {
  // plain writes the record's raw bytes, unlike save_macro_to_file_mcb, whose output the entry
  // loader is shown below to refuse.
  auto plain = [](const ST_MACRO& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); };
  const ST_MACRO spray =
      MakeMacro(u"Spray", 0x1234, {MakeMacroEvent(240, 20, 10), MakeMacroEvent(252, 0x0300, 30)});
  m_dir.write("BMac/Spray.mcb", plain(spray));
  PutBullet(m_dir.dir() + "BMac/Ciphered.mcb");
  m_dir.write("BMac/Short.mcb", plain(spray).substr(0, 100));
  m_dir.write("BMac/Spray.mcb~", plain(spray));  // another extension: its item would name Spray.mcb
  ST_MACRO noId = spray;
  noId.dwId = 0;
  m_dir.write("BMac/NoId.mcb", plain(noId));
  m_dir.write("BMac/" + std::string(45, 'L') + ".mcb", plain(MakeMacro(u"L", 0x5678)));
  m_dir.write("BMac/Guns/Guns.png", "icon");
  m_dir.write("BMac/.hidden/x", "");
  ASSERT_EQ(symlink((m_dir.dir() + "BMac/Spray.mcb").c_str(), (m_dir.dir() + "BMac/Link.mcb").c_str()), 0);

  CMemTree tree;
  // MACRO_KIND_BULLET sends the loaded records to the recoil store, which FindBullet and
  // GetBulletCount read.
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, FALSE, TRUE, TRUE, FALSE, MACRO_KIND_BULLET};
  const std::string folder = m_dir.dir() + "BMac";
  // An accepted entry returns 1, adds the record to the store with its events intact and logs its
  // full path.
  EXPECT_EQ(EnumBulletEntry(folder, "Spray.mcb", &scan), 1);
  ASSERT_NE(FindBullet(0x1234), nullptr);
  EXPECT_EQ(FindBullet(0x1234)->Events[1].wState, 0x0300);
  EXPECT_TRUE(Logged("Enum: " + folder + "/Spray.mcb"));
  // Each of these returns 0 and adds nothing: a file written by save_macro_to_file_mcb, a 100-byte
  // cut, a symbolic link to a good file, a hidden folder, a missing name, the parent entry and
  // another extension.
  for (const char* name : {"Ciphered.mcb", "Short.mcb", "Link.mcb", ".hidden", "Missing.mcb", "..", "Spray.mcb~"})
    EXPECT_EQ(EnumBulletEntry(folder, name, &scan), 0) << name;
  EXPECT_EQ(GetBulletCount(), 1);

  // A taken identifier is replaced and written back to the file.
  EXPECT_EQ(EnumBulletEntry(folder, "NoId.mcb", &scan), 1);
  const HTREEITEM noIdItem = tree.Find(u"NoId");
  ASSERT_NE(noIdItem, nullptr);
  const DWORD newId = tree.Get(noIdItem)->data.dwData;
  EXPECT_NE(newId, 0u);
  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(folder + "/NoId.mcb", &back));
  EXPECT_EQ(back.dwId, newId);

  // A long title is moved to its cut name, which item and file share.
  EXPECT_EQ(EnumBulletEntry(folder, std::string(45, 'L') + ".mcb", &scan), 1);
  EXPECT_NE(tree.Find(std::u16string(39, u'L')), nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder + "/" + std::string(39, 'L') + ".mcb"));

  // The parent path is given with a trailing slash here, and the folder entry still becomes a
  // folder item with its image flag set; the folder holds Guns.png.
  EXPECT_EQ(EnumBulletEntry(folder + "/", "Guns", &scan), 1);
  const HTREEITEM guns = tree.Find(u"Guns");
  ASSERT_NE(guns, nullptr);
  EXPECT_EQ(tree.Get(guns)->data.nKind, TREE_KIND_FOLDER);
  EXPECT_TRUE(tree.Get(guns)->data.bHasImage);
  // The dump lists items in the order they were loaded, each folder with a trailing slash.
  EXPECT_EQ(tree.Dump(), "Spray\nNoId\n" + std::string(39, 'L') + "\nGuns/\n");
  // Without a scan, nothing is loaded.
  EXPECT_EQ(EnumBulletEntry(folder, "Spray.mcb", nullptr), 0);
}
