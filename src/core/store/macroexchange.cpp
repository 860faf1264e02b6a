#include "core/store/macroexchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/log.h"
#include "core/base/strutil.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "platform/folders.h"

namespace {

// Deepest folder nesting a copy descends into.
constexpr int kMaxCopyDepth = 32;

std::string NoTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The path with symbolic links resolved, as far as it exists; the rest is
// appended as it is.
std::string Resolve(const std::string& path) {
  std::string head = NoTrailingSlash(path), tail;
  while (!head.empty()) {
    char buf[PATH_MAX];
    if (realpath(head.c_str(), buf)) return NoTrailingSlash(std::string(buf) + tail);
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos) return path;
    tail = head.substr(slash) + tail;
    head = head.substr(0, slash);
    if (head.empty()) return NoTrailingSlash("/" + tail.substr(1));
  }
  return path;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return names;
  }
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void CopyTree(const std::string& from, const std::string& to, int depth, FOLDER_COPY* result) {
  if (depth > kMaxCopyDepth) return;
  for (const std::string& name : Entries(from)) {
    const std::string src = from + "/" + name, dst = to + "/" + name;
    struct stat st{};
    if (lstat(src.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name[0] == '.' || name[0] == '$') continue;
      CopyTree(src, dst, depth + 1, result);
    } else if (S_ISREG(st.st_mode)) {
      if (MyCopyFile(src, dst, TRUE, FALSE)) {
        ++result->nCopied;
      } else {
        ++result->nFailed;
        g_pfnLog("Copy macro folder: %s not copied to %s, err=%d", src.c_str(), dst.c_str(), errno);
      }
    } else {
      g_pfnLog("Copy macro folder: skipped %s (not a regular file)", src.c_str());
    }
  }
}

}  // namespace

// ---- Import of one macro file ----

MacroImport ReadImportedMacro(const std::string& path, DWORD mouseMask, ST_MACRO* rec, int* err) {
  if (err) *err = 0;
  unsigned char image[MACRO_RECORD_SIZE];
  folders::ReadInfo info;
  errno = 0;
  const folders::ReadResult r =
      folders::ReadFileExact(path, image, sizeof image, folders::SizeRule::Exact, /*noFollow*/ true, &info);
  const int e = errno;
  switch (r) {
    case folders::ReadResult::Ok: break;
    case folders::ReadResult::CannotOpen:
      if (err) *err = e;
      return MacroImport::CannotOpen;
    case folders::ReadResult::NotRegular:
      if (err) *err = EINVAL;
      return MacroImport::CannotOpen;
    default:
      if (err) *err = e ? e : EINVAL;
      return MacroImport::CannotRead;
  }
  ST_MACRO m;
  if (!MacroFromImage(image, sizeof image, &m)) return MacroImport::NotMacro;
  if (HasUnsupportedMouseKey(&m, mouseMask)) return MacroImport::Unsupported;
  if (rec) std::memcpy(rec, &m, sizeof m);
  return MacroImport::Ok;
}

std::u16string MacroImportMessage(MacroImport result, int err) {
  switch (result) {
    case MacroImport::CannotOpen: return FromUtf8(StrFormat("Open macro file failed. error=0x%x", unsigned(err)));
    case MacroImport::CannotRead: return FromUtf8(StrFormat("Read macro file failed. error=0x%x", unsigned(err)));
    case MacroImport::NotMacro: return u"This is not a valid macro file.";
    case MacroImport::Unsupported: return u"This macro contains unsupported key.";
    default: return {};
  }
}

void PrepareImportedMacro(ST_MACRO* rec, std::u16string_view name) {
  if (!rec) return;
  rec->dwId = NewId();
  U16Copy(rec->szName, name);
  rec->BufferID = 0;
  rec->dwFlags |= MACRO_FLAGS_CHANGED;
  TerminateMacroRecord(rec);
}

// ---- Folders ----

std::string LastPathName(const std::string& path) {
  const std::string p = NoTrailingSlash(path);
  const size_t slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  return name == "/" ? std::string() : name;
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  const std::string p = Resolve(path), f = Resolve(folder);
  if (p == f) return true;
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (f == "/" || p[f.size()] == '/');
}

MacroFolderCopy CopyMacroFolderInto(const std::string& source, const std::string& destParent, FOLDER_COPY* result) {
  FOLDER_COPY local;
  FOLDER_COPY* out = result ? result : &local;
  *out = FOLDER_COPY{};
  const std::string name = LastPathName(source);
  if (name.empty()) return MacroFolderCopy::NoName;
  if (IsSameOrInside(destParent, source)) return MacroFolderCopy::IntoItself;
  CopyTree(NoTrailingSlash(source), NoTrailingSlash(destParent) + "/" + name, 0, out);
  return MacroFolderCopy::Ok;
}

std::u16string FolderCopyMessage(const FOLDER_COPY& result) {
  if (result.nFailed == 0) return {};
  return FromUtf8(StrFormat("%d of %d files were not copied: a file of that name is already there, or it could not "
                            "be read or written.",
                            result.nFailed, result.nFailed + result.nCopied));
}

int ExportMacroFileTo(const std::string& source, const std::string& dest) {
  errno = 0;
  if (MyCopyFile(source, dest, FALSE, FALSE)) return 0;
  return errno ? errno : EIO;
}

// ---- Moves ----

int RenameMacroFolder(const std::string& parent, const std::string& oldName, const std::string& newName) {
  const std::string base = NoTrailingSlash(parent) + "/";
  const std::string oldIcon = base + oldName + "/" + oldName + ".png";
  const std::string newIcon = base + oldName + "/" + newName + ".png";
  bool iconMoved = false;
  if (PathTaken(oldIcon)) {
    if (const int e = MoveNoReplace(oldIcon, newIcon)) return e;
    iconMoved = true;
  }
  const int e = MoveNoReplace(base + oldName, base + newName);
  if (e && iconMoved) MoveNoReplace(newIcon, oldIcon);
  return e;
}
