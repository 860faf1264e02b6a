/*
 * Chooses and serves the mouse-settings backend, and implements a file backend and a GNOME one.
 * One mutex guards the chooser's globals: an installed backend wins; otherwise a default is built
 * once, on first use. That default is GNOME, reached by spawning gsettings through a command
 * runner, when a probe proves writes reach the desktop; otherwise it is the INI file backend.
 * SetMouseSettingsFolder may come before or after first use, because a file default already built
 * is pointed at the new folder.
 */
#include "platform/mousesettings.h"

#include "base/strutil.h"
#include "platform/ini.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/folders.h"

extern char** environ;

namespace {

// Guards every global below; the file backend's own path has its own lock.
std::mutex g_backendLock;
// Not owned; when set, it always hides g_default.
IMouseSettingsBackend* g_installed = nullptr;
// A GNOME default keeps a raw pointer into g_defaultRunner.
std::unique_ptr<IMouseSettingsBackend> g_default;
std::unique_ptr<ICommandRunner> g_defaultRunner;
std::string g_folder;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

IMouseSettingsBackend* MouseSettingsBackend() {
  std::lock_guard<std::mutex> g(g_backendLock);
  if (g_installed) return g_installed;
  if (!g_default) {
    // Under MORVAK_TEST the GNOME probe, which briefly writes a real desktop setting, never runs.
    const bool testing = std::getenv("MORVAK_TEST") != nullptr;
    if (!testing) {
      g_defaultRunner = std::make_unique<CSpawnRunner>();
      if (CGnomeMouseSettings::Usable(g_defaultRunner.get(), [](const char* name) { return std::getenv(name); }))
        g_default = std::make_unique<CGnomeMouseSettings>(g_defaultRunner.get());
    }
    // Before the folder is known the path is empty: getters fail and setters fail with ENOENT
    // until SetMouseSettingsFolder gives a path.
    if (!g_default) {
      g_default = std::make_unique<CFileMouseSettings>(g_folder.empty() ? std::string()
                                                                        : g_folder + MOUSE_SETTINGS_FILE);
    }
  }
  // Built once; later calls return the same object, even if the environment changes.
  return g_default.get();
}

void SetMouseSettingsBackend(IMouseSettingsBackend* backend) {
  std::lock_guard<std::mutex> g(g_backendLock);
  g_installed = backend;
}

void SetMouseSettingsFolder(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_backendLock);
  // g_folder only matters for a file default built after this call.
  g_folder = dir;
  // A file backend chosen before the folder was known follows it.
  if (auto* f = dynamic_cast<CFileMouseSettings*>(g_default.get()))
    f->SetPath(dir.empty() ? std::string() : dir + MOUSE_SETTINGS_FILE);
}

// ---------------------------------------------------------------------------
// File backend: section [Mouse] of an INI file, read and written through the
// program's INI reader and writer.

CFileMouseSettings::CFileMouseSettings(std::string path) : m_path(std::move(path)) {}

void CFileMouseSettings::SetPath(std::string path) {
  // Lets SetPath run on another thread while values are read; Path returns a copy, so the INI
  // calls run without the lock.
  std::lock_guard<std::mutex> g(m_lock);
  m_path = std::move(path);
}

std::string CFileMouseSettings::Path() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_path;
}

