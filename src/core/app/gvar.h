// The global settings record, filled from cfg.ini at start-up and read by
// every part of the program afterwards.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"
#include "core/config/kbvar.h"
#include "core/config/msvar.h"
#include "core/config/padvar.h"

constexpr size_t MAX_PATH_CHARS = 260;

struct ST_UI_CLR {
  COLORREF Txt_clr;
  COLORREF Btn_txt_clr_nr, Btn_txt_clr_ov, Btn_txt_clr_dn;
  COLORREF Menu_txt_clr_nr, Menu_txt_clr_ov, Menu_txt_clr_dn;
  COLORREF LstBox_bkg_clr, LstBox_item_clr;
  COLORREF LstBox_txt_clr_nr;
  COLORREF LstBox_txt_clr_ov;  // no key fills it: stays 0
  COLORREF LstBox_txt_clr_dn;
};

struct ST_OPT_VAR {
  char16_t Title[100];
  const char16_t* pszTitle;  // the title in use: Title, or the text tc_title
  char16_t Ver[10];
  char16_t szCaption[50];
  int BtnTips;
  char16_t appdir[30];
  char16_t FontName[30];
  int FontSize;
  COLORREF clrMask;
  int PopWndTrans;
  COLORREF ClrPopWndBkg, ClrPopWndFrame;
  RECT rcHomePageBtn, rcWebFacebook, rcWebTwitter, rcDevStatusBtn;
  int MsFw, KbFw, PadFw;
  int TrayIcon, ShowDevList, ComboRec, ProfileNum, Suwnd, GoWithNoDev, ApplyNow, FrameDebug, ExitOnPlugOut;
  POINT ptKeyMsDlg, ptMinBtn, ptDpiDlg, ptMsMarkDlg, ptResetBtn;
  int ProfileGpY, DevListGpY, DrvGpY, Macro_Opt_X, MacOperBtn, ListTrans, MacroDir, MinDelay, MacroHasMsKey;
  RECT rcMacroList, rcKeyList;
  int MacProtocol, AutoSaveMacro, HideDrvOpt, PlaySound;
};

struct ST_LIST_ENTRY {
  char16_t name[30];
  char16_t folder[30];
};

struct ST_LANG_LIST {
  ST_LIST_ENTRY List[10];
  int LangIndex;
  int LangNum;
};

struct ST_SKIN_LIST {
  ST_LIST_ENTRY List[10];
  int SkinsIndex;
  int SkinsNum;
};

struct ST_GVAR {
  ST_UI_CLR UiClr;
  ST_MS_VAR Ms;
  ST_KB_VAR Kb;
  ST_PAD_VAR Pad;
  ST_OPT_VAR Opt;
  ST_LANG_LIST Lang;
  ST_SKIN_LIST Skins;
};

extern ST_GVAR gVar;

// The program folder and the user data folder, each with a trailing '/'.
extern std::string g_szModuleDir;
extern std::string g_szAppDataDir;
// The program's state folder (folders::StateDir, the same appdir below it),
// with a trailing '/': what it records about this machine's files. Empty
// when not known; nothing is then recorded.
extern std::string g_szStateDir;
// A record of the state folder that belongs to the user data folder:
// "<stem>-<digest of the data folder's path>.txt" in g_szStateDir, so that
// each data folder has its own. Empty while either folder is not known.
std::string DataFolderStatePath(std::string_view stem);
// The same for the data folder `dataDir` and the state folder `stateDir`
// (each with its trailing '/').
std::string DataFolderStatePath(std::string_view stem, const std::string& stateDir, const std::string& dataDir);
// Makes the state folder (with its parents) when it is not there; false
// (errno) when it cannot be made or is not known.
bool MakeStateFolder();

// Full path of the configuration file in the program folder.
std::string CfgIniPath();

// Sets the user data folder and the state folder and makes the data folder;
// false (logged, both empty) when there is no home folder to put them in.
bool CreateAppDataFolder();
