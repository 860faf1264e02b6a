#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrorules.h"
#include "core/text/texttable.h"
#include "memtree.h"
#include "store_fixture.h"

namespace {

enum class Form { Current, Legacy, Plain };

std::string Image(const ST_MACRO& m, Form form) {
  std::string b(MACRO_RECORD_SIZE, '\0');
  if (form == Form::Current)
    EncodeMacroFile(&m, b.data());
  else if (form == Form::Legacy)
    RotateBytesRight2(&m, b.data(), b.size());
  else
    std::memcpy(b.data(), &m, b.size());
  return b;
}

std::vector<unsigned char> Bytes(const ST_MACRO& m) {
  const auto* p = reinterpret_cast<const unsigned char*>(&m);
  return {p, p + sizeof m};
}

class MacroFileTest : public StoreTest {
 protected:
  // Writes a macro file below the user data folder.
  std::string Put(const std::string& rel, const ST_MACRO& m, Form form = Form::Current) {
    return m_dir.write(rel, Image(m, form));
  }
  std::vector<DWORD> MacroIds() {
    std::vector<DWORD> ids;
    ForEachMacro(g_MacroList, [&](ST_MACRO* m) { ids.push_back(m->dwId); });
    return ids;
  }
  std::vector<std::u16string> Names(CMyList& list) {
    std::vector<std::u16string> names;
    ForEachMacro(list, [&](ST_MACRO* m) { names.push_back(U16Str(m->szName)); });
    return names;
  }
};

}  // namespace

TEST_F(MacroFileTest, SaveAndReadBack) {
  ST_MACRO m = MakeMacro(u"Combo", 0x0102, {MakeMacroEvent('Q', 1, 10)});
  m.dwFlags = MACRO_FLAGS_CHANGED;
  const ST_MACRO before = m;
  const std::string path = m_dir.file("Mac/new/folder/Combo.mcf");  // folders made on the way
  ASSERT_EQ(save_macro_to_file_mcb(&m, path, 0), 1);
  EXPECT_EQ(Bytes(m), Bytes(before));  // the caller's record is unchanged

  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(path, &back));
  EXPECT_EQ(back.dwFlags, 0u);  // files carry no change bits
  EXPECT_EQ(IsMacroLocked(&back), 0);
  back.dwFlags = m.dwFlags;
  EXPECT_EQ(Bytes(back), Bytes(m));

  // lock 0 keeps the record's own mark, lock 1 always locks.
  SetMacroLocked(&m);
  ASSERT_EQ(save_macro_to_file_mcb(&m, path, 0), 1);
  ASSERT_TRUE(ReadMacroFile(path, &back));
  EXPECT_EQ(IsMacroLocked(&back), 1);
  m.byLock = 0;
  ASSERT_EQ(save_macro_to_file_mcb(&m, path, 1), 1);
  ASSERT_TRUE(ReadMacroFile(path, &back));
  EXPECT_EQ(IsMacroLocked(&back), 1);
  EXPECT_EQ(save_macro_to_file_mcb(nullptr, path, 0), 0);
}

TEST_F(MacroFileTest, FailedWriteKeepsTheOldFile) {
  ST_MACRO m = MakeMacro(u"Old", 7);
  const std::string path = m_dir.file("Mac/Old.mcf");
  ASSERT_EQ(save_macro_to_file_mcb(&m, path, 0), 1);
  const std::string old = m_dir.read("Mac/Old.mcf");
  U16Copy(m.szName, u"New");
  {
    DiskFull full(1000);
    EXPECT_EQ(save_macro_to_file_mcb(&m, path, 0), 0);
  }
  EXPECT_EQ(m_dir.read("Mac/Old.mcf"), old);
  EXPECT_TRUE(Logged("save_macro_to_file_mcb: WriteFile err="));
}

TEST_F(MacroFileTest, ReaderRefusesLinksAndWrongSizes) {
  ST_MACRO m = MakeMacro(u"m", 3);
  const std::string good = Put("a.mcf", m);
  ST_MACRO out;
  EXPECT_TRUE(ReadMacroFile(good, &out));
  ASSERT_EQ(symlink(good.c_str(), m_dir.file("link.mcf").c_str()), 0);
  EXPECT_FALSE(ReadMacroFile(m_dir.file("link.mcf"), &out));
  m_dir.write("short.mcf", Image(m, Form::Current).substr(0, MACRO_RECORD_SIZE - 1));
  EXPECT_FALSE(ReadMacroFile(m_dir.file("short.mcf"), &out));
  m_dir.write("long.mcf", Image(m, Form::Current) + "x");
  EXPECT_FALSE(ReadMacroFile(m_dir.file("long.mcf"), &out));
  EXPECT_FALSE(ReadMacroFile(m_dir.file("missing.mcf"), &out));
  EXPECT_FALSE(ReadMacroFile(m_dir.path(), &out));  // a folder
}

TEST(MacroNames, OnlyOneSafeComponentBecomesAFileName) {
  const struct {
    std::u16string name;
    bool safe;
  } cases[] = {
      {u"Reload", true},
      {u"a.b c-d_e (2)", true},
      {std::u16string(39, u'x'), true},
      {std::u16string(40, u'x'), false},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"...", true},
      {u"a/b", false},
      {u"..\\..\\x", false},
      {u"/etc", false},
      {u"tab\there", false},
      {u"nl\n", false},
      {u"del\x7F", false},
      {u"\u00e9t\u00e9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeFileName(c.name), c.safe) << ToUtf8(c.name);
    EXPECT_EQ(MacroFilePath("/d/Mac", c.name, ".mcf").empty(), !c.safe) << ToUtf8(c.name);
  }
  EXPECT_EQ(MacroFilePath("/d/Mac", u"\u00e9t\u00e9", ".mcb"), "/d/Mac/\xc3\xa9t\xc3\xa9.mcb");
}

TEST_F(MacroFileTest, FolderPathsFollowTheDataFolder) {
  EXPECT_EQ(GetMacroFolder(), m_dir.dir() + "Mac");
  EXPECT_EQ(GetBulletDir(), m_dir.dir() + "BMac");
  EXPECT_EQ(GetOrgMacroFolder(), m_dir.dir() + "OrgMac");
}

TEST_F(MacroFileTest, CopyFiles) {
  ST_MACRO m = MakeMacro(u"m", 9, {MakeMacroEvent('Z', 1, 2)});
  const std::string plain = Put("src/plain.mcf", m, Form::Plain);
  const std::string cur = Put("src/cur.mcf", m);

  // A plain copy keeps the bytes; a re-encoded copy is the current form, locked.
  ASSERT_EQ(MyCopyFile(plain, m_dir.file("dst/a/plain.mcf"), FALSE, FALSE), 1);
  EXPECT_EQ(m_dir.read("dst/a/plain.mcf"), Image(m, Form::Plain));
  ASSERT_EQ(MyCopyFile(plain, m_dir.file("dst/b/enc.mcf"), FALSE, TRUE), 1);
  ST_MACRO locked = m;
  SetMacroLocked(&locked);
  EXPECT_EQ(m_dir.read("dst/b/enc.mcf"), Image(locked, Form::Current));

  // Fail-if-exists is honoured, and the existing file stays.
  EXPECT_EQ(MyCopyFile(cur, m_dir.file("dst/a/plain.mcf"), TRUE, FALSE), 0);
  EXPECT_EQ(MyCopyFile(cur, m_dir.file("dst/a/plain.mcf"), TRUE, TRUE), 0);
  EXPECT_EQ(m_dir.read("dst/a/plain.mcf"), Image(m, Form::Plain));

  // A copy of something that is not a macro, or of a link, makes nothing.
  m_dir.write("src/junk.mcf", std::string(MACRO_RECORD_SIZE, 'j'));
  EXPECT_EQ(CopyMacroFile(m_dir.file("src/junk.mcf"), m_dir.file("dst/junk.mcf"), FALSE), 0);
  ASSERT_EQ(symlink(cur.c_str(), m_dir.file("src/link.mcf").c_str()), 0);
  EXPECT_EQ(MyCopyFile(m_dir.file("src/link.mcf"), m_dir.file("dst/link.mcf"), FALSE, FALSE), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("dst/junk.mcf")));
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("dst/link.mcf")));
  EXPECT_EQ(MyCopyFile("", m_dir.file("x"), FALSE, FALSE), 0);
}