bool CFileMouseSettings::GetKey(const char* key, int32_t& out) {
  const std::string path = Path();
  if (path.empty()) return false;
  // A missing key reads as the empty default, which strtoll cannot parse, so it counts as unread.
  const std::u16string text = ini::ReadString(path, "Mouse", key, u"", 32);
  // A value that is not a number of 32 bits counts as unread.
  std::string s = ToUtf8(text);
  errno = 0;
  char* end = nullptr;
  // Leading spaces are skipped and trailing text is ignored, so "12abc" reads as 12.
  long long n = std::strtoll(s.c_str(), &end, 10);
  // "3000000000" fits a long long but exceeds INT32_MAX, so it is rejected here.
  if (end == s.c_str() || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<int32_t>(n);
  return true;
}

bool CFileMouseSettings::SetKey(const char* key, int32_t value) {
  const std::string path = Path();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  return ini::WriteString(path, "Mouse", key, FromUtf8(std::to_string(value)));
}

bool CFileMouseSettings::GetDoubleClickTime(int32_t& ms) { return GetKey("DoubleClickTime", ms); }
bool CFileMouseSettings::SetDoubleClickTime(int32_t ms) { return SetKey("DoubleClickTime", ms); }
bool CFileMouseSettings::GetWheelLines(int32_t& lines) { return GetKey("WheelScrollLines", lines); }
bool CFileMouseSettings::SetWheelLines(int32_t lines) { return SetKey("WheelScrollLines", lines); }
bool CFileMouseSettings::GetSpeed(int32_t& speed) { return GetKey("MouseSpeed", speed); }
bool CFileMouseSettings::SetSpeed(int32_t speed) { return SetKey("MouseSpeed", speed); }
bool CFileMouseSettings::GetTrails(int32_t& trails) { return GetKey("MouseTrails", trails); }
bool CFileMouseSettings::SetTrails(int32_t trails) { return SetKey("MouseTrails", trails); }

bool CFileMouseSettings::GetAccel(MouseAccel& accel) {
  // Stops at the first key it cannot read; elements already read stay overwritten in `accel`.
  return GetKey("MouseThreshold1", accel.v[0]) && GetKey("MouseThreshold2", accel.v[1]) &&
         GetKey("MouseAccel", accel.v[2]);
}

bool CFileMouseSettings::SetAccel(const MouseAccel& accel) {
  // The three writes are separate; a failure leaves the earlier keys written.
  return SetKey("MouseThreshold1", accel.v[0]) && SetKey("MouseThreshold2", accel.v[1]) &&
         SetKey("MouseAccel", accel.v[2]);
}

// ---------------------------------------------------------------------------
// Running gsettings.

int CSpawnRunner::Run(const std::vector<std::string>& argv, std::string& out) {
  out.clear();
  if (argv.empty()) return -1;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child except the copy duplicated onto its
  // standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or read would never see end-of-file when the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // posix_spawnp returns its error instead of setting errno.
    errno = rc;
    return -1;
  }
  char buf[512];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      // Output past 64 KiB is still drained so the child never blocks on a full pipe; it is only
      // discarded.
      if (out.size() < 64 * 1024) out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(fds[0]);
  int status = 0;
  // Retries a wait cut short by a signal; any other failure gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by a signal counts as not run.
  return -1;
}

CGnomeMouseSettings::CGnomeMouseSettings(ICommandRunner* runner) : m_runner(runner) {}

bool CGnomeMouseSettings::Available(ICommandRunner* runner) {
  if (!runner) return false;
  std::string out;
  if (runner->Run({"gsettings", "list-keys", kSchema}, out) != 0) return false;
  // The keys this backend uses must all be there.
  auto has = [&](const char* key) {
    size_t pos = 0;
    const size_t len = std::strlen(key);
    while ((pos = out.find(key, pos)) != std::string::npos) {
      // Only a whole line matches, so "speed" is not found inside a longer key name.
      bool start = pos == 0 || out[pos - 1] == '\n';
      bool end = pos + len == out.size() || out[pos + len] == '\n' || out[pos + len] == '\r';
      if (start && end) return true;
      pos += len;
    }
    return false;
  };
  return has("double-click") && has("speed") && has("accel-profile");
}

