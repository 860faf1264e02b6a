/*
 * Tests how LoadConfiguration reads the [OPT] section of cfg.ini from the program folder into
 * gVar.Opt, and how CreateAppDataFolder chooses and makes the user data folder. The Options
 * fixture resets the globals, sends every message box to a recorder, and points the desktop and
 * data variables of the environment at temporary folders and the module folder at another. Load
 * writes a cfg.ini holding only an [OPT] section and loads it. Each test then checks option
 * fields, the recorded message texts, captured log lines or folders on disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "core/app/log.h"
#include "base/strutil.h"
#include "core/store/macrofile.h"
#include "platform/ini.h"
#include "platform/folders.h"
#include "support/globals.h"
#include "support/logcapture.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"

namespace {

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    SetMessageBoxImpl(&boxes);
    // Both folders the program looks up through the environment land in temporary folders, so no
    // test touches the real desktop or data folder.
    setenv("MORVAK_DESKTOP_DIR", desk.path().c_str(), 1);
    setenv("MORVAK_DATA_HOME", data.path().c_str(), 1);
    // cfg.ini is looked for in this folder, which is where Load writes it.
    g_szModuleDir = prog.dir();
  }
  void TearDown() override {
    testsupport::ResetGlobalState();
    unsetenv("MORVAK_DESKTOP_DIR");
    unsetenv("MORVAK_DATA_HOME");
  }
  void Load(const std::string& opt) {
    prog.write("cfg.ini", "[OPT]\n" + opt + "\n");
    // Drops any cached ini content so the file just written is what LoadConfiguration reads, also
    // on a second Load within one test.
    ini::ClearCache();
    ASSERT_TRUE(LoadConfiguration());
  }
  CRecordingMessageBox boxes;
  // prog holds cfg.ini, desk and data stand in for the desktop and data home; each is a fresh
  // temporary folder per test.
  TempDir prog, desk, data;
};

TEST_F(Options, MissingFileGivesEveryDefault) {
  // No cfg.ini was written, so every option takes its built-in value.
  ini::ClearCache();
  ASSERT_TRUE(LoadConfiguration());
  const ST_OPT_VAR& o = gVar.Opt;
  EXPECT_EQ(o.TrayIcon, 2);
  EXPECT_EQ(o.ShowDevList, 1);
  EXPECT_EQ(o.ComboRec, 1);
  EXPECT_EQ(o.ProfileNum, 3);
  EXPECT_EQ(o.FontSize, 14);
  EXPECT_EQ(o.PopWndTrans, 255);
  EXPECT_EQ(o.ClrPopWndBkg, RGB(6, 6, 7));
  EXPECT_EQ(o.ClrPopWndFrame, RGB(35, 35, 35));
  EXPECT_EQ(o.ProfileGpY, 430);
  EXPECT_EQ(o.DevListGpY, 525);
  EXPECT_EQ(o.ptKeyMsDlg, (POINT{30, 40}));
  EXPECT_EQ(o.ptMsMarkDlg, (POINT{340, 63}));
  EXPECT_EQ(o.ptMinBtn, (POINT{960, 12}));
  EXPECT_EQ(o.ptDpiDlg, (POINT{743, 41}));
  EXPECT_EQ(o.ptResetBtn, (POINT{795, 600}));
  // The home page button's rectangle has no default: all zero.
  EXPECT_EQ(o.rcHomePageBtn, (RECT{0, 0, 0, 0}));
  // No firmware word is set for mouse, keyboard or pad; OR-ing them checks all three at once.
  EXPECT_EQ(o.MsFw | o.KbFw | o.PadFw, 0);
  EXPECT_EQ(gVar.UiClr.Btn_txt_clr_dn, RGB(67, 156, 200));
  EXPECT_EQ(gVar.UiClr.Txt_clr, RGB(200, 200, 200));
  EXPECT_EQ(o.MinDelay, 10);
  EXPECT_EQ(o.AutoSaveMacro, 1);
  // The key list defaults to the macro list moved right by its own right edge plus 20, at width
  // 190: 230 + 20 = 250, 250 + 190 = 440; Macro_Opt_X is that right edge plus 50, 440 + 50 = 490.
  EXPECT_EQ(o.rcMacroList, (RECT{40, 46, 230, 356}));
  EXPECT_EQ(o.rcKeyList, (RECT{250, 46, 440, 356}));
  EXPECT_EQ(o.Macro_Opt_X, 490);
  // No appdir and no macro protocol: both are reported, reading goes on.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"APPDATA=NULL", "Macro Protocol is unknown"}));
}

TEST_F(Options, EventListFollowsTheMacroTree) {
  Load("appdir=M\nMacProtocol=2\nrcMacroList=10,10,100,200");
  // Without rcKeyList the key list is laid out from the macro list: left 100 + 20 = 120, right 120
  // + 190 = 310, same top and bottom, and Macro_Opt_X is 310 + 50 = 360.
  EXPECT_EQ(gVar.Opt.rcKeyList, (RECT{120, 10, 310, 200}));
  EXPECT_EQ(gVar.Opt.Macro_Opt_X, 360);
  EXPECT_TRUE(boxes.Texts().empty());
  // Given explicitly, rcKeyList and Macro_Opt_X are taken as they stand, whatever the macro list
  // is.
  Load("appdir=M\nMacProtocol=1\nrcMacroList=10,10,100,200\nrcKeyList=1,2,3,4\nMacro_Opt_X=7");
  EXPECT_EQ(gVar.Opt.rcKeyList, (RECT{1, 2, 3, 4}));
  EXPECT_EQ(gVar.Opt.Macro_Opt_X, 7);
}

TEST_F(Options, BadValuesGiveMessagesAndDefaults) {
  Load("appdir=M\nMacProtocol=3\nrcMacroList=10,20,30\nptMinBtn=5\nListTrans=65537\nFontSize=abc\n"
       "Title=" + std::string(150, 't') + "\n"
       "X=An overly long title that goes on and on and on and on and on and on and on and on and on and on!!\n"
       "Ver=1.2.3.4.5.6.7");
  // Three numbers for a RECT are rejected whole: the default stays and "Wrong rect num" is shown.
  EXPECT_EQ(gVar.Opt.rcMacroList, (RECT{40, 46, 230, 356}));
  EXPECT_EQ(gVar.Opt.ptMinBtn, (POINT{960, 12}));
  // 65537 is read as 1 and FontSize=abc as 0; neither produces a message and neither falls back to
  // its default.
  EXPECT_EQ(gVar.Opt.ListTrans, 1);
  EXPECT_EQ(gVar.Opt.FontSize, 0);
  // Ver keeps its first nine characters and Title its first 99; the unknown key X is passed over
  // without a message.
  EXPECT_EQ(U16Str(gVar.Opt.Ver), u"1.2.3.4.5");
  EXPECT_EQ(U16Str(gVar.Opt.Title).size(), 99u);
  // The messages come in the order the loader reads keys, not file order: rcMacroList is written
  // before ptMinBtn, yet "Wrong POINT num" is first.
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{"Wrong POINT num", "Wrong rect num", "Macro Protocol is unknown"}));
}

TEST_F(Options, DataFolderIsCreatedWithItsParents) {
  // The data home names a folder that does not exist yet, two levels deep.
  setenv("MORVAK_DATA_HOME", (data.path() + "/deep/er").c_str(), 1);
  Load("appdir=Morvak\nMacProtocol=1");
  CreateAppDataFolder();
  // The data folder is the data home plus appdir, ending in a slash, and it is made with every
  // missing parent.
  EXPECT_EQ(g_szAppDataDir, data.path() + "/deep/er/Morvak/");
  std::string probe;
  EXPECT_TRUE(std::filesystem::is_directory(g_szAppDataDir));
}

// A folder variable of the environment that holds no absolute path is
// passed over as XDG has it, and logged: the data folder is always absolute,
// so that what a note names in it is found again from any working folder.
TEST_F(Options, AFolderOfTheEnvironmentThatIsNoAbsolutePathIsPassedOverAndLogged) {
  const std::string home = data.path() + "/home";
  const struct {
    const char* what;
    const char* morvak;  // MORVAK_DATA_HOME, null for unset
    const char* xdg;     // XDG_DATA_HOME, null for unset
    std::string folder;
    std::vector<std::string> logged;
  } cases[] = {
      {"relative XDG", nullptr, "rel/share", home + "/.local/share/Morvak/",
       {"CreateAppDataFolder: XDG_DATA_HOME=\"rel/share\" is not an absolute path: ignored"}},
      {"dot XDG", nullptr, "./share", home + "/.local/share/Morvak/",
       {"CreateAppDataFolder: XDG_DATA_HOME=\"./share\" is not an absolute path: ignored"}},
      {"relative test folder, absolute XDG", "data", "/abs/xdg", "/abs/xdg/Morvak/",
       {"CreateAppDataFolder: MORVAK_DATA_HOME=\"data\" is not an absolute path: ignored"}},
      {"absolute XDG", nullptr, "/abs/xdg/", "/abs/xdg/Morvak/", {}},
  };
  Load("appdir=Morvak\nMacProtocol=1");
  // HOME is saved and put back at the end, since the fallback folder is built from it and later
  // tests see the process environment.
  const char* oldHome = getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testlog::ClearLog();
    // The log is cleared and captured anew in every case, so one case's lines are not found in the
    // next.
    g_pfnLog = testlog::CaptureLog;
    if (c.morvak) setenv("MORVAK_DATA_HOME", c.morvak, 1);
    else unsetenv("MORVAK_DATA_HOME");
    setenv("XDG_DATA_HOME", c.xdg, 1);
    // Resolution runs MORVAK_DATA_HOME, then XDG_DATA_HOME, then HOME/.local/share, each used only
    // if absolute. The third case passes over relative "data" to "/abs/xdg", and the fourth shows
    // the trailing slash of "/abs/xdg/" is not doubled.
    EXPECT_EQ(folders::LocalAppDataDir() + "/Morvak/", c.folder);
    // The program's start makes the folder: here only where it may (not /abs).
    if (c.folder.rfind(home, 0) == 0) {
      CreateAppDataFolder();
      EXPECT_EQ(g_szAppDataDir, c.folder);
      EXPECT_TRUE(std::filesystem::is_directory(c.folder));
      for (const std::string& line : c.logged) EXPECT_TRUE(testlog::Logged(line)) << line;
    }
  }
  // Puts back the fixture's environment so TearDown and later tests see the data folder set in
  // SetUp.
  unsetenv("XDG_DATA_HOME");
  setenv("MORVAK_DATA_HOME", data.path().c_str(), 1);
  if (oldHome) setenv("HOME", keptHome.c_str(), 1);
  else unsetenv("HOME");
}

TEST_F(Options, AppDirThatLeavesTheDataFolderIsRefused) {
  // An appdir that climbs out with ".." is refused just as a missing one is, with the same
  // "APPDATA=NULL" message.
  Load("appdir=../escape\nMacProtocol=1");
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"APPDATA=NULL"}));
  CreateAppDataFolder();
  // With appdir refused, the data folder is the data home itself.
  EXPECT_EQ(g_szAppDataDir, data.path() + "/");
}

TEST_F(Options, CfgFileNameIgnoresCase) {
  // Only the upper-case name exists on disk, so finding it proves the file name is matched without
  // regard to case.
  prog.write("CFG.INI", "[OPT]\nappdir=X\nMacProtocol=1\nProfileNum=9\n");
  ini::ClearCache();
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(gVar.Opt.ProfileNum, 9);
}

}  // namespace

// [OPT] MacroKey: 32 hexadecimal digits, the first eight word 0; anything
// else is reported and the built-in key stays, so every file written so far
// still reads.
TEST_F(Options, MacroKeyIsReadAsThirtyTwoHexDigits) {
  // The hex digits mix cases on purpose; each group of eight becomes one word, the first group
  // word 0.
  const char* kKey = "00112233445566778899aabbccddEEFF";
  const uint32_t want[4] = {0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF};
  unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Enciphers the same eight bytes either with the key given or, for null, with the key the loaded
  // configuration installed; equal results show which key was installed.
  auto enciphered = [&](const uint32_t* key) {
    unsigned char b[8];
    std::memcpy(b, plain, 8);
    if (key) TeaEncipher(b, 8, key);
    else TeaEncrypt(b, 8);
    return std::string(reinterpret_cast<char*>(b), 8);
  };
  const struct {
    std::string line;
    const uint32_t* key;  // null: the built-in key
    bool warned;
  } cases[] = {
      {"", MACRO_FILE_DEFAULT_KEY, false},
      {std::string("MacroKey=") + kKey, want, false},
      {std::string("MacroKey=\"") + kKey + "\"", want, false},
      {"MacroKey=0011223344556677889AABBCCDDEEFF", MACRO_FILE_DEFAULT_KEY, true},    // 31 digits
      {"MacroKey=00112233445566778899AABBCCDDEEFF0", MACRO_FILE_DEFAULT_KEY, true},  // 33
      {"MacroKey=00112233445566778899AABBCCDDEEFG", MACRO_FILE_DEFAULT_KEY, true},   // not hex
      {"MacroKey=0x112233445566778899AABBCCDDEEFF", MACRO_FILE_DEFAULT_KEY, true},
  };
  for (const auto& c : cases) {
    // Load does not clear the recorder, so each case starts from an empty list.
    boxes.Clear();
    Load("appdir=x\nMacProtocol=1\n" + c.line);
    EXPECT_EQ(enciphered(nullptr), enciphered(c.key)) << c.line;
    if (c.warned) {
      ASSERT_EQ(boxes.Texts().size(), 1u) << c.line;
      // The warning names the key, the section and the full path of the cfg.ini that was read.
      EXPECT_NE(boxes.Texts()[0].find("MacroKey in the [OPT] section of " + prog.file("cfg.ini")), std::string::npos)
          << boxes.Texts()[0];
    } else {
      EXPECT_TRUE(boxes.Texts().empty()) << c.line;
    }
  }
  // Fixes the first and last words of the built-in key, so every macro file written with it still
  // reads.
  EXPECT_EQ(MACRO_FILE_DEFAULT_KEY[0], 0x3A61F05Cu);
  EXPECT_EQ(MACRO_FILE_DEFAULT_KEY[3], 0xE7B29A14u);
}
