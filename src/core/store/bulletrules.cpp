/*
 * Holds the recoil-macro editor's rules that need no window. Entered names are cut and checked
 * into a NameCheck verdict, and the new-recoil-macro dialog's typed text is filtered, capped and
 * turned into NEW_BULLET_VALUES. BuildNewBullet turns those values into a record. On the file side
 * there are existence tests, non-replacing moves, and a recursive folder copy. CopyBulletFolder
 * validates the source and target, creates the target folder, then lets CopyTree walk the source
 * depth first. Each copied or failed file is tallied in one FOLDER_COPY_RESULT.
 */
#include "core/store/bulletrules.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "base/blankname.h"
#include "base/strutil.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/store/bulletsteps.h"
#include "core/store/macrofile.h"
#include "core/store/macrowalk.h"
#include "core/store/valuebox.h"
#include "core/text/texttable.h"
#include "platform/folders.h"

namespace {

// Characters a name of the editor's name rule may not hold.
constexpr std::u16string_view kNameForbidden = u"/\\?+=-*&%!#";

// Characters the new-recoil-macro dialog cuts a name at while it is typed.
constexpr char16_t kTypedForbidden[] = {0x26, 0x25, 0x24, 0x23, 0x40, 0x2A, 0x21, 0x28, 0x29, 0x2B,
                                        0x3D, 0x3C, 0x3E, 0x5B, 0x5D, 0x7B, 0x7D, 0x7C, 0x2E, 0x2C,
                                        0x3F, 0x3B, 0x3A, 0x22, 0x27, 0x2F, 0x5C, 0xFF01, 0xFFE5};
static_assert(sizeof kTypedForbidden / sizeof kTypedForbidden[0] == 29);

// Decimal text of n, used to write a capped number back into an edit.
std::u16string Num(int n) { return FromUtf8(std::to_string(n)); }

void Log(const std::string& line) {
  // Lines are dropped when no log function is installed; the line is passed as an argument to
  // "%s", so a '%' in a path is printed literally.
  if (g_pfnLog) g_pfnLog("%s", line.c_str());
}

// Returns the part after the last slash, ignoring trailing slashes; a path with no slash at all,
// such as "foo", gives an empty name.
std::string LastName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(slash + 1);
}

// The path without '.' parts, repeated or trailing slashes, resolved against
// the working folder (links are not resolved: a copy never follows one).
std::string Normal(const std::string& path) {
  std::string abs = path;
  // A relative path is made absolute with the working folder; if getcwd fails, the path stays
  // relative and is still normalised below.
  if (abs.empty() || abs[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) abs = std::string(cwd) + "/" + abs;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  // The loop runs once past the last slash so the final part is also handled.
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    const std::string part = abs.substr(i, j - i);
    // ".." drops the previous part and at the root drops nothing; for example, "/a/./b//../c/"
    // gives parts a, b, then c after the pop, and the result "/a/c".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool IsInside(const std::string& path, const std::string& folder) {
  const std::string p = Normal(path), f = Normal(folder);
  // Adding the slash test keeps a sibling such as "/ab" from counting as inside "/a"; the root
  // contains every path.
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (f == "/" || p[f.size()] == '/'));
}

