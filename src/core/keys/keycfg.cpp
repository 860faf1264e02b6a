#include "core/keys/keycfg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/keepfile.h"
#include "core/store/linkhold.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

ST_KEYCFG g_KeyCfg;

std::string KeyCfgPath() { return g_szAppDataDir + "keycfg.kyg"; }

void ReadKeyCfgFile() {
  const std::string path = KeyCfgPath();
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return;
  // A link is read through, as an import writes through it; one into a
  // folder not there (not mounted yet) is held: nothing is written over it.
  if (S_ISLNK(st.st_mode) && (linkhold::HoldIfOutOfReach(path) || stat(path.c_str(), &st) != 0)) return;
  // Not a file (a folder, a FIFO): nothing to read, and no import replaces it.
  if (!S_ISREG(st.st_mode)) return;
  auto buf = std::make_unique<ST_KEYCFG>();
  folders::ReadInfo info;
  // A longer file gives its first record; one that cannot be read or is too
  // short to hold a record is kept before an import writes a new one.
  const folders::ReadResult r =
      folders::ReadFileExact(path, buf.get(), sizeof(ST_KEYCFG), folders::SizeRule::AtLeast, false, &info);
  switch (r) {
    case folders::ReadResult::Ok:
      // Only a file of exactly one record is read whole: a longer one is
      // kept by the save before an import writes over it.
      folders::NoteKnownRead(path, info);
      std::memcpy(&g_KeyCfg, buf.get(), sizeof g_KeyCfg);
      return;
    case folders::ReadResult::CannotOpen:
    case folders::ReadResult::NotRegular:
      KeepDamagedFile(path, r == folders::ReadResult::NotRegular ? MessageText(u"tc_macro_nl_special", "not a regular file")
                                                                  : FileErrorReason(errno));
      return;
    case folders::ReadResult::WrongSize:
      KeepDamagedFile(path, MessageText(u"tc_reason_size", "it is %1 bytes long, not %2",
                                        {std::to_string(info.fileSize), std::to_string(sizeof(ST_KEYCFG))}));
      return;
    case folders::ReadResult::Empty:
    case folders::ReadResult::Short:
      KeepDamagedFile(path, MessageText(u"tc_reason_short", "it ended after %1 of %2 bytes",
                                        {std::to_string(info.got), std::to_string(sizeof(ST_KEYCFG))}));
      return;
  }
}

bool WriteKeyCfgFile(const void* buffer, size_t size) {
  if (size != sizeof(ST_KEYCFG) || !buffer) {
    TellWhenDone("Wrong ST_KEYCFG size", "Error", MB_OK | MB_ICONERROR);
    return false;
  }
  if (SaveOwnFile(KeyCfgPath(), buffer, size) != SaveResult::Saved) {
    const int err = errno;
    g_pfnLog("WriteKeyCfgFile: cannot write %s", KeyCfgPath().c_str());
    errno = err;  // for the caller's message
    return false;
  }
  return true;
}
