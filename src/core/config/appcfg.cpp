/*
 * Loads the [OPT] section of cfg.ini into gVar, then the device families it enables.
 * LoadConfiguration builds the sensor DPI tables and then calls LoadAppConfig. LoadAppConfig
 * clears gVar, reads the debug level, title and version, starts the log and reads the options in
 * ReadOptions. Last it calls the mouse, keyboard and pad loaders for each of MsFw, KbFw and PadFw
 * that is nonzero. A problem in the options is shown in a message box, and loading goes on past
 * it.
 */
#include "core/config/appcfg.h"

#include "base/strutil.h"
#include "core/app/cfgread.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/kbcfg.h"
#include "core/config/mscfg.h"
#include "core/config/sensor.h"
#include "core/store/macrofile.h"
#include "platform/msgbox.h"

BOOL LoadConfiguration() {
  BuildSensorDpiTables();
  return LoadAppConfig() != 0 ? TRUE : FALSE;
}

namespace {

// A configured folder name must stay one folder inside the data folder.
bool IsSafeComponent(std::u16string_view s) {
  // Empty, "." and ".." name the data folder or its parent; "a..b" passes, while "../x" fails on
  // its slash.
  if (s.empty() || s == u"." || s == u"..") return false;
  for (char16_t c : s)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

void ReadOptions(const std::string& f) {
  ST_OPT_VAR& o = gVar.Opt;
  ST_UI_CLR& c = gVar.UiClr;
  const char* S = "OPT";

  o.Suwnd = ReadIniInt(S, "Suwnd", f, 0);
  o.BtnTips = ReadIniInt(S, "BtnTips", f, 0);
  o.ApplyNow = ReadIniInt(S, "ApplyNow", f, 0);
  U16Copy(o.FontName, ReadIniString(S, "FontName", f, 30));
  U16Copy(o.appdir, ReadIniString(S, "appdir", f, 30));
  // An empty name only raises the error box and stays empty; an unsafe one is also cleared, so
  // later code never builds a path from it.
  if (o.appdir[0] == 0) {
    SysMessageBox(nullptr, "APPDATA=NULL", "Error", MB_OK | MB_ICONERROR);
  } else if (!IsSafeComponent(U16Str(o.appdir))) {
    // A name that would climb out of the data folder is not used.
    SysMessageBox(nullptr, "APPDATA=NULL", "Error", MB_OK | MB_ICONERROR);
    o.appdir[0] = 0;
  }
  o.TrayIcon = ReadIniInt(S, "TrayIcon", f, 2);
  o.GoWithNoDev = ReadIniInt(S, "GoWithNoDev", f, 0);
  o.FrameDebug = ReadIniInt(S, "FrameDebug", f, 0);
  o.ExitOnPlugOut = ReadIniInt(S, "ExitOnPlugOut", f, 0);
  o.ShowDevList = ReadIniInt(S, "ShowDevList", f, 1);
  o.ComboRec = ReadIniInt(S, "ComboRec", f, 1);
  o.ProfileNum = ReadIniInt(S, "ProfileNum", f, 3);
  o.FontSize = ReadIniInt(S, "FontSize", f, 14);
  o.PopWndTrans = ReadIniInt(S, "PopWndTrans", f, 255);
  o.ClrPopWndBkg = ReadIniColor(S, "ClrPopWndBkg", f, RGB(6, 6, 7));
  o.ClrPopWndFrame = ReadIniColor(S, "ClrPopWndFrame", f, RGB(35, 35, 35));
  o.ProfileGpY = ReadIniInt(S, "ProfileGpY", f, 430);
  o.DevListGpY = ReadIniInt(S, "DevListGpY", f, 525);
  o.DrvGpY = ReadIniInt(S, "DrvGpY", f, 0);
  ReadIniPoint(&o.ptKeyMsDlg, 30, 40, S, "ptKeyMsDlg", f);
  ReadIniPoint(&o.ptMsMarkDlg, 340, 63, S, "ptMsMarkDlg", f);
  ReadIniPoint(&o.ptMinBtn, 960, 12, S, "ptMinBtn", f);
  ReadIniPoint(&o.ptDpiDlg, 743, 41, S, "ptDpiDlg", f);
  ReadIniPoint(&o.ptResetBtn, 795, 600, S, "ptResetBtn", f);
  ReadIniRect(&o.rcHomePageBtn, S, "rcHomePageBtn", f);
  ReadIniRect(&o.rcWebFacebook, S, "rcWebFacebook", f);
  ReadIniRect(&o.rcWebTwitter, S, "rcWebTwitter", f);
  ReadIniRect(&o.rcDevStatusBtn, S, "rcDevStatusBtn", f);
  o.MsFw = ReadIniInt(S, "MsFw", f, 0);
  o.KbFw = ReadIniInt(S, "KbFw", f, 0);
  o.PadFw = ReadIniInt(S, "PadFw", f, 0);
  c.Txt_clr = ReadIniColor(S, "Txt_clr", f, RGB(200, 200, 200));
  c.Btn_txt_clr_nr = ReadIniColor(S, "Btn_txt_clr_nr", f, RGB(200, 200, 200));
  c.Btn_txt_clr_ov = ReadIniColor(S, "Btn_txt_clr_ov", f, RGB(255, 255, 255));
  c.Btn_txt_clr_dn = ReadIniColor(S, "Btn_txt_clr_dn", f, RGB(67, 156, 200));
  c.Menu_txt_clr_nr = ReadIniColor(S, "Menu_txt_clr_nr", f, RGB(200, 200, 200));
  c.Menu_txt_clr_ov = ReadIniColor(S, "Menu_txt_clr_ov", f, RGB(255, 255, 255));
  c.Menu_txt_clr_dn = ReadIniColor(S, "Menu_txt_clr_dn", f, RGB(67, 156, 200));
  c.LstBox_txt_clr_nr = ReadIniColor(S, "LstBox_txt_clr_nr", f, RGB(200, 200, 200));
  c.LstBox_txt_clr_dn = ReadIniColor(S, "LstBox_txt_clr_dn", f, RGB(0, 0, 0));
  c.LstBox_bkg_clr = ReadIniColor(S, "LstBox_bkg_clr", f, RGB(0, 0, 0));
  c.LstBox_item_clr = ReadIniColor(S, "LstBox_item_clr", f, RGB(0, 0, 0));
  o.clrMask = ReadIniColor(S, "clrMask", f, RGB(0, 0, 0));
  o.MinDelay = ReadIniInt(S, "MinDelay", f, 10);
  o.MacroDir = ReadIniInt(S, "MacroDir", f, 0);
  o.MacroHasMsKey = ReadIniInt(S, "MacroHasMsKey", f, 0);
  o.ListTrans = ReadIniInt(S, "ListTrans", f, 0) & 0xFFFF;
  o.MacOperBtn = ReadIniInt(S, "MacOperBtn", f, 0);
  // The macro tree's default goes in before ReadIniRect gets the field, and the event list's
  // default below is built from the result.
  o.rcMacroList = {40, 46, 230, 356};
  ReadIniRect(&o.rcMacroList, S, "rcMacroList", f);
  // The event list sits beside the macro tree unless configured.
  o.rcKeyList.left = o.rcMacroList.right + 20;
  o.rcKeyList.right = o.rcKeyList.left + 190;
  o.rcKeyList.top = o.rcMacroList.top;
  o.rcKeyList.bottom = o.rcMacroList.bottom;
  ReadIniRect(&o.rcKeyList, S, "rcKeyList", f);
  // Derived from the event list: with no rects configured, rcKeyList spans 250..440 across and
  // 46..356 down, so Macro_Opt_X defaults to 490.
  o.Macro_Opt_X = ReadIniInt(S, "Macro_Opt_X", f, o.rcKeyList.right + 50);
  o.AutoSaveMacro = ReadIniInt(S, "AutoSaveMacro", f, 1);
  // The key of macro files, key configurations and exported profiles.
  const std::u16string macroKey = ReadIniString(S, "MacroKey", f, 64);
  uint32_t key[4];
  // An empty MacroKey and an unparsable one both select the built-in key (null); only the
  // unparsable one is logged and shown as a warning naming the file.
  if (macroKey.empty()) {
    SetMacroFileKey(nullptr);
  } else if (ParseMacroFileKey(macroKey, key)) {
    SetMacroFileKey(key);
  } else {
    SetMacroFileKey(nullptr);
    g_pfnLog("[OPT] MacroKey is not 32 hexadecimal digits: %s", ToUtf8(macroKey).c_str());
    SysMessageBox(nullptr,
                  StrFormat("MacroKey in the [OPT] section of %s is not 32 hexadecimal digits; the built-in key is "
                            "used.", f.c_str()),
                  "Warning", MB_OK | MB_ICONWARNING);
  }
  // Only protocols 1 and 2 are known, so the default 0 also raises the error box; the value read
  // is kept either way.
  o.MacProtocol = ReadIniInt(S, "MacProtocol", f, 0);
  if (o.MacProtocol != 1 && o.MacProtocol != 2)
    SysMessageBox(nullptr, "Macro Protocol is unknown", "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

int LoadAppConfig() {
  // After this reset, every field that is not read below keeps its value-initialized state, and a
  // second load starts from the same state.
  gVar = ST_GVAR{};
  const std::string f = CfgIniPath();
  g_nDebugLevel = ReadIniInt("OPT", "Debug", f, 0);
  U16Copy(gVar.Opt.Title, ReadIniString("OPT", "Title", f, 100));
  U16Copy(gVar.Opt.Ver, ReadIniString("OPT", "Ver", f, 10));
  // The log starts after Debug is read and before ReadOptions, whose MacroKey failure writes
  // through g_pfnLog.
  InitLog();
  ReadOptions(f);
  // The family loaders run last because MsFw, KbFw and PadFw are read in ReadOptions; a family
  // whose value is 0 is not read at all.
  if (gVar.Opt.MsFw != 0) LoadMouseConfig();
  if (gVar.Opt.KbFw != 0) LoadKeyboardConfig();
  if (gVar.Opt.PadFw != 0) LoadPadConfig();
  // Always 1, so LoadConfiguration always returns TRUE.
  return 1;
}