TEST_F(MacroFileTest, DeleteFolderTreeNeverFollowsLinks) {
  const std::string outside = m_dir.write("keep/precious.mcf", "data");
  m_dir.write("tree/a.mcf", "a");
  m_dir.write("tree/sub/b.mcf", "b");
  m_dir.write("tree/sub/deeper/c.mcf", "c");
  ASSERT_EQ(symlink(m_dir.file("keep").c_str(), m_dir.file("tree/sub/linkdir").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), m_dir.file("tree/linkfile").c_str()), 0);
  EXPECT_EQ(DeleteFolderTree(m_dir.file("tree")), 1);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("tree")));
  EXPECT_EQ(m_dir.read("keep/precious.mcf"), "data");

  // The folder itself given as a link: nothing is deleted.
  ASSERT_EQ(symlink(m_dir.file("keep").c_str(), m_dir.file("alias").c_str()), 0);
  EXPECT_EQ(DeleteFolderTree(m_dir.file("alias")), 0);
  EXPECT_EQ(m_dir.read("keep/precious.mcf"), "data");

  // A hidden sub-folder is not deleted, so neither is its folder.
  m_dir.write("tree2/.hidden/x", "x");
  EXPECT_EQ(DeleteFolderTree(m_dir.file("tree2/")), 0);
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("tree2/.hidden/x")));
  EXPECT_EQ(DeleteFolderTree(""), 0);
}

// The macro folder as the editors and the main window load it.
class MacroFolderTest : public MacroFileTest {
 protected:
  void SetUp() override {
    MacroFileTest::SetUp();
    gVar.Opt.MacroHasMsKey = 0x7F;
    Put("Mac/a.mcf", MakeMacro(u"a", 0x11));
    // Renamed on disk: its record joins the store named after the file.
    Put("Mac/b.b.mcf", MakeMacro(u"other name", 0x12), Form::Legacy);
    Put("Mac/x.MCF", MakeMacro(u"x", 0x13));                      // upper-case: not a macro file
    Put("Mac/Beta.mcf", MakeMacro(u"Beta", 0x1C));                // sorted without regard to case
    Put("Mac/y.mcfx", MakeMacro(u"y", 0x14), Form::Plain);        // another extension: not a macro file
    Put("Mac/a.mcf~", MakeMacro(u"a", 0x1D));                     // an editor's backup of a.mcf
    Put("Mac/a.mcfold", MakeMacro(u"a", 0x1E));                   // an older copy of it
    Put("Mac/z.mcb", MakeMacro(u"z", 0x15));                      // a recoil macro: not here
    Put("Mac/sub/c.mcf", MakeMacro(u"c", 0x16));
    Put("Mac/sub/deeper/d.mcf", MakeMacro(u"d", 0x17));
    Put("Mac/.hidden/e.mcf", MakeMacro(u"e", 0x18));
    Put("Mac/$sys/f.mcf", MakeMacro(u"f", 0x19));
    m_dir.write("Mac/bad.mcf", std::string(MACRO_RECORD_SIZE, 'b'));  // wrong magic
    m_dir.write("Mac/short.mcf", Image(MakeMacro(u"s", 0x1A), Form::Current).substr(0, 100));
    symlink(m_dir.file("Mac/a.mcf").c_str(), m_dir.file("Mac/link.mcf").c_str());
    m_dir.write("elsewhere/g.mcf", Image(MakeMacro(u"g", 0x1B), Form::Current));
    symlink(m_dir.file("elsewhere").c_str(), m_dir.file("Mac/linkdir").c_str());
    m_dir.write("Mac/sub/sub.png", "not really a picture");

    Put("BMac/r1.mcb", MakeMacro(u"r1", 0x21, {MakeMacroEvent(240, 1, 10), MakeMacroEvent(252, 3, 20)}));
    Put("BMac/guns/r2.mcb", MakeMacro(u"r2", 0x22));
    Put("BMac/m.mcf", MakeMacro(u"m", 0x23));
  }
};

TEST_F(MacroFolderTest, WithoutSubFoldersOnlyTheTopLevelLoads) {
  EXPECT_EQ(LoadMacroTree(nullptr, FALSE, TRUE), 1);
  EXPECT_EQ(Names(g_MacroList), (std::vector<std::u16string>{u"a", u"b.b", u"Beta"}));
  EXPECT_EQ(LoadBulletTree(nullptr, FALSE, TRUE), 1);
  EXPECT_EQ(Names(g_BulletList), (std::vector<std::u16string>{u"r1"}));
}

TEST_F(MacroFolderTest, WithSubFoldersTheWholeTreeLoads) {
  CMemTree tree;
  EXPECT_EQ(LoadMacroTree(&tree, TRUE, TRUE), 1);
  EXPECT_EQ(MacroIds(), (std::vector<DWORD>{0x11, 0x12, 0x1C, 0x16, 0x17}));
  EXPECT_EQ(tree.Dump(),
            "a\n"
            "b.b\n"
            "Beta\n"
            "sub/\n"
            "  c\n"
            "  deeper/\n"
            "    d\n");
  // A leaf carries its macro's identifier; a folder its picture when there is one.
  EXPECT_EQ(tree.Get(tree.Find(u"c"))->data.dwData, 0x16u);
  EXPECT_TRUE(tree.Get(tree.Find(u"sub"))->data.bHasImage);
  EXPECT_FALSE(tree.Get(tree.Find(u"deeper"))->data.bHasImage);

  CMemTree btree;
  EXPECT_EQ(LoadBulletTree(&btree, TRUE, TRUE), 1);
  EXPECT_EQ(btree.Dump(), "guns/\n  r2\nr1\n");
  EXPECT_EQ(GetBulletCount(), 2);
}

TEST_F(MacroFolderTest, TreeWithoutStoreKeepsIdentifiers) {
  LoadMacroTree(nullptr, TRUE, TRUE);
  const std::vector<DWORD> stored = MacroIds();
  CMemTree tree;
  LoadMacroTree(&tree, TRUE, FALSE);  // the editor showing what is already stored
  EXPECT_EQ(MacroIds(), stored);
  EXPECT_EQ(tree.Get(tree.Find(u"d"))->data.dwData, 0x17u);
}

// The editor's tree is the macro folder as it is when the editor opens, once
// the stores took in what changed (as the program does when the system
// tells a change), the same as a tree read afresh, whatever changed on disk
// since the files were last read; the mouse events allowed are those
// configured at that opening.
TEST_F(MacroFolderTest, AnEditorTreeShowsTheFolderAsItIsWhenItOpens) {
  gVar.Opt.MacroDir = 1;
  gVar.Opt.MacroHasMsKey = 0x01;
  Put("Mac/sub/left.mcf", MakeMacro(u"left", 0x31, {MakeMacroEvent(240, 1, 1)}));
  Put("Mac/sub/right.mcf", MakeMacro(u"right", 0x32, {MakeMacroEvent(241, 1, 1)}));
  // As at a real start, the files are older than the file system clock's last
  // tick: their age is what is under test, and a slow machine only adds to it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  LoadMacroTree(nullptr, TRUE, TRUE);
  auto editorTree = [] {
    TakeInMacroFolders();
    CMemTree tree;
    LoadMacroTree(&tree, TRUE, FALSE);
    std::string ids;
    tree.EnumChildren(TVI_ROOT, [](HTREEITEM, const TREE_ITEM_DATA* d, const std::u16string& text, void* out) {
      if (d->nKind == TREE_KIND_LEAF) *static_cast<std::string*>(out) += StrFormat("%s=%x ", ToUtf8(text).c_str(), d->dwData);
      return 0;
    }, &ids, TRUE);
    return tree.Dump() + ids;
  };
  auto readAfresh = [&] {
    SetMacroFileKey(nullptr);  // forgets what earlier walks read
    return editorTree();
  };

  const std::string atStart = editorTree();
  EXPECT_EQ(atStart,
            "a\nb.b\nBeta\nsub/\n  c\n  deeper/\n    d\n  left\n"
            "a=11 b.b=12 Beta=1c c=16 d=17 left=31 ");
  EXPECT_EQ(editorTree(), atStart);

  Put("Mac/a.mcf", MakeMacro(u"a", 0x41));  // rewritten in place
  const ST_MACRO c = MakeMacro(u"c", 0x43);
  ASSERT_EQ(save_macro_to_file_mcb(&c, m_dir.file("Mac/sub/c.mcf"), 0), 1);  // replaced
  std::filesystem::remove(m_dir.file("Mac/Beta.mcf"));
  Put("Mac/sub/deeper/new.mcf", MakeMacro(u"new", 0x42));
  std::filesystem::create_directories(m_dir.file("Mac/empty"));
  const std::string changed = editorTree();
  EXPECT_EQ(changed,
            "a\nb.b\nempty/\nsub/\n  c\n  deeper/\n    d\n    new\n  left\n"
            "a=41 b.b=12 c=43 d=17 new=42 left=31 ");
  EXPECT_EQ(readAfresh(), changed);

  gVar.Opt.MacroHasMsKey = 0x03;
  EXPECT_NE(editorTree().find("right=32"), std::string::npos);

  // A file rewritten right after it was read (within one clock tick) is read again.
  Put("Mac/quick.mcf", MakeMacro(u"quick", 0x51));
  EXPECT_NE(editorTree().find("quick=51"), std::string::npos);
  Put("Mac/quick.mcf", MakeMacro(u"quick", 0x52));
  EXPECT_NE(editorTree().find("quick=52"), std::string::npos);
}

