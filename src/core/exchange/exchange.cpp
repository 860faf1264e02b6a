#include "core/exchange/exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/app/gvar.h"

std::u16string SafeFileComponent(std::u16string_view name, std::u16string_view fallback) {
  std::u16string out(name.substr(0, MACRO_NAME_CHARS - 1));
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') c = u'_';
  if (out == u".") out = u"_";
  if (out == u"..") out = u"__";
  if (out.empty()) out = std::u16string(fallback.substr(0, MACRO_NAME_CHARS - 1));
  return out;
}

std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

ReadResult ReadExactFile(const std::string& path, void* out, size_t size) {
  // O_NONBLOCK: a FIFO chosen by mistake must not hang the program; it is
  // refused below as not being a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::CannotOpen;
  }
  if (st.st_size != static_cast<off_t>(size)) {
    close(fd);
    return ReadResult::WrongSize;
  }
  size_t got = 0;
  auto* dst = static_cast<unsigned char*>(out);
  while (got < size) {
    const ssize_t n = read(fd, dst + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got == 0) return ReadResult::Empty;
  // A file that shrank while it was read is as wrong as a short one.
  return got == size ? ReadResult::Ok : ReadResult::WrongSize;
}

void RepairImportedProfile(PROFILE* profile) {
  if (!profile) return;
  RepairProfile(profile);
  profile->Kb.nLayer = 0;
}

bool StoreHasRecord(DWORD type, DWORD id) {
  if (id == 0) return false;
  CMyList& list = type == FUN_TYPE_BULLET ? g_BulletList : g_MacroList;
  bool found = false;
  ForEachMacro(list, [&](ST_MACRO* r) {
    if (r->dwId == id) found = true;
  });
  return found;
}
