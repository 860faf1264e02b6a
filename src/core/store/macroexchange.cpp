#include "core/store/macroexchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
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

// The entries of an open folder, sorted; the folder stays open.
std::vector<std::string> Entries(int dirfd) {
  std::vector<std::string> names = folders::FolderEntries(dirfd);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Entries(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<std::string> names = Entries(fd);
  close(fd);
  return names;
}

void CopyTree(const std::string& from, const std::string& to, int depth, FOLDER_COPY* result) {
  if (depth > kMaxCopyDepth) {
    ++result->nFailed;
    result->failures.emplace_back(to, ELOOP);
    g_pfnLog("Copy macro folder: %s not copied, deeper than %d folders", from.c_str(), kMaxCopyDepth);
    return;
  }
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
        const int err = errno ? errno : EIO;
        ++result->nFailed;
        result->failures.emplace_back(dst, err);
        g_pfnLog("Copy macro folder: %s not copied to %s, err=%d", src.c_str(), dst.c_str(), err);
      }
    } else {
      g_pfnLog("Copy macro folder: skipped %s (not a regular file)", src.c_str());
    }
  }
}

size_t U16Length(const std::string& utf8) { return FromUtf8(utf8).size(); }

// Folder paths longer than this are not walked by the folder loads, and item
// paths longer than kMaxItemPath cannot be written back.
constexpr size_t kMaxWalkPath = 256;
constexpr size_t kMaxItemPath = 259;

// Characters no imported name may hold, whatever its length.
bool HasUnsafeCharacter(const std::u16string& name) {
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return true;
  return false;
}

// A file title: the name cut at its last '.'.
std::u16string FileTitle(const std::string& name) {
  const size_t dot = name.rfind('.');
  return FromUtf8(dot == std::string::npos ? name : name.substr(0, dot));
}

// What the check of a folder found to copy: folders to make and files to
// copy, by path below the chosen folder; macro files as the checked bytes,
// folder pictures with the size they were checked at. A sub-folder is made
// only when a macro file is copied into it or below it, so the folders made
// are bounded by the macro files (and the tree's depth); the pictures are
// those of the folders made.
struct ImportPlan {
  std::vector<std::string> folders;                         // parents before their sub-folders
  std::vector<std::pair<std::string, std::string>> macros;  // path, image
  std::vector<std::pair<std::string, uint64_t>> pictures;   // path, size
};

// Names for a message, ", " between them: the first ten, then how many more.
std::string NameList(const std::vector<std::string>& names) {
  constexpr size_t kNamed = 10;
  std::string list;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > kNamed)
    list += " " + MessageText(u"tc_names_more", "and %1 more", {std::to_string(names.size() - kNamed)});
  return list;
}

// Counts an entry left out in `count` and keeps its path below the chosen
// folder, for the message to name it.
void Leave(FOLDER_IMPORT& r, int FOLDER_IMPORT::*count, const std::string& rel) {
  ++(r.*count);
  r.left.emplace_back(count, rel);
}