TEST_F(MacroFolderTest, MouseKeysTheConfigurationRefuses) {
  Put("Mac/right.mcf", MakeMacro(u"right", 0x31, {MakeMacroEvent(241, 1, 1)}));
  Put("BMac/left.mcb", MakeMacro(u"left", 0x32, {MakeMacroEvent(240, 1, 1)}));
  gVar.Opt.MacroHasMsKey = 0x01;  // only the left button
  LoadMacroTree(nullptr, FALSE, TRUE);
  EXPECT_EQ(FindMacro(0x31), nullptr);
  gVar.Opt.MacroHasMsKey = 0;
  LoadBulletTree(nullptr, FALSE, TRUE);  // recoil macros are mouse macros: always loaded
  EXPECT_NE(FindBullet(0x32), nullptr);
}

TEST_F(MacroFolderTest, RepeatedIdentifiersGetFreshOnes) {
  Put("Mac/again.mcf", MakeMacro(u"again", 0x11));  // the identifier of a.mcf
  Put("Mac/zero.mcf", MakeMacro(u"zero", 0));
  Put("BMac/twin.mcb", MakeMacro(u"twin", 0x11));   // unique across both stores
  LoadMacroTree(nullptr, FALSE, TRUE);
  LoadBulletTree(nullptr, FALSE, TRUE);
  std::vector<DWORD> ids = MacroIds();
  ForEachMacro(g_BulletList, [&](ST_MACRO* m) { ids.push_back(m->dwId); });
  std::vector<DWORD> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
  EXPECT_EQ(FindMacro(0x11)->dwFlags, 0u);  // the first keeps its identifier
  // A new identifier is written back to its file at once, so the next start
  // finds it (and keys that use it) again.
  for (const char* n : {"again", "zero"}) {
    ST_MACRO onDisk;
    ASSERT_TRUE(ReadMacroFile(m_dir.file(std::string("Mac/") + n + ".mcf"), &onDisk));
    const ST_MACRO* stored = FindMacro(onDisk.dwId);
    ASSERT_NE(stored, nullptr) << n;
    EXPECT_EQ(U16Str(stored->szName), FromUtf8(n));
    EXPECT_EQ(stored->dwFlags, 0u) << n;
  }
  ST_MACRO twin;
  ASSERT_TRUE(ReadMacroFile(m_dir.file("BMac/twin.mcb"), &twin));
  EXPECT_NE(twin.dwId, 0x11u);
  EXPECT_NE(FindBullet(twin.dwId), nullptr);
}

TEST_F(MacroFolderTest, ARenumberedMacroThatCannotBeWrittenStaysMarked) {
  Put("Mac/again.mcf", MakeMacro(u"again", 0x11));
  const std::string old = m_dir.read("Mac/again.mcf");
  {
    DiskFull full(1000);
    LoadMacroTree(nullptr, FALSE, TRUE);
  }
  ForEachMacro(g_MacroList, [&](ST_MACRO* m) {
    if (U16Str(m->szName) == u"again") { EXPECT_NE(m->dwFlags & MACRO_FLAG_SETTINGS_CHANGED, 0u); }
  });
  EXPECT_EQ(m_dir.read("Mac/again.mcf"), old);
  EXPECT_TRUE(Logged("not written back"));
}

TEST_F(MacroFolderTest, NewIdentifierAndRenameFlags) {
  CMemTree tree;
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, TRUE, FALSE, TRUE, TRUE, MACRO_KIND_MACRO};
  EXPECT_EQ(EnumMacroFolder(GetMacroFolder(), TRUE, &scan), 1);
  EXPECT_EQ(Names(g_MacroList), (std::vector<std::u16string>{u"a", u"b.b", u"Beta"}));
  ForEachMacro(g_MacroList, [](ST_MACRO* m) {
    EXPECT_GT(m->dwId, 0x1Fu);  // none kept its identifier
    EXPECT_NE(m->dwFlags & MACRO_FLAG_SETTINGS_CHANGED, 0u);
  });
  EXPECT_EQ(scan.hParent, TVI_ROOT);
  // A name differing only in case takes the file's too: the tree shows that.
  Put("Mac2/Case.mcf", MakeMacro(u"cASE", 0x41));
  ST_MACRO_SCAN s2{nullptr, TVI_ROOT, FALSE, FALSE, TRUE, TRUE, MACRO_KIND_MACRO};
  EnumMacroFolder(m_dir.file("Mac2"), TRUE, &s2);
  EXPECT_EQ(U16Str(FindMacro(0x41)->szName), u"Case");
}

TEST_F(MacroFolderTest, OrgMacAndStartUpLoading) {
  Put("OrgMac/o1.mcf", MakeMacro(u"o1", 0x51));
  Put("OrgMac/o2.mcb", MakeMacro(u"o2", 0x52), Form::Legacy);
  Put("OrgMac/o3.mcfx", MakeMacro(u"o3", 0x53));  // another extension: not a macro file
  Put("OrgMac/o2.mcb~", MakeMacro(u"o2 backup", 0x56));
  Put("OrgMac/o4.MCB", MakeMacro(u"o4", 0x54));
  Put("OrgMac/sub/o5.mcf", MakeMacro(u"o5", 0x55));
  m_dir.write("OrgMac/bad.mcf", std::string(MACRO_RECORD_SIZE, 'b'));
  EXPECT_EQ(LoadMacroFolder(GetOrgMacroFolder(), TRUE), 2);
  EXPECT_EQ(Names(g_MacroList), (std::vector<std::u16string>{u"o1"}));
  EXPECT_EQ(Names(g_BulletList), (std::vector<std::u16string>{u"o2"}));
  EXPECT_EQ(LoadMacroFolder(m_dir.file("missing"), TRUE), 0);

  FreeMacroList();
  FreeBulletList();
  gVar.Opt.MacroDir = 1;
  LoadOrgMacros();
  EXPECT_EQ(Names(g_MacroList),
            (std::vector<std::u16string>{u"o1", u"a", u"b.b", u"Beta", u"c", u"d"}));
  EXPECT_EQ(Names(g_BulletList), (std::vector<std::u16string>{u"o2", u"r2", u"r1"}));
}

TEST_F(MacroFolderTest, OverlongFolderPathLoadsNothing) {
  std::string deep = GetMacroFolder();
  while (deep.size() <= 260) deep += "/abcdefghij";
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  Put(deep.substr(m_dir.dir().size()) + "/far.mcf", MakeMacro(u"far", 0x61));
  ST_MACRO_SCAN scan{nullptr, TVI_ROOT, FALSE, TRUE, TRUE, FALSE, MACRO_KIND_MACRO};
  EXPECT_EQ(EnumMacroFolder(deep, TRUE, &scan), 1);
  EXPECT_EQ(GetMacroCount(), 0);
}

TEST_F(MacroFileTest, TreeItemPaths) {
  CMemTree tree;
  HTREEITEM f1 = tree.AddFolder(TVI_ROOT, u"Games");
  HTREEITEM f2 = tree.AddFolder(f1, u"Shooter");
  HTREEITEM leaf = tree.AddLeaf(f2, u"Reload", 5);
  std::string path;
  ASSERT_EQ(TreeItem_To_FilePath(&tree, leaf, path), 1);
  EXPECT_EQ(path, m_dir.dir() + "Mac/Games/Shooter/Reload.mcf");
  ASSERT_EQ(TreeItem_To_FilePath(&tree, f2, path), 1);
  EXPECT_EQ(path, m_dir.dir() + "Mac/Games/Shooter");
  ASSERT_EQ(TreeItemToPath(&tree, leaf, "/x/BMac", ".mcb", path), 1);
  EXPECT_EQ(path, "/x/BMac/Games/Shooter/Reload.mcb");

  // Texts that would leave the folder refuse the path. A backslash or a tab
  // is a file name's own (the walk holds such names as they are).
  for (const char16_t* held : {u"a\\b", u"tab\there"}) {
    CMemTree t;
    HTREEITEM l = t.AddLeaf(t.AddFolder(TVI_ROOT, held), held, 1);
    ASSERT_EQ(TreeItem_To_FilePath(&t, l, path), 1);
    EXPECT_EQ(path, m_dir.dir() + "Mac/" + ToUtf8(held) + "/" + ToUtf8(held) + ".mcf");
  }
  for (const char16_t* bad : {u"..", u"../../etc", u"a/b", u"", u"."}) {
    CMemTree t;
    HTREEITEM l = t.AddLeaf(t.AddFolder(TVI_ROOT, u"ok"), bad, 1);
    path = "unchanged";
    EXPECT_EQ(TreeItem_To_FilePath(&t, l, path), 0) << ToUtf8(bad);
    EXPECT_EQ(path, "unchanged");
    CMemTree t2;
    HTREEITEM l2 = t2.AddLeaf(t2.AddFolder(TVI_ROOT, bad), u"ok", 1);
    EXPECT_EQ(TreeItem_To_FilePath(&t2, l2, path), 0) << ToUtf8(bad);
  }

  // Too long a path is refused, not cut.
  CMemTree t3;
  HTREEITEM p = TVI_ROOT;
  for (int i = 0; i < 5; ++i) p = t3.AddFolder(p, std::u16string(39, u'a' + i));
  HTREEITEM l3 = t3.AddLeaf(p, std::u16string(39, u'z'), 1);
  EXPECT_EQ(TreeItem_To_FilePath(&t3, l3, path), 0);
  EXPECT_EQ(TreeItem_To_FilePath(nullptr, l3, path), 0);
  EXPECT_EQ(TreeItem_To_FilePath(&t3, nullptr, path), 0);
}

