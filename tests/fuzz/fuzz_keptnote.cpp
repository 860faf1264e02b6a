// Feeds arbitrary bytes to a start as the note of files an end kept with
// nobody there to be told, in the state folder, or (the first byte odd) as
// the note an earlier version left in the data folder, which the start moves
// to the state folder: it is read line by line (files kept, files not saved,
// notices not told) and told once; the note goes
// from the state folder; the data folder's stays only as it was, and nothing
// is kept aside in either folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/app/gvar.h"
#include "core/store/keepfile.h"
#include "fuzzfolders.h"
#include "platform/msgbox.h"
#include "quietlog.h"

namespace {

class CountingBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override {
    ++shown;
    return IDOK;
  }
  int shown = 0;
};

CountingBox g_box;
std::string g_dir, g_state;

void Setup() {
  fuzzsupport::QuietLog();
  SetMessageBoxImpl(&g_box);
  const fuzzsupport::FOLDERS folders = fuzzsupport::MakeDataAndStateFolders("keptnote");
  g_dir = folders.data;
  g_state = folders.state;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int FilesIn(const std::string& folder) {
  std::error_code ec;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    (void)e;
    ++files;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (Setup(), true);
  (void)once;
  if (size == 0) return 0;
  const bool old = data[0] & 1;
  const std::string path = old ? g_dir + kKeptNoteName : KeptNotePath();
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  g_box.shown = 0;
  TellKeptAtLastEnd();
  TellQueuedNotices();
  // At most one box per kind of line, and one per notice an end could not
  // tell (the notice's lines told alike are told once).
  std::set<std::string> notices;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    if (bytes.compare(at, 7, "notice\t") == 0) notices.insert(bytes.substr(at, end - at));
    at = end + 1;
  }
  if (g_box.shown > 3 + int(notices.size())) abort();
  if (std::filesystem::exists(KeptNotePath())) abort();
  if (old && std::filesystem::exists(path) && Read(path) != bytes) abort();
  if (FilesIn(g_state) != 0 || FilesIn(g_dir) > 1) abort();
  // Told once.
  g_box.shown = 0;
  TellKeptAtLastEnd();
  TellQueuedNotices();
  if (g_box.shown != 0) abort();
  std::error_code ec;
  for (const std::string& folder : {g_dir, g_state})
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
  return 0;
}