void CopyTree(const std::string& source, const std::string& dest, bool lock, FOLDER_COPY_RESULT& r) {
  // O_NOFOLLOW makes a source folder that is itself a link fail to open, and the failure is
  // recorded against the target path.
  const int dfd = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) {
    ++r.nFailed;
    r.failures.emplace_back(dest, errno ? errno : EIO);
    return;
  }
  DIR* d = fdopendir(dfd);
  if (!d) {
    const int err = errno ? errno : EIO;
    close(dfd);
    ++r.nFailed;
    r.failures.emplace_back(dest, err);
    return;
  }
  std::vector<std::pair<std::string, bool>> entries;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    // Entries are examined without following links; anything other than a folder or a regular
    // file, such as links, devices or entries whose stat fails, is skipped and counted neither as
    // copied nor as failed.
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) entries.emplace_back(name, true);
    else if (S_ISREG(st.st_mode)) entries.emplace_back(name, false);
  }
  closedir(d);
  // Sorting gives a fixed copy order regardless of the order readdir returns names in.
  std::sort(entries.begin(), entries.end());
  // The result of mkdir is not checked, so a folder already there is used as it is; a folder that
  // could not be made shows up as failures of the files below it.
  mkdir(dest.c_str(), 0755);
  for (const auto& [name, folder] : entries) {
    const std::string from = source + "/" + name, to = dest + "/" + name;
    if (folder) {
      CopyTree(from, to, lock, r);
      continue;
    }
    // Re-encoding is asked for only when locking, the name is a recoil-macro file name, and the
    // file actually reads as a record; other files, including unreadable .mcb files, are copied
    // byte for byte.
    const bool reEncode = lock && IsMacroFileName(name, MACRO_KIND_BULLET) && [&] {
      ST_MACRO rec;
      return ReadMacroFile(from, &rec);
    }();
    // Each file's outcome is counted: success increments nCopied, failure records the target and
    // its errno.
    if (MyCopyFile(from, to, TRUE, reEncode ? TRUE : FALSE)) {
      ++r.nCopied;
    } else {
      const int err = errno ? errno : EIO;
      Log(StrFormat("CopyBulletFolder: %s not copied to %s, err=%d", from.c_str(), to.c_str(), err));
      ++r.nFailed;
      r.failures.emplace_back(to, err);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

std::u16string CutTitle(std::u16string_view title) {
  std::u16string t(title);
  // Cuts to MACRO_NAME_CHARS - 1 code units; when the last kept unit would be a high surrogate,
  // one fewer is kept so a pair is never split.
  if (t.size() > MACRO_NAME_CHARS - 1) {
    size_t n = MACRO_NAME_CHARS - 1;
    if (t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
    t.resize(n);
  }
  return t;
}

NameCheck CheckEntryName(std::u16string& name, bool folder) {
  // Cutting happens before the forbidden-character test, so characters beyond the kept length are
  // never examined.
  name = CutTitle(name);
  if (name.find_first_of(kNameForbidden) != std::u16string::npos) return name.empty() ? NameCheck::Empty
                                                                                      : NameCheck::Invalid;
  const size_t dot = name.rfind(u'.');
  // Everything from the last '.' on is dropped; for example, "a.b.c" becomes "a.b", and ".x"
  // becomes empty and is refused below as Empty.
  if (dot != std::u16string::npos) name.resize(dot);
  // A name of blanks alone would give a blank item and a file of blanks.
  if (IsBlankName(name)) return NameCheck::Empty;
  if (!IsSafeFileName(name)) return NameCheck::Invalid;
  // name[0] is safe here because an empty name has already returned Empty.
  if (folder && name[0] == u'$') return NameCheck::Invalid;
  return NameCheck::Ok;
}

bool IsImportableFolderName(std::u16string_view name) {
  // Unlike entered names, an imported folder name is not cut or rewritten; it is either accepted
  // as it stands or refused.
  return IsSafeFileName(name) && name[0] != u'.' && name[0] != u'$';
}

// ---------------------------------------------------------------------------
// New recoil-macro dialog

bool FilterNewBulletName(std::u16string& text) {
  // Only the first NEW_BULLET_NAME_READ characters are searched; a forbidden character further
  // along is kept.
  const size_t scan = std::min<size_t>(text.size(), NEW_BULLET_NAME_READ);
  for (size_t i = 0; i < scan; ++i) {
    if (std::find(std::begin(kTypedForbidden), std::end(kTypedForbidden), text[i]) != std::end(kTypedForbidden)) {
      // The text is cut right before the first forbidden character found, so everything after it,
      // allowed or not, is lost.
      text.resize(i);
      return true;
    }
  }
  return false;
}

int NewBulletMaxDelay() { return DelayMaximum(g_nMacroMaxDelay); }

bool CapTypedNumber(std::u16string& text, int max) {
  // Only the leading number counts; for example, with max 56, "99x" becomes "56", while "40x" is
  // left untouched and false is returned.
  if (LeadingNumber(text) <= max) return false;
  text = Num(max);
  return true;
}

bool ReadNewBulletValues(std::u16string_view name, std::u16string_view count, std::u16string_view hold,
                         std::u16string_view delay, std::u16string_view pull, int singleFire,
                         NEW_BULLET_VALUES* out) {
  if (name.empty() || !out) return false;
  out->name = std::u16string(name);
  // A negative or missing count becomes 0, and counts above 56 become 56.
  out->nCount = std::clamp(LeadingNumber(count), 0, NEW_BULLET_MAX_COUNT);
  out->nHold = LeadingNumber(hold);
  if (out->nHold <= 0) out->nHold = 10;
  out->nHold = std::min(out->nHold, NEW_BULLET_MAX_HOLD);
  out->nDelay = LeadingNumber(delay);
  if (out->nDelay <= 0) out->nDelay = 10;
  out->nDelay = std::min(out->nDelay, NewBulletMaxDelay());
  out->nPull = LeadingNumber(pull);
  // A pull of exactly 0 is kept, while hold and delay of 0 become 10.
  if (out->nPull < 0) out->nPull = 10;
  out->nPull = std::min(out->nPull, NEW_BULLET_MAX_PULL);
  out->bSingleFire = singleFire ? 1 : 0;
  return true;
}

int BuildNewBullet(const NEW_BULLET_VALUES& v, std::u16string_view name, ST_MACRO* rec) {
  const std::u16string n(CutTitle(name));
  // The pull is shifted into the high byte of the move word; the caller's pull is at most 127, so
  // it fits in that byte.
  return NewBulletRecord(n.c_str(), rec, v.nCount, WORD(v.nHold), DWORD(v.nDelay), BULLET_FIRE_KEY,
                         WORD(v.nPull << 8), v.bSingleFire);
}

// ---------------------------------------------------------------------------
// Files

bool PathTaken(const std::string& path) {
  struct stat st{};
  // lstat is used so a dangling link still counts as taken.
  return lstat(path.c_str(), &st) == 0;
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  // Refused places give ENOMEDIUM before any rename is tried.
  if (MacroPlaceRefused(from) || MacroPlaceRefused(to)) return ENOMEDIUM;
  if (folders::RenameNoReplace(from, to)) return 0;
  // EIO stands in when the rename failed without setting errno.
  return errno ? errno : EIO;
}

void RemoveEmptyFolders(const std::string& path) {
  struct stat st{};
  // A link to a folder is not followed and is left alone.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* d = opendir(path.c_str())) {
    std::vector<std::string> folders;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat sub{};
      if (name != "." && name != ".." && lstat((path + "/" + name).c_str(), &sub) == 0 && S_ISDIR(sub.st_mode))
        folders.push_back(name);
    }
    closedir(d);
    // Subfolders are emptied first so their parent can become empty. rmdir then removes `path`
    // only when it holds nothing, and fails harmlessly otherwise.
    for (const std::string& f : folders) RemoveEmptyFolders(path + "/" + f);
  }
  rmdir(path.c_str());
}

FOLDER_COPY_RESULT CopyBulletFolder(const std::string& source, const std::string& destParent, bool lock) {
  FOLDER_COPY_RESULT r;
  const std::string name = LastName(source);
  if (name.empty()) {
    r.result = FolderCopy::NoName;
    return r;
  }
  // A slash is added only when destParent does not already end in one; an empty parent gives
  // "/<name>".
  r.dest = destParent + (destParent.empty() || destParent.back() != '/' ? "/" : "") + name;
  // Copying a folder into itself or below it would make the walk copy its own output, so that case
  // is refused before anything is touched.
  if (IsInside(r.dest, source)) {
    r.result = FolderCopy::IntoItself;
    return r;
  }
  struct stat st{};
  if (lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    r.result = FolderCopy::Failed;
    return r;
  }
  // errno is cleared so that r.err reports only the folder creation below.
  errno = 0;
  const bool destThere = PathTaken(r.dest);
  // The target folder is created only when nothing is at that path; an existing one is merged
  // into.
  if (!destThere && !MakeSureFolderExist(r.dest + "/x")) {
    r.err = errno ? errno : EIO;
    r.result = FolderCopy::Failed;
    return r;
  }
  CopyTree(source, r.dest, lock, r);
  // A copy that wrote nothing (a full disk) leaves no empty folders behind.
  if (!destThere && r.nCopied == 0 && r.nFailed > 0) RemoveEmptyFolders(r.dest);
  // Any single failed file makes the whole copy Failed, even when others were copied.
  r.result = r.nFailed ? FolderCopy::Failed : FolderCopy::Ok;
  return r;
}

// The language file's text for the new-macro name, with "Bullet" as the fallback.
std::u16string NewBulletName() { return FromUtf8(MessageText(u"tc_bullet_new_name", "Bullet")); }
