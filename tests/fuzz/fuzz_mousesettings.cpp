// Feeds arbitrary bytes to the readers of the desktop's mouse settings: as
// the file the file backend keeps them in (mousesys.ini), and as what
// gsettings prints to the GNOME backend, which then also applies a record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/log.h"
#include "quietlog.h"
#include "core/store/mousesys.h"
#include "platform/ini.h"
#include "platform/mousesettings.h"

namespace {


// Answers every gsettings call with the next piece of the input (pieces end
// at a 0 byte); a piece that starts with '!' is a failed run.
class FuzzRunner : public ICommandRunner {
 public:
  FuzzRunner(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int Run(const std::vector<std::string>&, std::string& out) override {
    out.clear();
    size_t end = m_pos;
    while (end < m_size && m_data[end] != 0) ++end;
    out.assign(reinterpret_cast<const char*>(m_data) + m_pos, end - m_pos);
    m_pos = end < m_size ? end + 1 : end;
    return !out.empty() && out[0] == '!' ? 1 : 0;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

bool InRange(const MOUSE_SYS_SETTINGS& r) {
  return r.nWheelLines >= MS_SYS_WHEEL_PAGE && r.nWheelLines <= MS_SYS_WHEEL_MAX &&
         r.nDbClickTime >= MS_SYS_DBCLICK_MIN && r.nDbClickTime <= MS_SYS_DBCLICK_MAX &&
         r.nSpeed >= MS_SYS_SPEED_MIN && r.nSpeed <= MS_SYS_SPEED_MAX && r.nTrails >= 0 &&
         r.nTrails <= MS_SYS_TRAILS_MAX && (r.nEnhancePrecision == 0 || r.nEnhancePrecision == 1);
}

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) {
    fuzzsupport::QuietLog();
    char tmpl[] = "/tmp/morvak-fuzz-mouse-XXXXXX";
    g_file = std::string(mkdtemp(tmpl)) + "/" + MOUSE_SETTINGS_FILE;
  }

  // The file backend.
  FILE* f = fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  CFileMouseSettings file(g_file);
  SetMouseSettingsBackend(&file);
  MOUSE_SYS_SETTINGS rec;
  const unsigned got = ReadMouseSettings(&rec);
  if (got & ~MSF_ALL) abort();
  if (!InRange(ClampMouseSettings(rec))) abort();

  // The GNOME backend.
  FuzzRunner runner(data, size);
  CGnomeMouseSettings gnome(&runner);
  (void)CGnomeMouseSettings::Available(&runner);
  SetMouseSettingsBackend(&gnome);
  if (ReadMouseSettings(&rec) & ~(MSF_DBCLICK | MSF_PRECISION | MSF_SPEED)) abort();
  if (rec.nSpeed < MS_SYS_SPEED_MIN || rec.nSpeed > MS_SYS_SPEED_MAX) abort();
  if (ApplyMouseSettings(&rec) & ~MSF_ALL) abort();
  SetMouseSettingsBackend(nullptr);
  return 0;
}