TEST_F(MacroFileTest, FlushWritesOnlyChangedMacrosAndKeepsBitsOnFailure) {
  CMemTree tree;
  HTREEITEM folder = tree.AddFolder(TVI_ROOT, u"Set");
  ST_MACRO m = MakeMacro(u"Jump", 0x77, {MakeMacroEvent(' ', 1, 15)});
  ST_MACRO* stored = AddMacro(&m);
  HTREEITEM leaf = tree.AddLeaf(folder, u"Jump", 0x77);
  const std::string rel = "Mac/Set/Jump.mcf";

  // Clean: nothing is written.
  EXPECT_EQ(tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file(rel)));

  // Changed: written, bits cleared.
  stored->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
  EXPECT_EQ(tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE), 0);
  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(m_dir.file(rel), &back));
  EXPECT_EQ(Bytes(back), Bytes(m));
  EXPECT_EQ(stored->dwFlags, 0u);

  // A write that fails keeps the bits and the old file.
  const std::string old = m_dir.read(rel);
  stored->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;
  stored->LoopCount = 9;
  {
    DiskFull full(1000);
    TREE_ITEM_DATA d{};
    tree.GetItemData(leaf, d);
    EXPECT_EQ(Flush_Dirty_Macro(leaf, &d, u"Jump", &tree), 0);
  }
  EXPECT_EQ(stored->dwFlags, MACRO_FLAG_SETTINGS_CHANGED);
  EXPECT_EQ(m_dir.read(rel), old);
  EXPECT_TRUE(Logged("Flush_Dirty_Macro: WriteFile err="));

  // Null tree or record: logged, nothing else.
  EXPECT_EQ(Flush_Dirty_Macro(leaf, nullptr, u"Jump", &tree), 0);
  EXPECT_TRUE(Logged("Flush_Dirty_Macro: pItem=0x0(Jump) error"));
}

// A write of one item says what it did: written, nothing to write, no path
// for the item, or a failed write with its system error; only a written
// record loses its change bits.
TEST_F(MacroFileTest, WritingAnItemSaysWhatFailed) {
  CMemTree tree;
  ST_MACRO m = MakeMacro(u"Jump", 0x77, {MakeMacroEvent(' ', 1, 15)});
  ST_MACRO* stored = AddMacro(&m);
  const HTREEITEM leaf = tree.AddLeaf(TVI_ROOT, u"Jump", 0x77);
  const HTREEITEM badName = tree.AddLeaf(TVI_ROOT, u"a/b", 0x77);
  const HTREEITEM folder = tree.AddFolder(TVI_ROOT, u"Set");

  EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, leaf).status, MacroWrite::Unchanged);
  EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, folder).status, MacroWrite::Unchanged);
  EXPECT_EQ(WriteChangedMacro(MACRO_KIND_BULLET, &tree, leaf).status, MacroWrite::Unchanged)
      << "the recoil-macro store has no such record";

  stored->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;
  EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, badName).status, MacroWrite::NoPath);
  EXPECT_TRUE(WriteChangedMacro(MACRO_KIND_MACRO, &tree, badName).Unwritten());
  EXPECT_EQ(stored->dwFlags, MACRO_FLAG_SETTINGS_CHANGED);
  {
    DiskFull full(1000);
    const MACRO_WRITE_RESULT r = WriteChangedMacro(MACRO_KIND_MACRO, &tree, leaf);
    EXPECT_EQ(r.status, MacroWrite::Failed);
    EXPECT_NE(r.err, 0);
    EXPECT_EQ(r.path, m_dir.file("Mac/Jump.mcf"));
  }
  EXPECT_EQ(stored->dwFlags, MACRO_FLAG_SETTINGS_CHANGED);
  const MACRO_WRITE_RESULT r = WriteChangedMacro(MACRO_KIND_MACRO, &tree, leaf);
  EXPECT_EQ(r.status, MacroWrite::Written);
  EXPECT_FALSE(r.Unwritten());
  EXPECT_EQ(stored->dwFlags, 0u);
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("Mac/Jump.mcf")));
}

TEST_F(MacroFileTest, DeleteTreeItemsRemovesMacrosAndItems) {
  CMemTree tree;
  HTREEITEM top = tree.AddFolder(TVI_ROOT, u"top");
  HTREEITEM sub = tree.AddFolder(top, u"sub");
  for (DWORD id : {0x81u, 0x82u, 0x83u}) {
    ST_MACRO m = MakeMacro(u"m", id);
    AddMacro(&m);
  }
  tree.AddLeaf(top, u"one", 0x81);
  tree.AddLeaf(sub, u"two", 0x82);
  tree.AddLeaf(TVI_ROOT, u"three", 0x83);
  EXPECT_EQ(DeleteTreeItems(&tree, top, FALSE), 1);
  EXPECT_EQ(tree.Dump(), "top/\nthree\n");
  EXPECT_EQ(GetMacroCount(), 1);
  EXPECT_NE(FindMacro(0x83), nullptr);
  EXPECT_EQ(DeleteTreeItems(&tree, top, TRUE), 1);
  EXPECT_EQ(tree.Dump(), "three\n");
  EXPECT_EQ(DeleteTreeItems(nullptr, top, TRUE), 0);
}

TEST_F(MacroFileTest, ReferenceImages) {
  m_dir.write("pic.png", "x");
  CMemTree tree;
  HTREEITEM a = tree.AddFolder(TVI_ROOT, u"a");
  HTREEITEM b = tree.AddFolder(a, u"b");
  tree.AddLeaf(b, u"leaf", 1);
  EXPECT_EQ(HasReferenceImage(&tree, a), 0);
  tree.InsertItemFromFile(b, 0, 0, m_dir.file("pic.png"), u"with picture", 2, 0, 5);
  EXPECT_EQ(HasReferenceImage(&tree, a), 1);
  HTREEITEM c = tree.InsertItemFromFile(TVI_ROOT, 0, 1, m_dir.file("pic.png"), u"c", 0, 0, 5);
  EXPECT_EQ(HasReferenceImage(&tree, c), 1);  // its own picture
  EXPECT_EQ(HasReferenceImage(nullptr, c), 0);
}

// ---- The recoil-macro folder ----

TEST_F(MacroFolderTest, RecoilMacroTreeReadsOnlyRecoilFiles) {
  Put("BMac/r3.mcbx", MakeMacro(u"r3", 0x24));  // another extension: not a recoil-macro file
  Put("BMac/r1.mcb~", MakeMacro(u"r1", 0x2B));  // an editor's backup of r1.mcb
  Put("BMac/R4.MCB", MakeMacro(u"R4", 0x25));   // upper case: not read
  Put("BMac/noext", MakeMacro(u"noext", 0x26));
  Put("BMac/$skip/r5.mcb", MakeMacro(u"r5", 0x27));
  Put("BMac/.dot/r6.mcb", MakeMacro(u"r6", 0x28));
  Put("BMac/guns/plain.mcb", MakeMacro(u"plain", 0x29), Form::Plain);
  Put("BMac/guns/old.mcb", MakeMacro(u"old", 0x2A), Form::Legacy);
  CMemTree tree;
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, FALSE, TRUE, TRUE, FALSE};  // EnumBulletFolder sets the kind
  EXPECT_EQ(EnumBulletFolder(GetBulletDir(), TRUE, &scan), 1);
  EXPECT_EQ(tree.Dump(), "guns/\n  old\n  plain\n  r2\nr1\n");
  EXPECT_EQ(GetMacroCount(), 0);
  EXPECT_EQ(GetBulletCount(), 4);
  EXPECT_NE(FindBullet(0x29), nullptr);
  EXPECT_NE(FindBullet(0x2A), nullptr);
}

