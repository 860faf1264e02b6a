// Feeds arbitrary bytes to the start-up check of cfg.ini, as text and as the
// file: a file is of use, blank, or (for inputs beyond the reader's limit)
// too long, and the check of the file agrees with the check of its bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ini.h"

namespace {
std::string g_file;
// The file and its folder go when the fuzzer ends.
struct RemoveAtEnd {
  ~RemoveAtEnd() {
    if (g_file.empty()) return;
    unlink(g_file.c_str());
    rmdir(g_file.substr(0, g_file.rfind('/')).c_str());
  }
} g_removeAtEnd;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) {
    char tmpl[] = "/tmp/morvak-fuzz-cfg-XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    g_file = std::string(tmpl) + "/cfg.ini";
  }
  const bool blank = ini::IsBlankText(data, size);
  FILE* f = fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  const ini::FileCheck check = ini::CheckFile(g_file);
  if (size > ini::kMaxFileBytes) {
    if (check != ini::FileCheck::TooLarge) abort();
  } else if (check != (blank ? ini::FileCheck::Blank : ini::FileCheck::Ok)) {
    abort();
  }
  return 0;
}