// Checks the entries of an open folder (`rel` its path below the chosen one,
// "" or ending in '/', `level` its depth below it, `folderName` its own name,
// which its picture takes) into the plan and counts.
void CheckImportFolder(int dirfd, const std::string& rel, const std::string& folderName, int level,
                       const std::string& dest, const MACRO_IMPORT_RULES& rules, ImportPlan& plan,
                       FOLDER_IMPORT& r) {
  for (const std::string& name : Entries(dirfd)) {
    struct stat st{};
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      Leave(r, &FOLDER_IMPORT::nUnreadable, rel + name);
      continue;
    }
    const std::u16string text = FromUtf8(name);
    const std::string target = dest + "/" + rel + name;
    if (S_ISLNK(st.st_mode)) {
      Leave(r, &FOLDER_IMPORT::nLinks, rel + name);
      g_pfnLog("Import folder: skipped the link %s", (rel + name).c_str());
    } else if (S_ISDIR(st.st_mode)) {
      if (!IsWellFormedUtf8(name) || !IsImportableFolderName(text)) {
        Leave(r, &FOLDER_IMPORT::nNames, rel + name);
        g_pfnLog("Import folder: skipped the folder %s, its name cannot be an item's", (rel + name).c_str());
      } else if (level + 1 > rules.nFolderLevels || U16Length(target + "/") > kMaxWalkPath) {
        Leave(r, &FOLDER_IMPORT::nDeep, rel + name);
        g_pfnLog("Import folder: %s lies deeper than the tree holds", (rel + name).c_str());
      } else {
        const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
          Leave(r, &FOLDER_IMPORT::nUnreadable, rel + name);
          continue;
        }
        const size_t folders = plan.folders.size(), macros = plan.macros.size(), pictures = plan.pictures.size();
        plan.folders.push_back(rel + name);
        CheckImportFolder(sub, rel + name + "/", name, level + 1, dest, rules, plan, r);
        close(sub);
        if (plan.macros.size() == macros) {
          // No macro file to copy below it: the folder is not made, and its
          // pictures have no folder to show them.
          for (size_t i = pictures; i < plan.pictures.size(); ++i)
            Leave(r, &FOLDER_IMPORT::nUnused, plan.pictures[i].first);
          plan.folders.resize(folders);
          plan.pictures.resize(pictures);
        }
      }
    } else if (!S_ISREG(st.st_mode)) {
      Leave(r, &FOLDER_IMPORT::nSpecial, rel + name);
    } else if (name[0] == '.' || !IsWellFormedUtf8(name) || HasUnsafeCharacter(text)) {
      // A name of the program's temporary files, or one no path or item holds.
      Leave(r, &FOLDER_IMPORT::nNames, rel + name);
      g_pfnLog("Import folder: skipped the file %s, its name cannot be an item's", (rel + name).c_str());
    } else if (U16Length(target) > kMaxItemPath) {
      Leave(r, &FOLDER_IMPORT::nDeep, rel + name);
    } else if (!IsMacroFileName(name, rules.nKind)) {
      // The tree shows a folder's picture and nothing else of the other
      // files; the sizes of the pictures are judged once it is known which
      // folders are made.
      if (name != folderName + ".png")
        Leave(r, &FOLDER_IMPORT::nUnused, rel + name);
      else
        plan.pictures.emplace_back(rel + name, uint64_t(st.st_size));
    } else if (!IsSafeFileName(CutTitle(FileTitle(name)))) {
      Leave(r, &FOLDER_IMPORT::nNames, rel + name);
    } else if (++r.nMacros + rules.nStoreCount > rules.nStoreLimit) {
      // Too many already: only counted, nothing more is read.
    } else if (st.st_size != MACRO_RECORD_SIZE) {
      Leave(r, &FOLDER_IMPORT::nUnreadable, rel + name);  // refused by its size before a byte is read
    } else {
      std::string image(MACRO_RECORD_SIZE, '\0');
      ST_MACRO rec;
      int lost = 0;
      if (folders::ReadFileExactAt(dirfd, name, image.data(), image.size()) != folders::ReadResult::Ok ||
          !MacroFromImage(image.data(), image.size(), &rec, rules.nKind, &lost)) {
        Leave(r, &FOLDER_IMPORT::nUnreadable, rel + name);
        g_pfnLog("Import folder: %s is not a macro file that reads", (rel + name).c_str());
      } else if (HasUnsupportedMouseKey(&rec, rules.dwMouseMask)) {
        Leave(r, &FOLDER_IMPORT::nUnsupported, rel + name);
      } else {
        // Copied as it is; its load cuts it as this read did.
        if (lost > 0) r.cut.push_back(FromUtf8(rel) + CutTitle(FileTitle(name)));
        plan.macros.emplace_back(rel + name, std::move(image));
      }
    }
  }
}

// Keeps the pictures of the folders made, in the order the check met them,
// each at most MACRO_COPY_MAX_BYTES and together at most
// MACRO_IMPORT_PICTURES_MAX_BYTES; the others are counted.
void KeepPicturesWithinBound(ImportPlan& plan, FOLDER_IMPORT& r) {
  std::vector<std::pair<std::string, uint64_t>> kept;
  uint64_t bytes = 0;
  for (auto& [rel, size] : plan.pictures) {
    if (size > MACRO_COPY_MAX_BYTES) {
      Leave(r, &FOLDER_IMPORT::nTooLarge, rel);
    } else if (bytes + size > MACRO_IMPORT_PICTURES_MAX_BYTES) {
      Leave(r, &FOLDER_IMPORT::nPicturesOver, rel);
      g_pfnLog("Import folder: %s left out, the pictures would pass %zu bytes", rel.c_str(),
               MACRO_IMPORT_PICTURES_MAX_BYTES);
    } else {
      bytes += size;
      kept.emplace_back(std::move(rel), size);
    }
  }
  plan.pictures = std::move(kept);
}

}  // namespace

// ---- Import of one macro file ----

std::u16string ImportedItemName(const std::string& path, bool folder) {
  const std::string last = LastPathName(path);
  const std::u16string name = folder ? FromUtf8(last) : CutTitle(FileTitle(last));
  if (!IsSafeFileName(name) || name[0] == u'.') return {};
  if (folder && (!IsWellFormedUtf8(last) || !IsImportableFolderName(name))) return {};
  return name;
}

MacroImport ReadImportedMacro(const std::string& path, DWORD mouseMask, ST_MACRO* rec, int* err,
                              std::string* reason, int kind, int* leftOut) {
  if (err) *err = 0;
  if (leftOut) *leftOut = 0;
  if (reason) reason->clear();
  unsigned char image[MACRO_RECORD_SIZE];
  folders::ReadInfo info;
  errno = 0;  // a wrong size sets none: no code of an earlier call may show
  const folders::ReadResult r =
      folders::ReadFileExact(path, image, sizeof image, folders::SizeRule::Exact, /*noFollow*/ true, &info);
  const int e = errno;
  if (reason) *reason = ReadFailureReason(r, e, info, sizeof image);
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
  int lost = 0;
  if (!MacroFromImage(image, sizeof image, &m, kind, &lost)) {
    if (reason) *reason = NotMacroFileReason();
    return MacroImport::NotMacro;
  }
  if (HasUnsupportedMouseKey(&m, mouseMask)) {
    if (reason) *reason = UnsupportedMouseReason();
    return MacroImport::Unsupported;
  }
  if (rec) std::memcpy(rec, &m, sizeof m);
  if (leftOut) *leftOut = lost;
  return MacroImport::Ok;
}