TEST_F(MacroFolderTest, ATitleTooLongForARecordIsRenamedOnDisk) {
  const std::string longTitle(45, 'q');
  Put("BMac/" + longTitle + ".mcb", MakeMacro(u"long", 0x31));
  Put("BMac/" + std::string(44, 'w') + ".mcb", MakeMacro(u"taken", 0x32));
  Put("BMac/" + std::string(39, 'w') + ".mcb", MakeMacro(u"short", 0x33));  // the cut name of the one above
  CMemTree tree;
  LoadBulletTree(&tree, FALSE, TRUE);
  const std::string cut = "BMac/" + std::string(39, 'q') + ".mcb";
  EXPECT_TRUE(std::filesystem::exists(m_dir.file(cut)));
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("BMac/" + longTitle + ".mcb")));
  EXPECT_NE(FindBullet(0x31), nullptr);
  // Its item names the renamed file.
  std::string path;
  ASSERT_EQ(TreeItem_To_FilePath_MCB_MCB(&tree, tree.Find(std::u16string(39, u'q')), path), 1);
  EXPECT_EQ(path, m_dir.file(cut));
  // The one whose cut name is taken gets the first free numbered name and
  // loads: item, record and file name one file.
  const std::u16string numbered = std::u16string(37, u'w') + u"_2";
  const std::string numberedFile = "BMac/" + ToUtf8(numbered) + ".mcb";
  EXPECT_NE(FindBullet(0x32), nullptr);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("BMac/" + std::string(44, 'w') + ".mcb")));
  EXPECT_TRUE(std::filesystem::exists(m_dir.file(numberedFile)));
  ASSERT_EQ(TreeItem_To_FilePath_MCB_MCB(&tree, tree.Find(numbered), path), 1);
  EXPECT_EQ(path, m_dir.file(numberedFile));
  EXPECT_NE(FindBullet(0x33), nullptr);
  EXPECT_TRUE(Logged("its cut name is taken"));
}

TEST_F(MacroFolderTest, PickerTreesOfferOnlyStoredRecords) {
  gVar.Opt.MacroHasMsKey = 0;
  LoadMacroTree(nullptr, TRUE, TRUE);
  LoadBulletTree(nullptr, TRUE, TRUE);
  // Files that appeared after the start, or that the store renumbered.
  Put("Mac/late.mcf", MakeMacro(u"late", 0x71));
  Put("BMac/late.mcb", MakeMacro(u"late", 0x72));
  Put("Mac/clicks.mcf", MakeMacro(u"clicks", 0x73, {MakeMacroEvent(241, 1, 1)}));
  CMemTree macros, bullets;
  EXPECT_EQ(LoadStoredMacroTree(&macros, TRUE), 1);
  EXPECT_EQ(LoadStoredBulletTree(&bullets, FALSE), 1);
  EXPECT_EQ(macros.Find(u"late"), nullptr);
  EXPECT_EQ(macros.Find(u"clicks"), nullptr);
  EXPECT_NE(macros.Find(u"c"), nullptr);
  EXPECT_EQ(bullets.Dump(), "r1\n");
  EXPECT_EQ(GetBulletCount(), 2);  // nothing added
}

// Files renamed after the start's load, while the program runs: once the
// folders are taken in, each stored record is named by its file's new name,
// macros and recoil macros alike, and every tree (a picker's, the editor's)
// offers it so; a tree's walk itself names nothing. A copy made while the
// program runs (a second file of the same identifier), walked before its
// original, gets an identifier of its own, written back to it, and never
// the original's name. The renamed files are not written.
TEST_F(MacroFolderTest, FilesRenamedWhileTheProgramRunsNameTheirRecordsOnceTheFoldersAreTakenIn) {
  gVar.Opt.MacroDir = 1;
  LoadOrgMacros();
  ASSERT_EQ(MacroName(FindMacro(0x11)), u"a");
  std::filesystem::rename(m_dir.file("Mac/a.mcf"), m_dir.file("Mac/later.mcf"));
  std::filesystem::rename(m_dir.file("Mac/sub/c.mcf"), m_dir.file("Mac/sub/c2.mcf"));
  std::filesystem::rename(m_dir.file("BMac/r1.mcb"), m_dir.file("BMac/spray.mcb"));
  std::filesystem::copy_file(m_dir.file("Mac/Beta.mcf"), m_dir.file("Mac/Alpha.mcf"));
  const std::string later = m_dir.read("Mac/later.mcf"), spray = m_dir.read("BMac/spray.mcb");

  CMemTree before;
  LoadStoredMacroTree(&before, TRUE);
  EXPECT_EQ(MacroName(FindMacro(0x11)), u"a") << "a tree's walk names no record";
  EXPECT_TRUE(TakeInMacroFolders());
  CMemTree picker;
  LoadStoredMacroTree(&picker, TRUE);
  EXPECT_NE(picker.Find(u"later"), nullptr);
  EXPECT_EQ(picker.Find(u"a"), nullptr);
  EXPECT_EQ(MacroName(FindMacro(0x11)), u"later");
  EXPECT_EQ(MacroName(FindMacro(0x16)), u"c2");
  EXPECT_EQ(MacroName(FindMacro(0x1C)), u"Beta");
  // A byte-for-byte copy, while its original is there, is offered under an
  // identifier of its own not yet written into it (it may be the first half
  // of a move), which is written once the copy changes.
  const HTREEITEM alpha = picker.Find(u"Alpha");
  ASSERT_NE(alpha, nullptr) << picker.Dump();
  TREE_ITEM_DATA data{};
  ASSERT_TRUE(picker.GetItemData(alpha, data));
  const DWORD copyId = data.dwData;
  EXPECT_NE(copyId, 0x1Cu);
  EXPECT_EQ(MacroName(FindMacro(copyId)), u"Alpha");
  ST_MACRO copy;
  ASSERT_TRUE(ReadMacroFile(m_dir.file("Mac/Alpha.mcf"), &copy));
  EXPECT_EQ(copy.dwId, 0x1Cu);
  PutEvents(&copy, {MakeMacroEvent('Q', 1, 5)});
  ASSERT_EQ(save_macro_to_file_mcb(&copy, m_dir.file("Mac/Alpha.mcf"), 0), 1);
  EXPECT_TRUE(TakeInMacroFolders());
  ASSERT_TRUE(ReadMacroFile(m_dir.file("Mac/Alpha.mcf"), &copy));
  EXPECT_EQ(copy.dwId, copyId);
  EXPECT_EQ(MacroName(FindMacro(copyId)), u"Alpha");
  EXPECT_EQ(MacroName(FindMacro(0x12)), u"b.b") << "a file not renamed keeps its name";

  CMemTree bullets;
  LoadStoredBulletTree(&bullets, FALSE);
  EXPECT_EQ(bullets.Dump(), "spray\n");
  EXPECT_EQ(MacroName(FindBullet(0x21)), u"spray");

  // Renamed again, and taken in.
  std::filesystem::rename(m_dir.file("Mac/later.mcf"), m_dir.file("Mac/last.mcf"));
  EXPECT_TRUE(TakeInMacroFolders());
  EXPECT_FALSE(TakeInMacroFolders()) << "nothing changed since";
  CMemTree editor;
  LoadMacroTree(&editor, TRUE, FALSE);
  EXPECT_NE(editor.Find(u"last"), nullptr);
  EXPECT_EQ(MacroName(FindMacro(0x11)), u"last");
  EXPECT_EQ(m_dir.read("Mac/last.mcf"), later);
  EXPECT_EQ(m_dir.read("BMac/spray.mcb"), spray);
}