bool CGnomeMouseSettings::SessionRunning(const EnvFn& env) {
  auto value = [&](const char* name) {
    const char* v = env ? env(name) : nullptr;
    return std::string(v ? v : "");
  };
  // XDG_CURRENT_DESKTOP is a colon-separated list such as "ubuntu:GNOME".
  bool gnome = !value("GNOME_DESKTOP_SESSION_ID").empty();
  const std::string desktops = value("XDG_CURRENT_DESKTOP");
  // The `<=` gives an empty string one empty name; a trailing colon also yields one, and neither
  // matches.
  for (size_t at = 0; !gnome && at <= desktops.size();) {
    size_t end = desktops.find(':', at);
    if (end == std::string::npos) end = desktops.size();
    std::string name = desktops.substr(at, end - at);
    // Names are compared case-insensitively, so "GNOME" matches.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    gnome = name == "gnome" || name == "gnome-classic" || name == "gnome-flashback";
    at = end + 1;
  }
  if (!gnome) return false;
  if (!value("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
  const std::string runtime = value("XDG_RUNTIME_DIR");
  std::error_code ec;
  // The error_code overload makes a missing directory return false instead of throwing.
  return !runtime.empty() && std::filesystem::is_socket(runtime + "/bus", ec);
}

bool CGnomeMouseSettings::Usable(ICommandRunner* runner, const EnvFn& env) {
  if (!SessionRunning(env) || !Available(runner)) return false;
  CGnomeMouseSettings gnome(runner);
  int32_t was = 0, seen = 0;
  if (!gnome.GetDoubleClickTime(was)) return false;
  // Moves one step away from 5000, so the probe stays near the old value: 400 becomes 401 and 5000
  // becomes 4999.
  const int32_t probe = was < 5000 ? was + 1 : was - 1;
  const bool written = gnome.SetDoubleClickTime(probe) && gnome.GetDoubleClickTime(seen) && seen == probe;
  // Restored whatever the check found; the result of the restore is ignored.
  gnome.SetDoubleClickTime(was);
  return written;
}

bool CGnomeMouseSettings::Get(const char* key, std::string& value) {
  std::string out;
  if (m_runner->Run({"gsettings", "get", kSchema, key}, out) != 0) return false;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  value = out;
  // Empty output counts as a failed read, even with exit status 0.
  return !value.empty();
}

bool CGnomeMouseSettings::Set(const char* key, const std::string& value) {
  std::string out;
  return m_runner->Run({"gsettings", "set", kSchema, key, value}, out) == 0;
}

namespace {
// gsettings prints typed values such as "400", "int32 400" or "0.5".
bool ParseGnomeNumber(std::string s, double& out) {
  // Keeps the last word, so "int32 400" parses as "400".
  size_t sp = s.rfind(' ');
  if (sp != std::string::npos) s = s.substr(sp + 1);
  if (s.empty()) return false;
  char* e = nullptr;
  out = std::strtod(s.c_str(), &e);
  // Any text after the number rejects it.
  return e && *e == 0 && std::isfinite(out);
}
}  // namespace

bool CGnomeMouseSettings::GetDoubleClickTime(int32_t& ms) {
  std::string v;
  double d;
  // The range check comes before the cast, which truncates toward zero.
  if (!Get("double-click", v) || !ParseGnomeNumber(v, d) || d < INT32_MIN || d > INT32_MAX) return false;
  ms = static_cast<int32_t>(d);
  return true;
}

bool CGnomeMouseSettings::SetDoubleClickTime(int32_t ms) { return Set("double-click", std::to_string(ms)); }

double CGnomeMouseSettings::SpeedToGnome(int32_t speed) {
  // 1 gives -0.9, 10 gives 0 and 20 gives 1.0; values outside 1..20 are first clamped.
  double d = (Clamp(speed, 1, 20) - 10) / 10.0;
  return std::min(1.0, std::max(-1.0, d));
}

int32_t CGnomeMouseSettings::SpeedFromGnome(double value) {
  value = std::min(1.0, std::max(-1.0, value));
  // Inverse of SpeedToGnome: 0.25 gives 12.5, which lround makes 13; -1.0 gives 0, which is
  // clamped to 1.
  return Clamp(static_cast<int32_t>(std::lround(value * 10.0 + 10.0)), 1, 20);
}

bool CGnomeMouseSettings::GetSpeed(int32_t& speed) {
  std::string v;
  double d;
  if (!Get("speed", v) || !ParseGnomeNumber(v, d)) return false;
  speed = SpeedFromGnome(d);
  return true;
}

bool CGnomeMouseSettings::SetSpeed(int32_t speed) {
  char text[32];
  // Two decimals, so speed 13 is sent as "0.30".
  std::snprintf(text, sizeof text, "%.2f", SpeedToGnome(speed));
  return Set("speed", text);
}

// Enhanced precision is pointer acceleration: "flat" is off, "default" and
// "adaptive" are on.
bool CGnomeMouseSettings::GetAccel(MouseAccel& accel) {
  std::string v;
  if (!Get("accel-profile", v)) return false;
  // Any other profile leaves `accel` untouched and reports the value unread.
  if (v == "'flat'") accel = MS_ACCEL_OFF;
  else if (v == "'default'" || v == "'adaptive'") accel = MS_ACCEL_ON;
  else return false;
  return true;
}

bool CGnomeMouseSettings::SetAccel(const MouseAccel& accel) {
  // Only the acceleration element decides; the thresholds are not stored.
  return Set("accel-profile", accel.v[2] != 0 ? "adaptive" : "flat");
}