std::u16string NamesCutOnImportMessage(const std::vector<CUT_NAME>& names) {
  if (names.empty()) return {};
  std::vector<std::string> items;
  for (const CUT_NAME& n : names)
    items.push_back(MessageText(u"tc_import_name_cut_item", "%1 (now %2)",
                                {ToUtf8(ShownName(n.from)), ToUtf8(ShownName(n.to))}));
  return FromUtf8(MessageText(u"tc_import_name_cut", "These names were longer than %1 characters and were cut: %2",
                              {std::to_string(MACRO_NAME_CHARS - 1), NameList(items)}));
}

std::u16string MacrosCutOnImportMessage(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> once;  // a name several macros carry is told once
  std::u16string list;
  for (const std::u16string& n : names) {
    if (std::find(once.begin(), once.end(), n) != once.end()) continue;
    list += (once.empty() ? u"" : u", ") + ShownName(n);
    once.push_back(n);
  }
  return FromUtf8(MessageText(u"tc_import_macro_cut",
                              "These macros hold more events than a macro keeps (%1): each keeps its beginning and "
                              "now ends by releasing every key and button it still held there; the rest was not "
                              "imported: %2",
                              {std::to_string(MACRO_MAX_EVENTS), ToUtf8(list)}));
}

std::u16string MacrosLongerThanEditorMessage(int most, const std::vector<std::u16string>& names) {
  std::vector<std::string> shown;
  for (const std::u16string& n : names) shown.push_back(VisibleName(ToUtf8(n)));
  return FromUtf8(MessageText(u"tc_import_macro_long",
                              "These macros hold more events than the macro editor keeps for this device (%1): they "
                              "were imported whole, and the editor keeps the first %1 events of one once it is "
                              "edited: %2",
                              {std::to_string(most), NameList(shown)}));
}