TEST_F(MacroFileTest, RecoilMacroTreeHelpers) {
  CMemTree tree;
  HTREEITEM folder = tree.AddFolder(TVI_ROOT, u"Guns");
  HTREEITEM deep = tree.AddFolder(tree.AddFolder(tree.AddFolder(folder, u"a"), u"b"), u"c");
  ST_MACRO m = MakeMacro(u"Spray", 0x88, {MakeMacroEvent(240, 10, 20)});
  ST_MACRO* stored = AddBullet(&m);
  HTREEITEM leaf = tree.AddLeaf(folder, u"Spray", 0x88);
  HTREEITEM deepLeaf = tree.AddLeaf(deep, u"Spray", 0x89);
  std::string path;
  ASSERT_EQ(TreeItem_To_FilePath_MCB_MCB(&tree, deepLeaf, path), 1);
  EXPECT_EQ(path, m_dir.dir() + "BMac/Guns/a/b/c/Spray.mcb");
  ASSERT_EQ(TreeItem_To_FilePath_MCB_MCB(&tree, leaf, path), 1);
  EXPECT_EQ(path, m_dir.dir() + "BMac/Guns/Spray.mcb");
  EXPECT_EQ(TreeItem_To_FilePath_MCB_MCB(nullptr, leaf, path), 0);

  // Only a changed record is written; its bits clear once the file holds it.
  EXPECT_EQ(tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro_MCB, &tree, TRUE), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("BMac/Guns/Spray.mcb")));
  stored->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
  tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro_MCB, &tree, TRUE);
  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(m_dir.file("BMac/Guns/Spray.mcb"), &back));
  EXPECT_EQ(Bytes(back), Bytes(m));
  EXPECT_EQ(stored->dwFlags, 0u);
  stored->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;
  {
    DiskFull full(1000);
    TREE_ITEM_DATA d{};
    tree.GetItemData(leaf, d);
    Flush_Dirty_Macro_MCB(leaf, &d, u"Spray", &tree);
  }
  EXPECT_EQ(stored->dwFlags, MACRO_FLAG_SETTINGS_CHANGED);
  EXPECT_TRUE(Logged("Flush_Dirty_Macro_MCB: WriteFile err="));
  Flush_Dirty_Macro_MCB(leaf, nullptr, u"Spray", &tree);
  EXPECT_TRUE(Logged("Flush_Dirty_Macro_MCB: pItem=0x0(Spray) error"));

  // A macro of the same identifier in the other store is not touched.
  ST_MACRO other = MakeMacro(u"Other", 0x88);
  AddMacro(&other);
  EXPECT_EQ(HasReferenceImage_MCB(&tree, folder), 0);
  EXPECT_EQ(DeleteTreeItems_MCB(&tree, folder, TRUE), 1);
  EXPECT_EQ(FindBullet(0x88), nullptr);
  EXPECT_NE(FindMacro(0x88), nullptr);
  EXPECT_EQ(tree.Dump(), "");
  EXPECT_EQ(DeleteTreeItems_MCB(nullptr, folder, TRUE), 0);
}

// Files that do not read are skipped by the loads, each logged with its path,
// and counted for the start-up message.
TEST_F(MacroFolderTest, FilesThatDoNotReadAreLoggedWithTheirPathAndCounted) {
  gVar.Opt.MacroDir = 1;
  m_dir.write("OrgMac/cut.mcb", std::string(100, 'c'));
  ResetSkippedMacroFiles();
  LoadOrgMacros();
  EXPECT_EQ(SkippedMacroFiles(), 3);
  EXPECT_TRUE(Logged("Macro file skipped, it does not decode with the macro key ([OPT] MacroKey): " +
                     m_dir.file("Mac/bad.mcf")));
  EXPECT_TRUE(Logged("Macro file skipped, it is not 1480 bytes long: " + m_dir.file("Mac/short.mcf")));
  EXPECT_TRUE(Logged("Macro file skipped, it is not 1480 bytes long: " + m_dir.file("OrgMac/cut.mcb")));
  ResetSkippedMacroFiles();
  EXPECT_EQ(SkippedMacroFiles(), 0);
}

// Start-up reads the macro files ahead on other threads: the stores, the
// skipped files and the log lines are those of a load without it, and a file
// rewritten after it was read ahead is read again.
TEST_F(MacroFolderTest, StartUpLoadingWithTheFilesReadAheadGivesWhatAPlainLoadGives) {
  gVar.Opt.MacroDir = 1;
  Put("OrgMac/o1.mcf", MakeMacro(u"o1", 0x51));
  m_dir.write("OrgMac/cut.mcb", std::string(100, 'c'));
  struct Loaded {
    std::vector<std::vector<unsigned char>> macros, bullets;
    int skipped = 0;
    std::vector<std::string> lines;  // without the store's own lines, which name addresses
  };
  auto load = [&] {
    Loaded l;
    {
      std::lock_guard<std::mutex> g(g_capLock);
      g_captured.clear();
    }
    ResetSkippedMacroFiles();
    LoadOrgMacros();
    ForEachMacro(g_MacroList, [&](ST_MACRO* m) { l.macros.push_back(Bytes(*m)); });
    ForEachMacro(g_BulletList, [&](ST_MACRO* m) { l.bullets.push_back(Bytes(*m)); });
    l.skipped = SkippedMacroFiles();
    {
      std::lock_guard<std::mutex> g(g_capLock);
      for (const std::string& line : g_captured)
        if (line.find("macro(0x") == std::string::npos) l.lines.push_back(line);
    }
    FreeMacroList();
    FreeBulletList();
    return l;
  };
  const Loaded plain = load();
  ASSERT_EQ(plain.macros.size(), 6u);
  ASSERT_EQ(plain.skipped, 3);
  {
    CMacroFilePrefetch ahead;
    // Gives the workers time to read ahead. Nothing is awaited: whether they
    // have read every file, some or none, the load gives the same (the
    // prefetch's own tests wait for its loads).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Loaded read = load();
    EXPECT_EQ(read.macros, plain.macros);
    EXPECT_EQ(read.bullets, plain.bullets);
    EXPECT_EQ(read.skipped, plain.skipped);
    EXPECT_EQ(read.lines, plain.lines);
  }
  {
    CMacroFilePrefetch ahead;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // as above
    const ST_MACRO changed = MakeMacro(u"a", 0x41);
    Put("Mac/a.mcf", changed);
    ResetSkippedMacroFiles();
    LoadOrgMacros();
    ASSERT_NE(FindMacro(0x41), nullptr);
    EXPECT_EQ(Bytes(*FindMacro(0x41)), Bytes(changed));
    EXPECT_EQ(FindMacro(0x11), nullptr);
  }
}

// A macro written by an installation with another key is skipped, not lost:
// it loads once that key is the macro key.
TEST_F(MacroFileTest, AFileOfAnotherKeyLoadsOnceThatKeyIsSet) {
  const uint32_t other[4] = {1, 2, 3, 4};
  ST_MACRO m = MakeMacro(u"theirs", 0x71, {MakeMacroEvent('A', 1, 5)});
  std::string image(reinterpret_cast<const char*>(&m), MACRO_RECORD_SIZE);
  TeaEncipher(image.data(), image.size(), other);
  m_dir.write("Mac/theirs.mcf", image);

  ResetSkippedMacroFiles();
  LoadMacroTree(nullptr, FALSE, TRUE);
  EXPECT_EQ(FindMacro(0x71), nullptr);
  EXPECT_EQ(SkippedMacroFiles(), 1);
  EXPECT_TRUE(Logged(m_dir.file("Mac/theirs.mcf")));

  SetMacroFileKey(other);
  ResetSkippedMacroFiles();
  LoadMacroTree(nullptr, FALSE, TRUE);
  SetMacroFileKey(nullptr);
  ASSERT_NE(FindMacro(0x71), nullptr);
  EXPECT_EQ(U16Str(FindMacro(0x71)->szName), u"theirs");
  EXPECT_EQ(SkippedMacroFiles(), 0);
  EXPECT_EQ(m_dir.read("Mac/theirs.mcf"), image) << "reading never changes the file";
}

// Saving a macro under the name of a file that does not read keeps that file
// first; a file that reads is simply replaced.
TEST_F(MacroFileTest, WritingOverAFileThatDoesNotReadKeepsItFirst) {
  const uint32_t other[4] = {9, 8, 7, 6};
  ST_MACRO old = MakeMacro(u"same", 0x72);
  std::string theirs(reinterpret_cast<const char*>(&old), MACRO_RECORD_SIZE);
  TeaEncipher(theirs.data(), theirs.size(), other);
  const std::string path = m_dir.write("Mac/same.mcf", theirs);

  ST_MACRO mine = MakeMacro(u"same", 0x73);
  ASSERT_EQ(save_macro_to_file_mcb(&mine, path, 0), 1);
  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(path, &back));
  EXPECT_EQ(back.dwId, 0x73u);
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.file("Mac")))
    if (e.path().filename().string().rfind("same.mcf.damaged-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(m_dir.read("Mac/" + std::filesystem::path(kept[0]).filename().string()), theirs);
  ASSERT_EQ(m_box.Texts().size(), 1u);
  EXPECT_NE(m_box.Texts()[0].find("same.mcf could not be read (written with another macro key, or damaged)"),
            std::string::npos)
      << m_box.Texts()[0];
  EXPECT_NE(m_box.Texts()[0].find(m_dir.file("Mac/")), std::string::npos) << m_box.Texts()[0];

  mine.dwId = 0x74;
  ASSERT_EQ(save_macro_to_file_mcb(&mine, path, 0), 1);
  ASSERT_TRUE(ReadMacroFile(path, &back));
  EXPECT_EQ(back.dwId, 0x74u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.file("Mac")), {}), 2);
  EXPECT_EQ(m_box.Texts().size(), 1u);
}

