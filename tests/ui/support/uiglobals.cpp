// The windows' part of the program's global state, reset with the rest by
// testsupport::ResetGlobalState: no popup-menu library is loaded and no menu
// pictures are known, no main window is registered, the user-interface font
// is Qt's default, the sound dialog's browse button opens the file dialog,
// the file dialogs know no folder last used and the main window asks the
// desktop whether it has a tray.
#include <QFont>

#include "support/globals.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/common/filedialogdir.h"
#include "ui/controls/menuex.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/main/morvakdlg.h"

namespace {

void ResetUiGlobals() {
  g_pfnCreateMenuEx = nullptr;
  g_pfnDestroyMenuEx = nullptr;
  g_pfnSetGdiInit = nullptr;
  g_pfnDllPreTranslateMessage = nullptr;
  for (auto& s : g_szMenuBmp) s.clear();
  g_hMainWnd = nullptr;
  g_AppFont = QFont();
  CDrvcfgDlg::s_chooseSound = nullptr;
  filedialogdir::ForgetAll();
  CMorvakDlg::SetTrayAvailable(-1);
}

[[maybe_unused]] const bool g_registered = (testsupport::SetProgramGlobalReset(ResetUiGlobals), true);

}  // namespace
