/*
 * Puts the program's global state back as a fresh start finds it, for each test fixture. Logging
 * is reset first, then the configuration, folders, key tables and macro limits, the profile list
 * and macro stores, the texts, the device state and the installed hooks. Last comes the reset a
 * test program registered through SetProgramGlobalReset. That function pointer is the only state
 * this file keeps; registering again replaces it.
 */
#include "support/globals.h"

#include <cstring>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/keys/gun.h"
#include "core/keys/keycfg.h"
#include "core/keys/keycombo.h"
#include "core/lighting/kbeffect.h"
#include "core/store/linkhold.h"
#include "platform/folders.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "core/store/mousesys.h"
#include "core/store/prolist.h"
#include "core/text/markup.h"
#include "core/text/texttable.h"
#include "platform/ini.h"
#include "platform/mousesettings.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "support/logcapture.h"

namespace testsupport {

namespace {
// Null until a test program registers its reset, and then skipped.
void (*g_programReset)() = nullptr;
}  // namespace

void SetProgramGlobalReset(void (*reset)()) { g_programReset = reset; }

void ResetGlobalState() {
  // Logging first, so that nothing the reset frees is logged.
  g_pfnLog = DbgLog;
  SetDebugSink(nullptr);
  g_nDebugLevel = 0;
  g_szLogPath.clear();
  testlog::ClearLog();
  DropQueuedNotices();

  gVar = ST_GVAR{};
  // The refusals go back to those the environment sets, as OnFileSystem's destructor also does.
  folders::RefuseAsFileSystemsDo(folders::RefusalsOfEnvironment());
  g_szModuleDir.clear();
  g_szAppDataDir.clear();
  // The test run's state folder (test_main.cpp); each data folder has its
  // own record there.
  g_szStateDir = folders::StateDir() + "/";
  // The sensor tables are rebuilt rather than cleared, and no sensor is current afterwards.
  BuildSensorDpiTables();
  pSensorCfg = nullptr;

  std::memset(g_defKEY, 0, sizeof g_defKEY);
  std::memset(g_defMsKEY, 0, sizeof g_defMsKEY);
  std::memset(g_defGestKEY, 0, sizeof g_defGestKEY);
  std::memset(&g_KeyCfg, 0, sizeof g_KeyCfg);
  g_nMacroMinDelay = g_nMacroMaxBytes = g_nMaxKbMacros = g_nMacroMaxLoop = g_nMacroMaxDelay = g_nMacroMaxEvents = 0;

  // The current profile is unset before the profiles are removed; the three device pointers are
  // then cleared on their own.
  g_ProList.SetCur(nullptr);
  g_ProList.RemoveAll();
  g_ProList.m_pMsDev = g_ProList.m_pKbDev = g_ProList.m_pPadDev = nullptr;
  linkhold::Reset();
  folders::ForgetKnownFiles();
  StopMacroFolderWatch();
  SetMacroWalkStop(nullptr);
  SetMacroFoldersChangedHook(nullptr);
  ForgetMacroHomes();
  ForgetPendingMacroWrites();
  // The lists are freed and then initialised again, so they are left empty and ready for use, not
  // freed.
  FreeMacroList();
  FreeBulletList();
  InitMacroList();
  InitBulletList();
  SetMacroFileKey(nullptr);
  ResetSkippedMacroFiles();
  SetCurrentProfileSource(GetCurProfile);  // as the profile list connects itself
  g_Text = TEXT_TABLE{};
  g_TextXml = CMarkupDoc{};
  KbBuilderRandom() = FxRandom{};

  // The mode and every DPI level are -1.
  g_nCurMode = -1;
  for (auto& level : g_nCurDpiLevel) level = -1;
  ForgetDeniedDeviceNodes();
  ResetKeyComboMemory();
  ini::ClearCache();

  SetMessageBoxImpl(nullptr);
  SetWorkerBoxesCancelled(false);
  SuppressBoxes(nullptr);
  msghub::SetDispatcher(nullptr);
  SetMouseSettingsBackend(nullptr);
  SetMouseSettingsFolder("");
  SetMouseSettingsListener(nullptr);

  // It runs last, so a test program's own reset finds the core already reset.
  if (g_programReset) g_programReset();
}

}  // namespace testsupport