// The message of a kept file gives its reason in the user's language.
TEST_F(MacroFileTest, TheReasonAKeptMacroFileDidNotReadComesInTheUsersLanguage) {
  const uint32_t other[4] = {9, 8, 7, 6};
  ST_MACRO old = MakeMacro(u"same", 0x72);
  std::string theirs(reinterpret_cast<const char*>(&old), MACRO_RECORD_SIZE);
  TeaEncipher(theirs.data(), theirs.size(), other);
  const struct {
    const char* language;
    std::string text;
  } cases[] = {
      {"English", "same.mcf could not be read (written with another macro key, or damaged)"},
      {"German", "same.mcf ließ sich nicht lesen (mit einem anderen Makroschlüssel geschrieben oder beschädigt)"},
      {"German", "cut.mcf ließ sich nicht lesen (nicht 1.480 Byte lang)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(OpenTextXml(std::string(MORVAK_SOURCE_DIR) + "/data/Text/" + c.language + "/text.xml"));
    const bool cut = c.text.rfind("cut", 0) == 0;
    const std::string path = m_dir.write(cut ? "Mac/cut.mcf" : "Mac/same.mcf", cut ? theirs.substr(0, 100) : theirs);
    m_box.Clear();
    ST_MACRO mine = MakeMacro(cut ? u"cut" : u"same", 0x73);
    ASSERT_EQ(save_macro_to_file_mcb(&mine, path, 0), 1);
    ASSERT_EQ(m_box.Texts().size(), 1u);
    EXPECT_EQ(m_box.Texts()[0].rfind(c.text, 0), 0u) << m_box.Texts()[0];
  }
}

namespace {

// Every leaf of a tree names a file that is there, and writing every record
// marked changed adds no file: the items name the files they came from.
void ExpectLeavesNameTheirFiles(CMemTree& tree, int kind) {
  struct Walk {
    CMemTree* tree;
    int kind;
    int leaves = 0;
  } walk{&tree, kind};
  tree.EnumChildren(TVI_ROOT, [](HTREEITEM item, const TREE_ITEM_DATA* rec, const std::u16string& text, void* user) {
    auto* w = static_cast<Walk*>(user);
    if (!rec || rec->nKind != TREE_KIND_LEAF) return 0;
    ++w->leaves;
    std::string path;
    EXPECT_EQ(w->kind == MACRO_KIND_BULLET ? TreeItem_To_FilePath_MCB_MCB(w->tree, item, path)
                                           : TreeItem_To_FilePath(w->tree, item, path),
              1);
    EXPECT_TRUE(std::filesystem::exists(path)) << ToUtf8(text) << ": " << path;
    return 0;
  }, &walk, TRUE);
  EXPECT_GT(walk.leaves, 0);
}

// The files and folders below `folder`, the program's own homes file (which
// a start keeps in the data folder) left out.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().filename() != kMacroHomesFileName) names.push_back(e.path().string().substr(folder.size()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A macro or recoil-macro file or folder whose name is not UTF-8 (put there by
// hand) is left out of the store and the tree with a log line, and stays on
// disk as it is: no item names it by a text that would write a second file
// beside it, and an edit and a new start find the folder as it was.
TEST_F(MacroFileTest, NamesThatAreNotUtf8AreLeftOutAndTheirFilesStayAsTheyAre) {
  struct Kind {
    int kind;
    const char* folder;
    const char* ext;
    int (*load)(IMacroTree*, BOOL, BOOL);
    CMyList* store;
    int (*flush)(HTREEITEM, const TREE_ITEM_DATA*, const std::u16string&, void*);
  } kinds[] = {
      {MACRO_KIND_MACRO, "Mac", ".mcf", LoadMacroTree, &g_MacroList, Flush_Dirty_Macro},
      {MACRO_KIND_BULLET, "BMac", ".mcb", LoadBulletTree, &g_BulletList, Flush_Dirty_Macro_MCB},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.folder);
    const std::string f = std::string(k.folder) + "/";
    Put(f + "ok" + k.ext, MakeMacro(u"ok", 0x31));
    Put(f + "caf\xC3\xA9" + k.ext, MakeMacro(u"caf\u00E9", 0x32));   // UTF-8: loads
    Put(f + "bad\xFF" + k.ext, MakeMacro(u"bad", 0x33));             // a stray byte
    Put(f + "Latin\xE9" + k.ext, MakeMacro(u"Latin", 0x34));         // Latin-1 bytes
    Put(f + "Dir\xFE/in" + k.ext, MakeMacro(u"in", 0x35));           // inside a folder of such a name
    Put(f + "Sub/deep\xC0\xAF" + k.ext, MakeMacro(u"deep", 0x36));   // an overlong '/'
    const std::vector<std::string> before = FilesBelow(m_dir.file(k.folder));

    CMemTree tree;
    EXPECT_EQ(k.load(&tree, TRUE, TRUE), 1);
    EXPECT_EQ(tree.Dump(), "caf\xC3\xA9\nok\nSub/\n");
    EXPECT_EQ(k.store->GetCount(), 2u);
    EXPECT_TRUE(Logged("skipped file " + m_dir.file(f + "bad\xFF" + k.ext)));
    EXPECT_TRUE(Logged("skipped folder " + m_dir.file(f + "Dir\xFE")));
    ExpectLeavesNameTheirFiles(tree, k.kind);

    // Every record edited and written: the same files, no second one.
    ForEachMacro(*k.store, [](ST_MACRO* m) { m->dwFlags |= MACRO_FLAGS_CHANGED; });
    tree.EnumChildren(TVI_ROOT, k.flush, &tree, TRUE);
    EXPECT_EQ(FilesBelow(m_dir.file(k.folder)), before);
    EXPECT_EQ(m_dir.read(f + "bad\xFF" + k.ext), Image(MakeMacro(u"bad", 0x33), Form::Current));

    // The next start: the same records, nothing doubled.
    FreeMacroList();
    FreeBulletList();
    gVar.Opt.MacroDir = 1;
    LoadOrgMacros();
    EXPECT_EQ(k.store->GetCount(), 2u);
    EXPECT_EQ(FilesBelow(m_dir.file(k.folder)), before);
    FreeMacroList();
    FreeBulletList();
  }

  // The loader of one recoil-macro folder entry leaves such a name out too.
  Put("BMac/plain\xFF.mcb", MakeMacro(u"plain", 0x37), Form::Plain);
  CMemTree tree;
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, FALSE, TRUE, TRUE, FALSE, MACRO_KIND_BULLET};
  EXPECT_EQ(EnumBulletEntry(GetBulletDir(), "plain\xFF.mcb", &scan), 0);
  EXPECT_EQ(EnumBulletEntry(GetBulletDir(), "Dir\xFE", &scan), 0);
  EXPECT_EQ(FindBullet(0x37), nullptr);
  EXPECT_EQ(tree.Dump(), "");
}

// Start-up loads each store up to its limit, OrgMac first, and counts the
// files it left; none is deleted or changed, and the next start is the same.
TEST_F(MacroFileTest, StartUpLoadsAtMostTheStoreLimitsAndLeavesTheRestOnDisk) {
  gVar.Opt.MacroDir = 1;
  DWORD id = 0x100000;
  Put("OrgMac/o1.mcf", MakeMacro(u"o1", id++));
  Put("OrgMac/o2.mcb", MakeMacro(u"o2", id++));
  for (int i = 0; i < MACRO_STORE_LIMIT + 2; ++i)
    Put(StrFormat("Mac/%s/m%04d.mcf", i % 2 ? "odd" : "even", i), MakeMacro(u"m", id++));
  for (int i = 0; i < BULLET_STORE_LIMIT; ++i) Put(StrFormat("BMac/b%04d.mcb", i), MakeMacro(u"b", id++));
  const std::vector<std::string> before = FilesBelow(m_dir.dir());

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const MACRO_LOAD_LEFT left = LoadOrgMacros();
    EXPECT_EQ(GetMacroCount(), MACRO_STORE_LIMIT);
    EXPECT_EQ(GetBulletCount(), BULLET_STORE_LIMIT);
    EXPECT_EQ(left.nMacros, 3) << "o1 and 2002 files in Mac";
    EXPECT_EQ(left.nBullets, 1) << "o2 and 2000 files in BMac";
    EXPECT_NE(FindMacro(0x100000), nullptr) << "OrgMac comes first";
    EXPECT_TRUE(Logged("LoadOrgMacros: 3 macro files not loaded, the store holds its most (2000)"));
    EXPECT_EQ(FilesBelow(m_dir.dir()), before);
    FreeMacroList();
    FreeBulletList();
  }

  // Below the limits nothing is left.
  std::filesystem::remove(m_dir.file("Mac/even/m0000.mcf"));
  std::filesystem::remove(m_dir.file("Mac/odd/m0001.mcf"));
  std::filesystem::remove(m_dir.file("Mac/even/m0002.mcf"));
  std::filesystem::remove(m_dir.file("OrgMac/o2.mcb"));
  const MACRO_LOAD_LEFT left = LoadOrgMacros();
  EXPECT_EQ(left.nMacros, 0);
  EXPECT_EQ(left.nBullets, 0);
  EXPECT_EQ(GetMacroCount(), MACRO_STORE_LIMIT);
}

