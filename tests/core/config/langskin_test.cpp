/*
 * Checks LoadSkinAndLangList, which reads the numbered Skins and Lang entries of [OPT] into
 * gVar.Skins and gVar.Lang. It takes the chosen indexes and PlaySound from a separate language
 * file, and GetSkinFolder gives the folder of the chosen skin. The fixture resets gVar, rewrites
 * the main file and clears warnings before each load. It deletes the language file and writes it
 * again only when text is given.
 */
#include "core/config/langskin.h"

#include <gtest/gtest.h>

#include "core/config/cfg_fixture.h"

namespace {

class LangSkinTest : public CfgTest {
 protected:
  void Load(const std::string& opt, const std::string& lang = "") {
    gVar = ST_GVAR{};
    WriteCfg("[OPT]\n" + opt);
    // The language file is removed first so a file left by an earlier load cannot supply indexes.
    std::filesystem::remove(LangIniPath());
    if (!lang.empty()) WriteFile(LangIniPath(), "[OPT]\n" + lang);
    ClearBoxes();
    LoadSkinAndLangList();
  }
};

}  // namespace

TEST_F(LangSkinTest, HiddenListsByDefault) {
  // HideDrvOpt defaults to 1, and while it is set neither list is read, so the folder falls back
  // to skins/ under the module directory.
  Load("Skins1=Black,skins\\black\nLang1=English,English\n");
  EXPECT_EQ(gVar.Opt.HideDrvOpt, 1);
  EXPECT_EQ(gVar.Skins.SkinsNum, 0);
  EXPECT_EQ(gVar.Lang.LangNum, 0);
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "skins/");
}

TEST_F(LangSkinTest, SkinFolderOfTheChosenSkin) {
  Load("HideDrvOpt=0\nSkins1=Black,skins\\black\n");
  EXPECT_EQ(gVar.Skins.SkinsNum, 1);
  EXPECT_EQ(U16Str(gVar.Skins.List[0].name), u"Black");
  // The backslash in the entry's folder becomes a forward slash, and a trailing slash is added.
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "skins/black/");
  EXPECT_EQ(gVar.Opt.PlaySound, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LangSkinTest, ListEndsAtTheFirstMissingEntry) {
  // Skins2 is missing, so the skin list stops at one entry even though Skins3 exists.
  Load("HideDrvOpt=0\nSkins1=A,a\nSkins3=C,c\nLang1=English,en\nLang2=Deutsch,de\n", "LangIndex=1\nPlaySound=1\n");
  EXPECT_EQ(gVar.Skins.SkinsNum, 1);
  EXPECT_EQ(gVar.Lang.LangNum, 2);
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(U16Str(gVar.Lang.List[1].folder), u"de");
  EXPECT_EQ(gVar.Opt.PlaySound, 1);
}

TEST_F(LangSkinTest, LongNamesAreCut) {
  const std::string name(40, 'n');
  Load("HideDrvOpt=0\nSkins1=" + name + "," + std::string(35, 'f') + "\n");
  // Names and folders keep 29 characters, so the 40-character name and the 35-character folder are
  // both cut.
  EXPECT_EQ(U16Str(gVar.Skins.List[0].name).size(), 29u);
  EXPECT_EQ(U16Str(gVar.Skins.List[0].folder).size(), 29u);
}

TEST_F(LangSkinTest, MalformedEntries) {
  // Lang2 has no folder part. The warning is raised and the whole language list ends up empty, not
  // only Lang2, while the skin list is unaffected.
  Load("HideDrvOpt=0\nSkins1=A,a\nLang1=English,en\nLang2=Deutsch\n");
  EXPECT_EQ(gVar.Skins.SkinsNum, 1);
  EXPECT_EQ(gVar.Lang.LangNum, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Lang2 is invalidate"}));
  // An empty folder makes Skins1 invalid. The language count is also 0 here, even though Lang1 is
  // well formed.
  Load("HideDrvOpt=0\nSkins1=A,\nLang1=English,en\n");
  EXPECT_EQ(gVar.Skins.SkinsNum, 0);
  EXPECT_EQ(gVar.Lang.LangNum, 0);
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "skins/");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Skins1 is invalidate"}));
}

TEST_F(LangSkinTest, IndexOutsideTheListTakesTheFirstEntry) {
  // The skin index 5 of two skins and the language index -1 of one language are each replaced by 0
  // with a warning, skins first.
  Load("HideDrvOpt=0\nSkins1=A,a\nSkins2=B,b\nLang1=English,en\n", "SkinsIndex=5\nLangIndex=-1\n");
  EXPECT_EQ(gVar.Skins.SkinsIndex, 0);
  EXPECT_EQ(gVar.Lang.LangIndex, 0);
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "a/");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"SkinsIndex is invalidate", "LangIndex is invalidate"}));
  // An empty list takes any index silently, and the folder is the default one.
  Load("HideDrvOpt=0\n", "SkinsIndex=5\n");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "skins/");
}
