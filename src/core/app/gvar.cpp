#include "core/app/gvar.h"

#include "base/strutil.h"
#include "core/app/log.h"
#include "platform/folders.h"
#include "platform/mousesettings.h"

ST_GVAR gVar;
std::string g_szModuleDir;
std::string g_szAppDataDir;

std::string CfgIniPath() { return folders::FindFileNoCase(g_szModuleDir, "cfg.ini"); }

void CreateAppDataFolder() {
  std::string base = folders::LocalAppDataDir();
  for (const std::string& ignored : folders::TakeIgnoredEnvironment())
    g_pfnLog("CreateAppDataFolder: %s", ignored.c_str());
  std::string appdir = ToUtf8(U16Str(gVar.Opt.appdir));
  g_szAppDataDir = appdir.empty() ? base + "/" : base + "/" + appdir + "/";
  if (!folders::IsDirectory(g_szAppDataDir) && !folders::CreateDirectories(g_szAppDataDir))
    g_pfnLog("CreateAppDataFolder: cannot create %s", g_szAppDataDir.c_str());
  SetMouseSettingsFolder(g_szAppDataDir);  // where the file backend keeps the desktop mouse settings
}