// Names of files that are already there load when the walk can hold them: a
// tab or a backslash in a title, and the second of two titles longer than 39
// characters that share their first 39. Their items name their files, and an
// edit is written back to the same file. Names the program makes keep the
// stricter rule.
TEST_F(MacroFileTest, FilesWhoseNamesTheWalkCanHoldLoadAndAreWrittenBackInPlace) {
  gVar.Opt.MacroDir = 1;
  gVar.Opt.MacroHasMsKey = 0x7F;
  const std::string longA = std::string(39, 'L') + "-first", longB = std::string(39, 'L') + "-second";
  Put("Mac/tab\there.mcf", MakeMacro(u"tab", 0x41));
  Put("Mac/back\\slash.mcf", MakeMacro(u"back", 0x42));
  Put("Mac/Tab\tfolder/in.mcf", MakeMacro(u"in", 0x43));
  Put("Mac/" + longA + ".mcf", MakeMacro(u"A", 0x44));
  Put("Mac/" + longB + ".mcf", MakeMacro(u"B", 0x45));
  Put("BMac/recoil\ttab.mcb", MakeMacro(u"r", 0x46));

  const MACRO_LOAD_LEFT left = LoadOrgMacros();
  for (DWORD id : {0x41u, 0x42u, 0x43u, 0x44u, 0x45u}) EXPECT_NE(FindMacro(id), nullptr) << std::hex << id;
  EXPECT_NE(FindBullet(0x46), nullptr);
  EXPECT_TRUE(left.notLoaded.empty());
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("Mac/" + std::string(39, 'L') + ".mcf")));
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("Mac/" + std::string(37, 'L') + "_2.mcf")));

  // The editor's tree of the same folder: each leaf names its own file, and
  // a change is written there, no file beside it.
  CMemTree tree;
  ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
  ExpectLeavesNameTheirFiles(tree, MACRO_KIND_MACRO);
  const std::vector<std::string> before = FilesBelow(m_dir.file("Mac"));
  FindMacro(0x41)->LoopCount = 7;
  FindMacro(0x43)->LoopCount = 8;
  ForEachMacro(g_MacroList, [](ST_MACRO* m) { m->dwFlags |= MACRO_FLAGS_CHANGED; });
  tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE);
  EXPECT_EQ(FilesBelow(m_dir.file("Mac")), before);
  ST_MACRO back;
  ASSERT_TRUE(ReadMacroFile(m_dir.file("Mac/tab\there.mcf"), &back));
  EXPECT_EQ(back.LoopCount, 7);
  ASSERT_TRUE(ReadMacroFile(m_dir.file("Mac/Tab\tfolder/in.mcf"), &back));
  EXPECT_EQ(back.LoopCount, 8);

  // A name the program makes still may not hold a tab.
  EXPECT_EQ(MacroFilePath(GetMacroFolder(), u"new\tname", ".mcf"), "");
  EXPECT_TRUE(IsHeldFileName(u"tab\there"));
  EXPECT_FALSE(IsHeldFileName(u"a/b"));
  EXPECT_FALSE(IsHeldFileName(u".."));
  EXPECT_FALSE(IsHeldFileName(std::u16string(40, u'x')));
}

// The start-up load lists every file and folder it found and did not load,
// with why, and leaves them as they are; a walk of an editor lists nothing.
TEST_F(MacroFolderTest, TheStartUpLoadListsWhatItDidNotLoadAndWhy) {
  gVar.Opt.MacroDir = 1;
  gVar.Opt.MacroHasMsKey = 0;
  Put("Mac/clicks.mcf", MakeMacro(u"clicks", 0x61, {MakeMacroEvent(240, 1, 10)}));
  Put("Mac/bad\xFF.mcf", MakeMacro(u"bad", 0x62));
  Put("Mac/Bad\xFE/in.mcf", MakeMacro(u"in", 0x63));
  Put("Mac/..mcf", MakeMacro(u"dots", 0x64));
  Put("Mac/" + std::string(45, 'F') + "/f.mcf", MakeMacro(u"f", 0x65));
  m_dir.write("OrgMac/cut.mcb", std::string(100, 'c'));
  ASSERT_EQ(symlink(m_dir.file("nowhere").c_str(), m_dir.file("BMac/guns/away.mcb").c_str()), 0);
  const std::vector<std::string> before = FilesBelow(m_dir.dir());

  const MACRO_LOAD_LEFT left = LoadOrgMacros();
  std::vector<std::string> got;
  for (const MACRO_NOT_LOADED& n : left.notLoaded)
    got.push_back(n.path.substr(m_dir.dir().size()) + " " + std::to_string(int(n.why)));
  auto at = [](const std::string& path, MacroNotLoaded why) { return path + " " + std::to_string(int(why)); };
  const std::vector<std::string> want = {
      at("OrgMac/cut.mcb", MacroNotLoaded::WrongSize),
      at("Mac/..mcf", MacroNotLoaded::NameNotHeld),
      at("Mac/bad.mcf", MacroNotLoaded::OtherKey),
      at("Mac/Bad\xFE", MacroNotLoaded::NameNotUtf8),
      at("Mac/bad\xFF.mcf", MacroNotLoaded::NameNotUtf8),
      at("Mac/clicks.mcf", MacroNotLoaded::MouseKeys),
      at("Mac/" + std::string(45, 'F'), MacroNotLoaded::NameNotHeld),
      at("Mac/link.mcf", MacroNotLoaded::Link),
      at("Mac/linkdir", MacroNotLoaded::Link),
      at("Mac/short.mcf", MacroNotLoaded::WrongSize),
      at("BMac/guns/away.mcb", MacroNotLoaded::Link),
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(FilesBelow(m_dir.dir()), before);

  FreeMacroList();
  FreeBulletList();
  CMemTree tree;
  ST_MACRO_SCAN scan{&tree, TVI_ROOT, FALSE, TRUE, FALSE, FALSE, MACRO_KIND_MACRO};
  EXPECT_EQ(scan.pNotLoaded, nullptr);
  EXPECT_EQ(EnumMacroFolder(GetMacroFolder(), TRUE, &scan), 1);
}

// The macro folder a link into a folder that is not there (not mounted yet):
// nothing loads, and the load tells that the folder could not be opened. A
// macro folder that does not exist at all is no news.
TEST_F(MacroFileTest, AMacroFolderOutOfReachIsToldAndAMissingOneIsNot) {
  ASSERT_EQ(symlink(m_dir.file("media/usb/Mac").c_str(), m_dir.file("Mac").c_str()), 0);
  MACRO_LOAD_LEFT left = LoadOrgMacros();
  ASSERT_EQ(left.notLoaded.size(), 1u);
  EXPECT_EQ(left.notLoaded[0].path, m_dir.file("Mac"));
  EXPECT_EQ(left.notLoaded[0].why, MacroNotLoaded::FolderUnreadable);

  // Once it is there, its macros load through the link.
  Put("media/usb/Mac/m.mcf", MakeMacro(u"m", 0x71));
  left = LoadOrgMacros();
  EXPECT_TRUE(left.notLoaded.empty());
  EXPECT_NE(FindMacro(0x71), nullptr);

  std::filesystem::remove(m_dir.file("Mac"));
  FreeMacroList();
  EXPECT_TRUE(LoadOrgMacros().notLoaded.empty());
}

// Asked to stop (a signal during start-up), the load reads no further file:
// the stores hold what it read before, nothing more is renumbered or written.
TEST_F(MacroFileTest, TheStartUpLoadStopsBeforeTheNextFileWhenAsked) {
  gVar.Opt.MacroDir = 1;
  for (int i = 0; i < 20; ++i) Put(StrFormat("Mac/m%02d.mcf", i), MakeMacro(u"m", 0x81));  // copies of one file
  const std::vector<std::string> before = FilesBelow(m_dir.dir());
  static int s_asked;
  s_asked = 0;
  const MACRO_LOAD_LEFT left = LoadOrgMacros([] { return ++s_asked > 6; });
  EXPECT_TRUE(left.bStopped);
  EXPECT_LE(GetMacroCount(), 6);
  EXPECT_TRUE(Logged("LoadOrgMacros: stopped"));
  int renumbered = 0;
  for (int i = 0; i < 20; ++i) {
    ST_MACRO m;
    ASSERT_TRUE(ReadMacroFile(m_dir.file(StrFormat("Mac/m%02d.mcf", i)), &m));
    renumbered += m.dwId != 0x81;
  }
  EXPECT_EQ(renumbered, GetMacroCount() - 1) << "only the files read before the stop";
  FreeMacroList();
  EXPECT_FALSE(LoadOrgMacros([] { return true; }).notLoaded.size());
  EXPECT_EQ(GetMacroCount(), 0);
}
