#include <gtest/gtest.h>

#include <filesystem>

#include "core/store/bulletrules.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "store_fixture.h"

namespace {

class BulletFilesTest : public StoreTest {
 protected:
  std::string PutBullet(const std::string& path, bool locked = false) {
    ST_MACRO m = MakeMacro(u"Spray", 0x1234, {MakeMacroEvent(240, 20, 10), MakeMacroEvent(252, 0x0300, 30)});
    EXPECT_EQ(save_macro_to_file_mcb(&m, path, locked), 1);
    return path;
  }
  TempDir out;
};

}  // namespace

TEST_F(BulletFilesTest, FolderCopyTakesEverythingAndLocksOnlyRecoilMacros) {
  const std::string src = m_dir.dir() + "BMac";
  PutBullet(src + "/Spray.mcb");
  PutBullet(src + "/Guns/Burst.mcb");
  m_dir.write("BMac/Guns/Guns.png", "not a picture, copied as it is");
  m_dir.write("BMac/notes.mcb", "short");

  FOLDER_COPY_RESULT r = CopyBulletFolder(src, out.path(), true);
  EXPECT_EQ(r.result, FolderCopy::Ok);
  EXPECT_EQ(r.dest, out.file("BMac"));
  EXPECT_EQ(r.nCopied, 4);
  ST_MACRO m;
  ASSERT_TRUE(ReadMacroFile(out.file("BMac/Guns/Burst.mcb"), &m));
  EXPECT_TRUE(IsMacroLocked(&m));
  EXPECT_EQ(m.Events[1].wState, 0x0300);
  EXPECT_EQ(out.read("BMac/Guns/Guns.png"), "not a picture, copied as it is");
  EXPECT_EQ(out.read("BMac/notes.mcb"), "short") << "a file that is no recoil macro is copied unchanged";
  ASSERT_TRUE(ReadMacroFile(src + "/Spray.mcb", &m));
  EXPECT_FALSE(IsMacroLocked(&m)) << "the source stays as it was";

  // A second copy keeps what is there and says how many were not copied.
  r = CopyBulletFolder(src, out.path(), false);
  EXPECT_EQ(r.result, FolderCopy::Failed);
  EXPECT_EQ(r.nCopied, 0);
  EXPECT_EQ(r.nFailed, 4);
  ASSERT_TRUE(ReadMacroFile(out.file("BMac/Spray.mcb"), &m));
  EXPECT_TRUE(IsMacroLocked(&m));
}

TEST_F(BulletFilesTest, FolderIsNeverCopiedIntoItself) {
  const std::string src = m_dir.dir() + "BMac";
  PutBullet(src + "/Spray.mcb");
  std::filesystem::create_directories(src + "/Inner");
  EXPECT_EQ(CopyBulletFolder(src, src, false).result, FolderCopy::IntoItself);
  EXPECT_EQ(CopyBulletFolder(src, src + "/Inner/", false).result, FolderCopy::IntoItself);
  EXPECT_EQ(CopyBulletFolder(src + "/", src + "/./Inner/..", false).result, FolderCopy::IntoItself);
  EXPECT_FALSE(std::filesystem::exists(src + "/BMac"));
  EXPECT_EQ(CopyBulletFolder(src, m_dir.dir() + "BMacCopy", false).result, FolderCopy::Ok)
      << "a sibling whose name starts alike is not inside";
}

TEST_F(BulletFilesTest, ImportReadsOneRecoilMacroOrSaysWhyNot) {
  ST_MACRO m;
  int err = 0;
  auto read = [&](const std::string& path) {
    const MacroImport r = ReadImportedMacro(path, ~DWORD(0), &m, &err);
    return ToUtf8(MacroImportMessage(r, err));
  };
  EXPECT_EQ(read(PutBullet(out.file("a.mcb"), true)), "");
  EXPECT_TRUE(IsMacroLocked(&m));
  EXPECT_EQ(read(out.file("missing.mcb")), "Open macro file failed. error=0x2");
  EXPECT_EQ(read(out.write("short.mcb", "abc")), "Read macro file failed. error=0x16");
  EXPECT_EQ(read(out.write("junk.mcb", std::string(MACRO_RECORD_SIZE, 'x'))), "This is not a valid macro file.");
}

TEST_F(BulletFilesTest, MoveNeverReplacesATarget) {
  out.write("a", "a");
  out.write("b", "b");
  EXPECT_EQ(MoveNoReplace(out.file("a"), out.file("b")), EEXIST);
  EXPECT_EQ(out.read("b"), "b");
  EXPECT_EQ(MoveNoReplace(out.file("a"), out.file("c")), 0);
  EXPECT_EQ(out.read("c"), "a");
}
