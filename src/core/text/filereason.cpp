/*
 * Builds the reason clauses that failure messages about files show, each one taken from the loaded
 * text table through MessageText with an English fallback. FileErrorReason turns an errno into a
 * clause; the other functions either hand an errno to it or choose a fixed clause for the case
 * they detect. FileFailureMessage then joins a visible form of the path and such a clause into one
 * message.
 */
#include "core/text/filereason.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/strutil.h"
#include "core/text/texttable.h"

// The table is searched top to bottom and the first row with the same errno wins; several errno
// values share one key, such as EACCES and EPERM, or ENOSPC and EDQUOT. Any errno not listed gives
// the generic clause with its number as %1 and strerror's text as %2.
std::string FileErrorReason(int err) {
  struct Reason {
    int err;
    const char16_t* key;
    const char* english;
  };
  static const Reason kReasons[] = {
      {EACCES, u"tc_reason_denied", "permission denied"},
      {EPERM, u"tc_reason_denied", "permission denied"},
      {ENOENT, u"tc_reason_missing", "no such file or folder"},
      {ENOTDIR, u"tc_reason_notdir", "a part of the path is not a folder"},
      {ENOSPC, u"tc_reason_full", "no space left on the disk"},
      {EDQUOT, u"tc_reason_full", "no space left on the disk"},
      {EROFS, u"tc_reason_readonly", "the disk is read-only"},
      {EISDIR, u"tc_reason_folder", "it is a folder"},
      {ENAMETOOLONG, u"tc_reason_name", "the name is too long"},
      {ELOOP, u"tc_macro_nl_link", "a symbolic link, which is not followed"},
      {EINVAL, u"tc_macro_nl_special", "not a regular file"},
      {EIO, u"tc_reason_io", "input/output error (disk damaged or removed?)"},
      {ENOMEDIUM, u"tc_reason_away", "its folder cannot be reached now; its disk or share is not there"},
      {EFBIG, u"tc_reason_too_large", "the file would pass the largest size allowed here"},
      {EEXIST, u"tc_reason_exists", "a file or folder of that name is already there"},
  };
  for (const Reason& r : kReasons)
    if (r.err == err) return MessageText(r.key, r.english);
  return MessageText(u"tc_reason_errno", "system error %1: %2", {std::to_string(err), std::strerror(err)});
}

std::string ReadFailureReason(folders::ReadResult result, int err, const folders::ReadInfo& info, size_t size) {
  using folders::ReadResult;
  // Ok gives an empty clause, as does any result value the switch does not handle, through the
  // return after it.
  switch (result) {
    case ReadResult::Ok: return {};
    case ReadResult::CannotOpen: return FileErrorReason(err);
    case ReadResult::NotRegular: return MessageText(u"tc_macro_nl_special", "not a regular file");
    case ReadResult::WrongSize:
      return MessageText(u"tc_reason_size", "it is %1 bytes long, not %2",
                         {std::to_string(info.fileSize), std::to_string(size)});
    // For Empty and Short, an errno set by the read takes precedence over the size clause, since
    // the shortfall then came from that error.
    case ReadResult::Empty:
      if (err) return FileErrorReason(err);
      return MessageText(u"tc_reason_empty", "it is empty");
    case ReadResult::Short:
      if (err) return FileErrorReason(err);
      return MessageText(u"tc_reason_short", "it ended after %1 of %2 bytes",
                         {std::to_string(info.got), std::to_string(size)});
  }
  return {};
}

std::string NotAFileReason(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a link to a folder reports a folder and a link whose target is
  // gone reports the lookup error.
  if (stat(path.c_str(), &st) != 0) return FileErrorReason(errno);
  if (S_ISDIR(st.st_mode)) return FileErrorReason(EISDIR);
  return MessageText(u"tc_macro_nl_special", "not a regular file");
}

std::string PictureFailureReason(const std::string& path) {
  struct stat st{};
  // A regular file that exists was reachable as a file, so the failure is put down to its content;
  // anything else takes the NotAFileReason path, which calls stat again.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return MessageText(u"tc_reason_not_picture", "it holds no picture the program can read");
  return NotAFileReason(path);
}

std::string NotMacroFileReason() {
  return MessageText(u"tc_macro_nl_key", "written with another macro key, or damaged");
}

std::string UnsupportedMouseReason() {
  return MessageText(u"tc_macro_nl_mouse", "mouse buttons that macros of this mouse do not take");
}

std::u16string FileFailureMessage(const char16_t* key, const char* english, const std::string& path,
                                  const std::string& reason) {
  return FromUtf8(MessageText(key, english, {VisibleName(path), reason}));
}