std::u16string MacroImportMessage(MacroImport result, const std::string& path, const std::string& reason) {
  switch (result) {
    case MacroImport::CannotOpen:
      return FileFailureMessage(u"tc_macro_open_failed", "Open macro file failed: %1 cannot be opened (%2).", path,
                                reason);
    case MacroImport::CannotRead:
      return FileFailureMessage(u"tc_macro_read_failed", "Read macro file failed: %1 cannot be read (%2).", path,
                                reason);
    case MacroImport::NotMacro:
      return FileFailureMessage(u"tc_macro_invalid", "This is not a valid macro file: %1 (%2).", path, reason);
    case MacroImport::Unsupported:
      return FileFailureMessage(u"tc_macro_unsupported", "This macro contains unsupported key: %1 (%2).", path,
                                reason);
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

// ---- Import of a folder ----

std::string ResolveImportFolder(const std::string& chosen) {
  char buf[PATH_MAX];
  if (realpath(NoTrailingSlash(chosen).c_str(), buf)) return buf;
  return NoTrailingSlash(chosen);
}

FolderImport ImportMacroFolderInto(const std::string& source, const std::string& destParent,
                                   const MACRO_IMPORT_RULES& rules, FOLDER_IMPORT* result) {
  FOLDER_IMPORT local;
  FOLDER_IMPORT& r = result ? *result : local;
  r = FOLDER_IMPORT{};
  const std::string from = NoTrailingSlash(source);
  const std::string name = LastPathName(from);
  if (name.empty()) {
    r.failed = source;
    return FolderImport::NoName;
  }
  r.dest = NoTrailingSlash(destParent) + "/" + name;
  if (IsSameOrInside(destParent, from)) return FolderImport::IntoItself;
  if (rules.nFolderLevels < 0) return FolderImport::TooDeep;
  // The chosen folder itself may be a link: the user chose what it names.
  const int dfd = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) {
    r.err = errno;
    r.failed = from;
    return FolderImport::CannotOpen;
  }
  ImportPlan plan;
  CheckImportFolder(dfd, "", name, 0, r.dest, rules, plan, r);
  close(dfd);
  if (r.nMacros + rules.nStoreCount > rules.nStoreLimit) return FolderImport::TooMany;
  KeepPicturesWithinBound(plan, r);

  if (plan.macros.empty()) return FolderImport::Nothing;
  struct stat before{};
  const bool destThere = lstat(r.dest.c_str(), &before) == 0;
  errno = 0;
  if (!MakeSureFolderExist(r.dest + "/")) {
    r.err = errno ? errno : EIO;
    r.failed = r.dest;
    return FolderImport::CannotOpen;
  }
  for (const std::string& f : plan.folders) mkdir((r.dest + "/" + f).c_str(), 0755);
  for (const auto& [rel, image] : plan.macros) {
    if (folders::WriteFileAtomic(r.dest + "/" + rel, image.data(), image.size(), /*noReplace*/ true)) {
      ++r.nCopied;
    } else {
      g_pfnLog("Import folder: %s not written, err=%d", (r.dest + "/" + rel).c_str(), errno);
      r.notWrittenErr.push_back(errno ? errno : EIO);
      Leave(r, &FOLDER_IMPORT::nNotWritten, rel);
    }
  }
  if (r.nCopied == 0) {
    // Not one macro file: the folders this import made, empty, go again
    // (only empty folders can go, and only those of a folder it made).
    if (!destThere) {
      for (auto f = plan.folders.rbegin(); f != plan.folders.rend(); ++f) rmdir((r.dest + "/" + *f).c_str());
      rmdir(r.dest.c_str());
    }
    return FolderImport::Nothing;
  }
  // A picture is copied up to the size it was checked at, so that the
  // pictures together stay within their bound even when one grew since.
  for (const auto& [rel, size] : plan.pictures) {
    if (folders::CopyFileAtomic(from + "/" + rel, r.dest + "/" + rel, size_t(size), /*noReplace*/ true)) {
      ++r.nCopied;
    } else {
      const int err = errno;
      if (err != EFBIG) r.notWrittenErr.push_back(err ? err : EIO);
      Leave(r, err == EFBIG ? &FOLDER_IMPORT::nTooLarge : &FOLDER_IMPORT::nNotWritten, rel);
      g_pfnLog("Import folder: %s not copied, err=%d", (from + "/" + rel).c_str(), err);
    }
  }
  return FolderImport::Ok;
}

std::u16string FolderImportMessage(FolderImport status, const FOLDER_IMPORT& r, const MACRO_IMPORT_RULES& rules) {
  const bool bullets = rules.nKind == MACRO_KIND_BULLET;
  switch (status) {
    case FolderImport::Ok: break;
    case FolderImport::Nothing: break;
    case FolderImport::IntoItself: return FolderIntoItselfMessage();
    case FolderImport::TooMany: return bullets ? BulletStoreFullText() : MacroStoreFullText();
    case FolderImport::TooDeep:
      return FromUtf8(MessageText(u"tc_folder_too_deep",
                                  "The folder cannot be imported here: it would lie deeper than the tree holds."));
    case FolderImport::NoName:
      return FileFailureMessage(u"tc_folder_import_failed", "Import folder failed: %1 (%2).", r.failed,
                                MessageText(u"tc_macro_nl_name", "its name cannot be a macro or folder name"));
    default:
      return FileFailureMessage(u"tc_folder_import_failed", "Import folder failed: %1 (%2).", r.failed,
                                FileErrorReason(r.err));
  }
  const std::u16string cut = r.cut.empty() ? std::u16string() : MacrosCutOnImportMessage(r.cut);
  std::string text;
  if (status == FolderImport::Nothing && r.nNotWritten > 0) {
    // Macro files were there: they could not be written.
    text = MessageText(u"tc_folder_none_written", "Nothing was imported: no macro file of %1 could be written into %2.",
                       {VisibleName(LastPathName(r.dest)), VisibleName(r.dest)});
    text += "\n" + MessageText(u"tc_folder_none_left", "Left out:");
  } else if (status == FolderImport::Nothing) {
    text = MessageText(u"tc_folder_none", "Nothing was imported: %1 holds no macro file that can be imported.",
                       {VisibleName(LastPathName(r.dest))});
    if (r.Left() == 0) return FromUtf8(text);
    text += "\n" + MessageText(u"tc_folder_none_left", "Left out:");
  } else {
    if (r.Left() == 0) return cut;
    text = MessageText(u"tc_folder_left", "Not everything in the folder was imported:");
  }
  // The entries left out of one count, named below the chosen folder (none
  // where only the count is known).
  const std::string chosen = LastPathName(r.dest);
  auto named = [&](int FOLDER_IMPORT::*count) {
    std::vector<std::string> names;
    for (const auto& [c, rel] : r.left)
      if (c == count) names.push_back(VisibleName(chosen + "/" + rel));
    return NameList(names);
  };
  // One line of the list: `one` for a single entry, `many` with "%1" for the
  // count, then the entries.
  auto line = [&](int FOLDER_IMPORT::*count, const char16_t* oneKey, const char* one, const char16_t* manyKey,
                  const char* many, const std::string& more = {}) {
    const int n = r.*count;
    if (!n) return;
    const std::string list = named(count);
    text += "\n" + (n == 1 ? MessageText(oneKey, one) : MessageText(manyKey, many, {std::to_string(n)})) + more +
            (list.empty() ? "" : ": " + list);
  };
  // The entries of a count as a line ending in them names them, else counts them.
  auto namedOrCounted = [&](int FOLDER_IMPORT::*count) {
    const std::string list = named(count);
    return list.empty() ? std::to_string(r.*count) : list;
  };
  if (bullets)
    line(&FOLDER_IMPORT::nUnreadable, u"tc_folder_left_bad_b1", "1 file that did not read as a recoil-macro file of 1480 bytes",
         u"tc_folder_left_bad_b", "%1 files that did not read as recoil-macro files of 1480 bytes");
  else
    line(&FOLDER_IMPORT::nUnreadable, u"tc_folder_left_bad_1", "1 file that did not read as a macro file of 1480 bytes",
         u"tc_folder_left_bad", "%1 files that did not read as macro files of 1480 bytes");
  line(&FOLDER_IMPORT::nUnsupported, u"tc_folder_left_keys_1", "1 macro with keys this mouse does not support",
       u"tc_folder_left_keys", "%1 macros with keys this mouse does not support");
  const std::string why =
      " (" +
      MessageText(u"tc_folder_left_names_why",
                  "beginning with '.', a folder with '$', holding '\\' or a control character, or a folder name over "
                  "39 characters") +
      ")";
  line(&FOLDER_IMPORT::nNames, u"tc_folder_left_names_1", "1 file or folder with a name an item cannot have",
       u"tc_folder_left_names", "%1 files or folders with names an item cannot have", why);
  line(&FOLDER_IMPORT::nLinks, u"tc_folder_left_links_1", "1 symbolic link (links inside a folder are not followed)",
       u"tc_folder_left_links", "%1 symbolic links (links inside a folder are not followed)");
  line(&FOLDER_IMPORT::nDeep, u"tc_folder_left_deep_1", "1 folder or file deeper than the tree holds", u"tc_folder_left_deep",
       "%1 folders or files deeper than the tree holds");
  line(&FOLDER_IMPORT::nSpecial, u"tc_folder_left_special_1", "1 entry that is neither a file nor a folder",
       u"tc_folder_left_special", "%1 entries that are neither files nor folders");
  line(&FOLDER_IMPORT::nTooLarge, u"tc_folder_left_large_1", "1 file larger than 8 MB", u"tc_folder_left_large",
       "%1 files larger than 8 MB");
  // Why they could not be copied, each reason once.
  std::vector<int> errs;
  for (int e : r.notWrittenErr)
    if (std::find(errs.begin(), errs.end(), e) == errs.end()) errs.push_back(e);
  std::string reasons;
  for (int e : errs) reasons += (reasons.empty() ? "" : "; ") + FileErrorReason(e);
  line(&FOLDER_IMPORT::nNotWritten, u"tc_folder_left_copy_1", "1 file that could not be copied", u"tc_folder_left_copy",
       "%1 files that could not be copied", reasons.empty() ? std::string() : " (" + reasons + ")");
  if (r.nUnused)
    text += "\n" + MessageText(u"tc_import_unused_left",
                               "Files the tree does not use (only macro files and the picture of each folder are "
                               "imported): %1",
                               {namedOrCounted(&FOLDER_IMPORT::nUnused)});
  if (r.nPicturesOver)
    text += "\n" + MessageText(u"tc_import_pictures_left",
                               "Folder pictures past the %1 MB that the pictures of one import may take together: %2",
                               {std::to_string(MACRO_IMPORT_PICTURES_MAX_BYTES >> 20),
                                namedOrCounted(&FOLDER_IMPORT::nPicturesOver)});
  return cut.empty() ? FromUtf8(text) : FromUtf8(text) + u"\n" + cut;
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
  out->dest = NoTrailingSlash(destParent) + "/" + name;
  const bool destThere = PathTaken(out->dest);
  CopyTree(NoTrailingSlash(source), out->dest, 0, out);
  // A copy that wrote nothing (a full disk) leaves no empty folders behind.
  if (!destThere && out->nCopied == 0 && out->nFailed > 0) RemoveEmptyFolders(out->dest);
  return MacroFolderCopy::Ok;
}

std::u16string FolderCopyMessage(const FOLDER_COPY& result) {
  if (result.nFailed == 0) return {};
  // By reason, in the order met: "reason: file, file; reason: file".
  std::vector<std::pair<int, std::vector<std::string>>> byReason;
  for (const auto& [file, err] : result.failures) {
    auto it = std::find_if(byReason.begin(), byReason.end(), [e = err](const auto& g) { return g.first == e; });
    if (it == byReason.end()) it = byReason.insert(byReason.end(), {err, {}});
    it->second.push_back(file);
  }
  const std::string folder = result.dest.empty() ? std::string() : result.dest + "/";
  std::string list;
  for (auto& [err, files] : byReason) {
    for (std::string& f : files) {
      const bool inside = !folder.empty() && f.compare(0, folder.size(), folder) == 0;
      f = VisibleName(inside ? f.substr(folder.size()) : f);
    }
    list += (list.empty() ? "" : "; ") + FileErrorReason(err) + ": " + NameList(files);
  }
  return FromUtf8(MessageText(u"tc_folder_copy_left",
                              "Export folder: %1 of %2 files were not copied into %3 (%4).",
                              {std::to_string(result.nFailed), std::to_string(result.nFailed + result.nCopied),
                               VisibleName(result.dest), list}));
}

std::u16string FolderExportFailedMessage(const std::string& source, const std::string& destParent, int err) {
  return FromUtf8(MessageText(u"tc_folder_export_failed", "Export folder failed: %1 could not be copied into %2 (%3).",
                              {VisibleName(source), VisibleName(destParent), FileErrorReason(err ? err : EIO)}));
}

std::u16string ImportInvalidNameMessage(const std::string& path) {
  return FileFailureMessage(u"tc_import_invalid_name", "Invalid name: %1 (%2).", path,
                            MessageText(u"tc_macro_nl_name", "its name cannot be a macro or folder name"));
}

std::u16string FolderIntoItselfMessage() {
  return FromUtf8(MessageText(u"tc_folder_into_itself",
                              "A folder cannot be copied into itself or into a folder inside it."));
}

int ExportMacroFileTo(const std::string& source, const std::string& dest) {
  errno = 0;
  if (MyCopyFile(source, dest, FALSE, FALSE)) return 0;
  return errno ? errno : EIO;
}

std::u16string MacroExportMessage(const std::string& source, const std::string& dest, int err) {
  if (source.empty())
    return FileFailureMessage(u"tc_macro_write_failed", "Export failed: %1 cannot be written (%2).", dest,
                              FileErrorReason(err));
  return FromUtf8(MessageText(u"tc_macro_export_failed", "Export failed: %1 cannot be copied to %2 (%3).",
                              {VisibleName(source), VisibleName(dest), FileErrorReason(err)}));
}

// ---- Moves ----

namespace {

// Whether two paths are one file under two names (what a rename stopped
// between its steps leaves). Another file, even of the same bytes, is the
// user's.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The notes of running folder renames: records of the program's own about
// this machine, in the state folder, one for each rename:
// "folder-rename-<n>-<digest>.txt" of the data folder (DataFolderStatePath).
constexpr char kRenameNoteStem[] = "folder-rename-";
constexpr int kMaxRenameNotes = 100;
// Where earlier versions wrote them: the data folder, ".morvak-rename-<n>".
constexpr char kOldRenameNotePrefix[] = ".morvak-rename-";

std::string RenameNotePath(int n) { return DataFolderStatePath(kRenameNoteStem + std::to_string(n)); }
// The most bytes a note may hold: a rename writes a folder path below the
// data folder (as deep as the tree goes, names of at most 39 characters)
// and two names, far less than this.
constexpr size_t kRenameNoteMax = 4096;
// The folders below the data folder that a renamed folder can lie in.
constexpr std::string_view kMacroRoots[] = {"Mac", "BMac"};

// Whether `name` is one name inside a folder: not empty, not "." or "..",
// no '/' and no NUL, so that it never leads out of the folder.
bool IsSingleName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Whether a note's folder path is one the program writes: names inside their
// folders, the first a macro root.
bool IsMacroPlace(const std::vector<std::string>& place) {
  if (place.empty() || std::find(std::begin(kMacroRoots), std::end(kMacroRoots), place[0]) == std::end(kMacroRoots))
    return false;
  return std::all_of(place.begin(), place.end(), [](const std::string& n) { return IsSingleName(n); });
}

// The folder `parent` as a path below the data folder ("Mac/Games"), when it
// lies in a macro root; else empty.
std::string MacroPlaceOf(const std::string& parent) {
  const std::string data = NoTrailingSlash(g_szAppDataDir) + "/";
  const std::string folder = NoTrailingSlash(parent);
  if (data.size() < 2 || folder.compare(0, data.size(), data) != 0) return {};
  std::vector<std::string> place;
  for (std::string& n : SplitPath(std::string_view(folder).substr(data.size())))
    if (!n.empty()) place.push_back(std::move(n));
  if (!IsMacroPlace(place)) return {};
  std::string joined;
  for (const std::string& n : place) joined += (joined.empty() ? "" : "/") + n;
  return joined;
}

// What a note says, once it passed every check.
struct RenameNote {
  std::vector<std::string> place;  // the parent folder below the data folder, macro root first
  std::string from, to;
  bool toThere = false;  // the picture's new name was there before the rename began
  bool copied = false;   // the picture's new name is a copy (no hard links here), not a second name
};

// Reads the note at `path`: false, and nothing to act on, for anything but
// a regular file of this user within kRenameNoteMax bytes (a link, a FIFO,
// a folder, another account's file) and for contents other than what
// WriteFolderRenameNote writes. `read` gets the file's status as read.
bool ReadRenameNote(const std::string& path, RenameNote* note, struct stat* read) {
  char buf[kRenameNoteMax + 1];
  folders::ReadInfo info;
  if (folders::ReadFileExact(path, buf, sizeof buf, folders::SizeRule::UpTo, true, &info) != folders::ReadResult::Ok)
    return false;
  if (info.fileSize > kRenameNoteMax || info.got > kRenameNoteMax || info.st.st_uid != geteuid()) return false;
  *read = info.st;
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < info.got; ++i) {
    if (buf[i] != '\0') {
      part += buf[i];
      continue;
    }
    parts.push_back(part);
    part.clear();
  }
  parts.push_back(part);
  if (parts.size() != 4 || (parts[3] != "0" && parts[3] != "1" && parts[3] != "2")) return false;
  note->place = SplitPath(parts[0]);
  note->from = parts[1];
  note->to = parts[2];
  note->toThere = parts[3] == "1";
  note->copied = parts[3] == "2";
  return IsMacroPlace(note->place) && IsSingleName(note->from) && IsSingleName(note->to) && note->from != note->to;
}

// Opens the folder a note names: the macro root as the walks open it, every
// folder below it without following a link. -1 with errno when it cannot.
int OpenNotePlace(int dataFd, const std::vector<std::string>& place) {
  int fd = openat(dataFd, place[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 1; fd >= 0 && i < place.size(); ++i) {
    const int next = openat(fd, place[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    close(fd);
    errno = err;
    fd = next;
  }
  return fd;
}

bool SameFileAt(int dirfd, const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return fstatat(dirfd, a.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(dirfd, b.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sa.st_mode) &&
         S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether two regular files in the open folder hold the same bytes (length
// and digest): the copy a rename made where the file system has no hard
// links.
bool SameBytesAt(int dirfd, const std::string& a, const std::string& b) {
  folders::ContentMark marks[2];
  const std::string* names[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const int fd = openat(dirfd, names[i]->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      folders::DigestOpenFile(fd, MACRO_COPY_MAX_BYTES, &marks[i]);
    close(fd);
    if (!read) return false;
  }
  return marks[0] == marks[1];
}

// Removes the second name of the picture that the noted rename can have
// left in the open folder `parentFd`. Not moved (the folder has its old
// name): the new name it added, unless that name was there before the
// rename began. Moved: the name it started from.
void ClearNotedPicture(int parentFd, const RenameNote& note) {
  std::string folder, own, left;
  int fd = openat(parentFd, note.from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (note.toThere) {
      close(fd);
      return;
    }
    folder = note.from;
    own = note.from + ".png";
    left = note.to + ".png";
  } else {
    fd = openat(parentFd, note.to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    folder = note.to;
    own = note.to + ".png";
    left = note.from + ".png";
  }
  // The second name the rename made: the same file; where the file system
  // has no hard links (the note says so) its copy, or the empty entry that
  // copy's write held the name with when a stop cut it short. A name that
  // was there before the rename began is never taken (note.toThere), nor
  // another file of the same bytes where the rename made a second name.
  struct stat leftSt{};
  const bool emptyEntry = fstatat(fd, left.c_str(), &leftSt, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(leftSt.st_mode) && leftSt.st_size == 0;
  if (SameFileAt(fd, own, left) || (note.copied && (emptyEntry || SameBytesAt(fd, own, left)))) {
    if (unlinkat(fd, left.c_str(), 0) == 0)
      g_pfnLog("Removed %s/%s, the second name of the folder's picture a stopped rename left", folder.c_str(),
               left.c_str());
    else
      g_pfnLog("The second name %s/%s of the folder's picture stays (err=%d)", folder.c_str(), left.c_str(), errno);
  }
  close(fd);
}

}  // namespace

namespace {

// What a note of a rename says (ReadRenameNote reads it): the parent's place,
// the two names, and '0', '1' (the new name was there) or '2' (the new name
// is a copy). Empty when the parent lies in no macro root or a name is not
// one name.
std::string RenameNoteText(const std::string& parent, const std::string& oldName, const std::string& newName,
                           char picture) {
  const std::string place = MacroPlaceOf(parent);
  if (place.empty() || !IsSingleName(oldName) || !IsSingleName(newName) || oldName == newName) return {};
  std::string note = place;
  note += '\0';
  note += oldName;
  note += '\0';
  note += newName;
  note += '\0';
  note += picture;
  return note;
}

// Gives the picture its new name beside the old one: a second name, or
// where the file system has no hard links a copy, which the note at
// `notePath` is first made to say, so that a stop leaves nothing the next
// start cannot tell for the rename's own. 0 or the errno.
int AddPictureName(const std::string& oldIcon, const std::string& newIcon, const std::string& notePath,
                   const std::string& parent, const std::string& oldName, const std::string& newName) {
  if (folders::AddHardLink(AT_FDCWD, oldIcon, AT_FDCWD, newIcon)) return 0;
  const int e = errno;
  if (e != EXDEV && !folders::IsLinkUnsupported(e)) return e;
  const std::string note = RenameNoteText(parent, oldName, newName, '2');
  if (!folders::WriteFileAtomic(notePath, note.data(), note.size())) return errno ? errno : EIO;
  if (folders::CopyFileAtomic(oldIcon, newIcon, MACRO_COPY_MAX_BYTES, true)) return 0;
  return errno ? errno : EIO;
}

}  // namespace

int WriteFolderRenameNote(const std::string& parent, const std::string& oldName, const std::string& newName,
                          bool newPictureThere, std::string* notePath) {
  const std::string note = RenameNoteText(parent, oldName, newName, newPictureThere ? '1' : '0');
  if (note.empty()) return EINVAL;
  if (note.size() > kRenameNoteMax) return ENAMETOOLONG;
  if (!MakeStateFolder()) return errno ? errno : EIO;
  for (int n = 1; n <= kMaxRenameNotes; ++n) {
    const std::string path = RenameNotePath(n);
    errno = 0;
    if (folders::WriteFileAtomic(path, note.data(), note.size(), true)) {
      if (notePath) *notePath = path;
      return 0;
    }
    if (errno != EEXIST) return errno ? errno : EIO;
  }
  return EEXIST;
}

void RemoveFolderRenameNote(const std::string& notePath) {
  if (!notePath.empty() && unlink(notePath.c_str()) != 0 && errno != ENOENT)
    g_pfnLog("The note of a folder rename stays (err=%d): %s", errno, notePath.c_str());
}

namespace {

// Ends what the rename of the note at `path` left below the data folder
// (open as `dataFd`), then removes the note while it is still the file
// read: acting on a note twice does no harm, so a stop before the removal
// only has the next start act on it again.
void EndRenameNote(int dataFd, const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return;
  // An empty file of this user at a note's name is the entry a note's write
  // holds its name with where the file system has no rename that replaces
  // nothing: a stop cut that write short, and nothing was done.
  if (S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == geteuid()) {
    if (!folders::RemoveIfUnchanged(path, st)) g_pfnLog("The empty note of a folder rename stays: %s", path.c_str());
    return;
  }
  RenameNote note;
  if (!ReadRenameNote(path, &note, &st)) {
    g_pfnLog("%s is no note of a folder rename of this program: it stays, and nothing is done on its word",
             path.c_str());
    return;
  }
  const int parentFd = OpenNotePlace(dataFd, note.place);
  if (parentFd < 0 && errno != ENOENT) {
    // A link, a file or a folder this user may not open on the way: the
    // folder it names is not reached, and the note stays.
    g_pfnLog("The folder of the rename note %s cannot be reached (err=%d): the note stays", path.c_str(), errno);
    return;
  }
  if (parentFd >= 0) {
    ClearNotedPicture(parentFd, note);
    close(parentFd);
  }
  if (!folders::RemoveIfUnchanged(path, st))
    g_pfnLog("The note of a folder rename changed while it was acted on, and stays: %s", path.c_str());
}

// The notes of renames of this data folder in the state folder, by path.
std::vector<std::string> StateRenameNotes() {
  std::vector<std::string> notes;
  const int fd = open(NoTrailingSlash(g_szStateDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return notes;
  constexpr size_t kStem = sizeof kRenameNoteStem - 1;
  for (const std::string& name : Entries(fd)) {
    if (name.compare(0, kStem, kRenameNoteStem) != 0) continue;
    int n = 0;
    const auto [end, err] = std::from_chars(name.data() + kStem, name.data() + name.size(), n);
    if (err == std::errc() && *end == '-' && n >= 1 && n <= kMaxRenameNotes && g_szStateDir + name == RenameNotePath(n))
      notes.push_back(g_szStateDir + name);
  }
  close(fd);
  return notes;
}

// Ends the notes of renames of this data folder: those in the state folder
// and, with `earlierToo`, those an earlier version left in the data folder.
void EndRenameNotes(bool earlierToo) {
  const std::string data = NoTrailingSlash(g_szAppDataDir);
  if (data.empty()) return;
  const int dataFd = open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dataFd < 0) return;
  if (earlierToo)
    for (const std::string& name : Entries(dataFd))
      if (name.compare(0, sizeof kOldRenameNotePrefix - 1, kOldRenameNotePrefix) == 0)
        EndRenameNote(dataFd, data + "/" + name);
  for (const std::string& path : StateRenameNotes()) EndRenameNote(dataFd, path);
  close(dataFd);
}

}  // namespace

void ClearFolderPictureLeftovers() { EndRenameNotes(true); }

int RenameMacroFolder(const std::string& parent, const std::string& oldName, const std::string& newName,
                      FolderRenameStep* failed) {
  FolderRenameStep ignored;
  FolderRenameStep& step = failed ? *failed : ignored;
  step = FolderRenameStep::None;
  const std::string base = NoTrailingSlash(parent) + "/";
  const std::string oldIcon = base + oldName + "/" + oldName + ".png";
  const std::string newIcon = base + oldName + "/" + newName + ".png";
  // The picture gets its new name beside its old one first, the folder moves
  // second, the old name goes last: whenever the program stops, the folder
  // holds the picture of its own name. The note written before it begins
  // (in the state folder) tells the next start which second name a stop can
  // have left.
  const bool hasIcon = PathTaken(oldIcon);
  bool iconAdded = false;
  std::string note;
  if (hasIcon) {
    // What an earlier rename stopped before its end left goes first (the
    // notes an earlier version left in the data folder went at the start).
    EndRenameNotes(false);
    // The new name already there as the same file (the user's second name of
    // the picture) is taken, and never removed by the next start.
    const bool newThere = SameFile(oldIcon, newIcon);
    int e = WriteFolderRenameNote(parent, oldName, newName, newThere, &note);
    if (!e && !newThere) {
      e = AddPictureName(oldIcon, newIcon, note, parent, oldName, newName);
      iconAdded = e == 0;
      if (e) RemoveFolderRenameNote(note);
    }
    if (e) {
      step = FolderRenameStep::Icon;
      return e;
    }
  }
  const int e = MoveNoReplace(base + oldName, base + newName);
  if (e) {
    step = FolderRenameStep::Folder;
    if (iconAdded) unlink(newIcon.c_str());
    if (hasIcon) RemoveFolderRenameNote(note);
    return e;
  }
  if (hasIcon) {
    const std::string leftOver = base + newName + "/" + oldName + ".png";
    if (unlink(leftOver.c_str()) != 0)
      g_pfnLog("RenameMacroFolder: the picture's old name %s stays (err=%d)", leftOver.c_str(), errno);
    RemoveFolderRenameNote(note);
  }
  return 0;
}

std::u16string RenameFailedMessage(const std::string& from, const std::string& to, int err) {
  return FromUtf8(MessageText(u"tc_rename_failed", "Rename failed: %1 cannot be renamed to %2 (%3).",
                              {VisibleName(from), VisibleName(to), FileErrorReason(err)}));
}

std::u16string FolderRenameMessage(FolderRenameStep failed, int err, const std::string& parent,
                                   const std::string& oldName, const std::string& newName) {
  const std::string folder = parent + "/" + oldName;
  if (failed == FolderRenameStep::Icon)
    return FromUtf8(MessageText(u"tc_rename_icon_failed",
                                "Rename failed: the folder's picture %1 cannot take the new name %2, so the folder "
                                "keeps its name (%3).",
                                {VisibleName(folder + "/" + oldName + ".png"), VisibleName(newName + ".png"),
                                 FileErrorReason(err)}));
  return RenameFailedMessage(folder, parent + "/" + newName, err);
}
