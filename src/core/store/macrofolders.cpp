// Macro files' names and folders: safe and held names, numbered names, the
// macro folders' paths, how far a walk reaches, the sorted folder listing the
// walks share, and making and deleting folders.
#include "core/store/macrofolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrowalk.h"
#include "platform/folders.h"

using namespace macrofile_internal;

namespace macrofile_internal {

// The sort lowers only ASCII A to Z, so other bytes of a UTF-8 name compare as they are; ties go
// by the names' own bytes, so "Abc" comes before "abc" because 'A' is below 'a'.
std::vector<std::string> ListNames(int dirfd, std::vector<unsigned char>* types) {
  std::vector<unsigned char> typeOf;
  // typeOf holds one type per entry, at the same index as its name, which the loop below relies on
  // when it reads typeOf[i].
  std::vector<std::string> names = folders::FolderEntries(dirfd, &typeOf);
  // Each name is lowered once, not at every comparison: an editor's opening
  // walks folders of hundreds of files.
  struct Keyed {
    std::string low, name;
    unsigned char type;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string low = names[i];
    for (char& c : low)
      if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    // Moving the name out leaves names[i] empty; the loop after the sort fills every slot again in
    // sorted order.
    keyed.push_back({std::move(low), std::move(names[i]), typeOf[i]});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int byCase = a.low.compare(b.low);
    return byCase != 0 ? byCase < 0 : a.name < b.name;
  });
  // types is cleared first, so afterwards it holds exactly one type per returned name, in the same
  // order.
  if (types) types->clear();
  for (size_t i = 0; i < keyed.size(); ++i) {
    names[i] = std::move(keyed[i].name);
    if (types) types->push_back(keyed[i].type);
  }
  return names;
}

int OpenFolder(const std::string& path) {
  // O_NOFOLLOW fails when the last component is a symbolic link, and O_DIRECTORY fails when it is
  // not a folder; the result is -1 on either.
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace macrofile_internal

// ---------------------------------------------------------------------------
// Names and folders

bool IsSafeFileName(std::u16string_view name) {
  // This adds to the held-name rule by also refusing control characters, DEL and '\'.
  if (!IsHeldFileName(name)) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'\\') return false;
  return true;
}

bool IsHeldFileName(std::u16string_view name) {
  // The limit counts UTF-16 units, so a surrogate pair uses two of them.
  if (name.empty() || name.size() > MACRO_NAME_CHARS - 1) return false;
  if (name == u"." || name == u"..") return false;
  return name.find_first_of(u"/", 0) == std::u16string_view::npos &&
         name.find(char16_t(0)) == std::u16string_view::npos;
}

std::u16string NumberedName(const std::u16string& name, int n) {
  // Any n up to 1, including 0 and negatives, gives the name unchanged.
  if (n <= 1) return name;
  const std::u16string suffix = FromUtf8("_" + std::to_string(n));
  // For example, n = 12 gives the suffix "_12" of 3 units, so at most 36 units of the name are
  // kept and the whole is at most 39.
  size_t keep = std::min(name.size(), size_t(MACRO_NAME_CHARS - 1) - suffix.size());
  // When the cut would end on a high surrogate, that unit is dropped as well, so the result is one
  // unit shorter.
  if (keep > 0 && keep < name.size() && name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF) --keep;
  return name.substr(0, keep) + suffix;
}

std::string GetMacroFolder() { return g_szAppDataDir + "Mac"; }
std::string GetBulletDir() { return g_szAppDataDir + "BMac"; }
std::string GetOrgMacroFolder() { return g_szAppDataDir + "OrgMac"; }

std::string MacroFilePath(const std::string& folder, std::u16string_view name, const char* ext) {
  // An empty folder or an unsafe name gives an empty path, which callers must check before they
  // use it.
  if (folder.empty() || !IsSafeFileName(name)) return {};
  return WithSlash(folder) + ToUtf8(name) + (ext ? ext : "");
}

MacroWalkReach MacroFolderWalkReach(const std::string& base, const std::string& sub) {
  if (sub.empty()) return U16Length(base) > kMaxWalkPath ? MacroWalkReach::TooLong : MacroWalkReach::Read;
  const std::string folder = WithSlash(base) + sub;
  // EnumMacroFolder enters a sub-folder as "<folder>/<name>/".
  if (U16Length(WithSlash(folder)) > kMaxWalkPath) return MacroWalkReach::TooLong;
  struct stat st{};
  // When lstat fails because nothing exists yet, the result is Read.
  if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return MacroWalkReach::Link;
  return MacroWalkReach::Read;
}

int MakeSureFolderExist(const std::string& path) {
  size_t slash = path.rfind('/');
  // With no slash, or only a leading one, there is no folder to make, and the call counts as
  // success.
  if (slash == std::string::npos || slash == 0) return 1;
  const std::string dir = path.substr(0, slash);
  // No folder is made in what shows while a macro folder's disk is away.
  if (MacroPlaceRefused(dir)) return 0;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (part.empty()) continue;
    struct stat st{};
    // A part that is already a folder is skipped, and EEXIST from mkdir is accepted when another
    // caller made the folder first.
    if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      Log(StrFormat("MakeSureFolderExist: create dir %s, err=0x%x", part.c_str(), unsigned(errno)));
      return 0;
    }
  }
  return 1;
}

namespace {

// `folder` must end in '/', because the entry paths are built as folder + name.
int DeleteFolderAt(const std::string& folder) {
  int dfd = OpenFolder(folder);
  if (dfd < 0) return 0;
  const std::vector<std::string> names = ListNames(dfd);
  for (const std::string& name : names) {
    struct stat st{};
    // With AT_SYMLINK_NOFOLLOW a link is seen as a link and not as a folder, so unlinkat removes
    // the link itself.
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A sub-folder named like this is left in place, so the final rmdir of its parent fails and
      // the call returns 0.
      if (name[0] == '.' || name[0] == '$') continue;
      if (!DeleteFolderTree(folder + name)) {
        close(dfd);
        return 0;
      }
    } else if (unlinkat(dfd, name.c_str(), 0) != 0) {
      int err = errno;
      Log(StrFormat("DeleteFile %s, err=%d", (folder + name).c_str(), err));
      close(dfd);
      return 0;
    }
  }
  close(dfd);
  return 1;
}

}  // namespace

int DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return 0;
  // A folder whose disk is away is not emptied: its files are not gone.
  if (MacroPlaceRefused(folder)) return 0;
  // A path past the walk limit is not touched, and the call returns 1.
  if (U16Length(folder) > kMaxWalkPath) return 1;
  const std::string dir = WithSlash(folder);
  struct stat st{};
  // The trailing '/' is stripped for lstat and rmdir, while "/" stays as it is.
  const std::string bare = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
  if (lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;  // never through a link
  if (!DeleteFolderAt(dir)) return 0;
  // rmdir succeeds only on an empty folder, so any entry left behind makes the result 0.
  return rmdir(bare.c_str()) == 0 ? 1 : 0;
}
