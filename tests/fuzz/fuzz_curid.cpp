// Feeds arbitrary bytes to the reader of curid.dct (the current profile's
// identifier), then picks the current profile from a list the way start-up
// does: the profile with that identifier, else the first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/store/prolist.h"
#include "platform/msgbox.h"

namespace {


class SilentBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

std::string g_dir;

void Setup() {
  static SilentBox box;
  fuzzsupport::QuietLog();
  SetMessageBoxImpl(&box);
  char tmpl[] = "/tmp/morvak-fuzz-curid-XXXXXX";
  g_dir = std::string(mkdtemp(tmpl)) + "/";
  g_szAppDataDir = g_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (Setup(), true);
  (void)once;
  FILE* f = fopen((g_dir + "curid.dct").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  // Three profiles; the second carries the identifier the input starts with,
  // so a matching file is found as well as a stray one.
  CProList list;
  for (DWORD i = 0; i < 3; ++i) {
    PROFILE rec{};
    rec.dwMagic = PROFILE_MAGIC;
    rec.dwId = 100 + i;
    if (i == 1 && size >= 4) std::memcpy(&rec.dwId, data, 4);
    if (!list.FindById(rec.dwId)) list.AddProfile(&rec);
  }
  const DWORD id = list.ReadCurId();
  if (size >= 4 && id != (DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24))
    abort();
  if (size < 4 && id >> (8 * size) != 0) abort();  // bytes the file lacks count as 0
  PROFILE* cur = id != 0 ? list.FindById(id) : nullptr;
  if (cur && cur->dwId != id) abort();
  if (!cur) cur = list.GetAt(0);
  list.SetCur(cur);
  if (list.GetCur() != cur || list.IndexOf(cur) < 0) abort();

  // A short file is kept under another name: start each input afresh.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(g_dir, ec)) std::filesystem::remove(e.path(), ec);
  return 0;
}
