#include "core/store/keepfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/strutil.h"
#include "core/app/log.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

std::string DamagedFileName(const std::string& path, long long unixTime) {
  const time_t t = static_cast<time_t>(unixTime);
  tm lt{};
  localtime_r(&t, &lt);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  const std::string base = path + stamp;
  std::string name = base;
  struct stat st{};
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

std::string KeepFileAside(const std::string& path, const std::string& reason) {
  const std::string kept = DamagedFileName(path, static_cast<long long>(time(nullptr)));
  if (rename(path.c_str(), kept.c_str()) != 0) {
    const int err = errno;
    g_pfnLog("Cannot keep damaged file %s (%s): rename failed, err=%d", path.c_str(), reason.c_str(), err);
    errno = err;
    return {};
  }
  g_pfnLog("Kept damaged file %s as %s (%s)", path.c_str(), kept.c_str(), reason.c_str());
  return kept;
}

std::string KeepCopyAside(const std::string& path, const std::string& reason) {
  // A file far longer than any the program writes is not copied.
  constexpr size_t kMaxCopyBytes = size_t(64) << 20;
  const std::string kept = DamagedFileName(path, static_cast<long long>(time(nullptr)));
  // A link stays where it is: the copy is of the file it names.
  if (!folders::CopyFileAtomic(path, kept, kMaxCopyBytes, /*noReplace*/ true, /*followLink*/ true)) {
    const int err = errno;
    g_pfnLog("Cannot keep damaged file %s (%s): copy failed, err=%d", path.c_str(), reason.c_str(), err);
    errno = err;
    return {};
  }
  g_pfnLog("Kept damaged file %s as a copy %s (%s)", path.c_str(), kept.c_str(), reason.c_str());
  return kept;
}

std::string KeepDamagedFile(const std::string& path, const std::string& reason) {
  // A link the user made (into a synced folder) stays a link, and the file
  // it names stays where it is: what is kept is a copy of that file.
  struct stat st{};
  const bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string kept = link ? KeepCopyAside(path, reason) : KeepFileAside(path, reason);
  if (kept.empty()) return {};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string keptName = kept.substr(slash == std::string::npos ? 0 : slash + 1);
  SysMessageBox(nullptr,
                MessageText(u"tc_kept_aside",
                            "%1 could not be read (%2), so it was kept as it is under the name %3 in the folder %4. "
                            "The program goes on without it.",
                            {VisibleName(name), reason, VisibleName(keptName), VisibleName(folder)}),
                "Warning", MB_OK | MB_ICONWARNING);
  return kept;
}
