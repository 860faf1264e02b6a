/*
 * Defines the global settings record and the folder strings, and builds the folder paths from the
 * platform folders plus [OPT] appdir. CreateAppDataFolder reads gVar.Opt.appdir, so it must run
 * after that key is loaded. DataFolderStatePath and MakeStateFolder give nothing until it has run.
 */
#include "core/app/gvar.h"

#include <cerrno>
#include <cinttypes>

#include "base/strutil.h"
#include "core/app/log.h"
#include "platform/folders.h"
#include "platform/mousesettings.h"

ST_GVAR gVar;
std::string g_szModuleDir;
std::string g_szAppDataDir;
std::string g_szStateDir;

std::string DataFolderStatePath(std::string_view stem, const std::string& stateDir, const std::string& dataDir) {
  if (stateDir.empty() || dataDir.empty()) return {};
  // The digest is printed as 16 lower-case hex digits, so a digest of 0xAB gives
  // "<stem>-00000000000000ab.txt".
  const uint64_t digest = folders::ContentDigest(folders::kDigestBasis, dataDir.data(), dataDir.size());
  return stateDir + std::string(stem) + StrFormat("-%016" PRIx64 ".txt", digest);
}

std::string DataFolderStatePath(std::string_view stem) {
  return DataFolderStatePath(stem, g_szStateDir, g_szAppDataDir);
}

bool MakeStateFolder() {
  if (g_szStateDir.empty()) {
    // ENOENT is set by hand so that a caller reporting errno has a reason to show.
    errno = ENOENT;
    return false;
  }
  return folders::IsDirectory(g_szStateDir) || folders::CreateDirectories(g_szStateDir);
}

std::string CfgIniPath() { return folders::FindFileNoCase(g_szModuleDir, "cfg.ini"); }

bool CreateAppDataFolder() {
  const std::string base = folders::LocalAppDataDir();
  const std::string state = folders::StateDir();
  for (const std::string& ignored : folders::TakeIgnoredEnvironment())
    g_pfnLog("CreateAppDataFolder: %s", ignored.c_str());
  if (base.empty() || state.empty()) {
    g_pfnLog("CreateAppDataFolder: no home folder (HOME is not an absolute path and the user database names none)");
    g_szAppDataDir.clear();
    g_szStateDir.clear();
    return false;
  }
  std::string appdir = ToUtf8(U16Str(gVar.Opt.appdir));
  // An empty appdir puts the files straight into the base folders.
  g_szAppDataDir = appdir.empty() ? base + "/" : base + "/" + appdir + "/";
  g_szStateDir = appdir.empty() ? state + "/" : state + "/" + appdir + "/";
  // A failed creation is only logged: the function still returns true with both paths set.
  if (!folders::IsDirectory(g_szAppDataDir) && !folders::CreateDirectories(g_szAppDataDir))
    g_pfnLog("CreateAppDataFolder: cannot create %s", g_szAppDataDir.c_str());
  SetMouseSettingsFolder(g_szAppDataDir);  // where the file backend keeps the desktop mouse settings
  return true;
}
