#include "core/store/macroexchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/store/macrofile.h"
#include "store_fixture.h"

namespace {

std::string Enciphered(const ST_MACRO& m) {
  std::string b(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, b.data());
  return b;
}

class MacroExchangeTest : public StoreTest {
 protected:
  ST_MACRO m_macro = MakeMacro(u"Fire", 0x123, {MakeMacroEvent(0x41, 1, 10), MakeMacroEvent(0x41, 0, 0)});
};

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
      {"in/short.mcf", 0, MacroImport::CannotRead, "Read macro file failed. error=0x"},
      {"in/long.mcf", 0, MacroImport::CannotRead, "Read macro file failed. error=0x"},
      {"in/magic.mcf", 0, MacroImport::NotMacro, "This is not a valid macro file."},
      {"in/clicks.mcf", 0x1, MacroImport::Unsupported, "This macro contains unsupported key."},
      {"in/clicks.mcf", 0x3, MacroImport::Ok, ""},
      {"in/link.mcf", 0, MacroImport::CannotOpen, "Open macro file failed. error=0x"},
      {"in/dir.mcf", 0, MacroImport::CannotOpen, "Open macro file failed. error=0x"},
      {"in/missing.mcf", 0, MacroImport::CannotOpen, "Open macro file failed. error=0x2"},
  };
  for (const Case& c : cases) {
    ST_MACRO rec{};
    int err = 0;
    EXPECT_EQ(ReadImportedMacro(m_dir.file(c.file), c.mask, &rec, &err), c.want) << c.file;
    EXPECT_EQ(ToUtf8(MacroImportMessage(c.want, err)).rfind(c.message, 0), 0u) << c.file;
  }
  ST_MACRO rec{};
  ASSERT_EQ(ReadImportedMacro(good, 0, &rec, nullptr), MacroImport::Ok);
  EXPECT_EQ(rec.dwId, 0x123u);
  EXPECT_EQ(rec.Events[0].Delay(), 10u);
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
  EXPECT_EQ(ToUtf8(FolderCopyMessage(r)).rfind("3 of 3 files were not copied", 0), 0u);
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

TEST_F(MacroExchangeTest, AnExportCopiesTheFileAsItIsAndReportsAFailure) {
  const std::string src = m_dir.write("Mac/Fire.mcf", Enciphered(m_macro));
  m_dir.write("out/Fire.mcf", "old");
  EXPECT_EQ(ExportMacroFileTo(src, m_dir.file("out/Fire.mcf")), 0);
  EXPECT_EQ(m_dir.read("out/Fire.mcf"), Enciphered(m_macro));
  m_dir.write("file", "f");
  EXPECT_NE(ExportMacroFileTo(src, m_dir.file("file/Fire.mcf")), 0);
  EXPECT_NE(ExportMacroFileTo(m_dir.file("Mac/none.mcf"), m_dir.file("out/none.mcf")), 0);
}

}  // namespace
