// Where the desktop's mouse settings live: wheel lines, double-click time,
// pointer speed, enhanced precision and pointer trails.
//
// A backend carries the values: GNOME's settings (gsettings, run with an
// argument list) where its mouse schema exists, otherwise a file in the user
// data folder that keeps them. Tests install a recording backend
// (tests/support/recordingmouse.h). The record
// of a mouse mode and the rules of applying it are in core/store/mousesys.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The acceleration triple (first threshold, second threshold, acceleration)
// that stands for enhanced precision on and off.
struct MouseAccel {
  int32_t v[3];
  friend bool operator==(const MouseAccel&, const MouseAccel&) = default;
};
constexpr MouseAccel MS_ACCEL_ON{{6, 10, 1}};
constexpr MouseAccel MS_ACCEL_OFF{{0, 0, 0}};

// Bits naming the fields, for what a backend can carry and what was applied.
constexpr unsigned MSF_DBCLICK = 0x01;
constexpr unsigned MSF_WHEEL = 0x02;
constexpr unsigned MSF_PRECISION = 0x04;
constexpr unsigned MSF_SPEED = 0x08;
constexpr unsigned MSF_TRAILS = 0x10;
constexpr unsigned MSF_ALL = 0x1F;

// Where the values live. Each getter returns false when it cannot read the
// value; each setter returns false when the value was not stored.
class IMouseSettingsBackend {
 public:
  virtual ~IMouseSettingsBackend() = default;
  virtual const char* Name() const = 0;
  // The fields this backend can carry at all.
  virtual unsigned Supported() const = 0;
  virtual bool GetDoubleClickTime(int32_t& ms) = 0;
  virtual bool SetDoubleClickTime(int32_t ms) = 0;
  virtual bool GetWheelLines(int32_t& lines) = 0;
  virtual bool SetWheelLines(int32_t lines) = 0;
  virtual bool GetAccel(MouseAccel& accel) = 0;
  virtual bool SetAccel(const MouseAccel& accel) = 0;
  virtual bool GetSpeed(int32_t& speed) = 0;
  virtual bool SetSpeed(int32_t speed) = 0;
  virtual bool GetTrails(int32_t& trails) = 0;
  virtual bool SetTrails(int32_t trails) = 0;
};

// The backend in use: the one installed, or the default one chosen on first
// use (GNOME where CGnomeMouseSettings::Usable says so; the file backend
// otherwise, and always under MORVAK_TEST so tests never touch the real
// desktop).
IMouseSettingsBackend* MouseSettingsBackend();
// Installs a backend (not owned); null returns to the default one.
void SetMouseSettingsBackend(IMouseSettingsBackend* backend);
// The user data folder (with its trailing '/') that the file backend keeps
// its file in; set at start-up once the folder exists.
void SetMouseSettingsFolder(const std::string& dir);
constexpr const char* MOUSE_SETTINGS_FILE = "mousesys.ini";

// Keeps the values in a small INI file ("mousesys.ini" in the user data folder).
class CFileMouseSettings : public IMouseSettingsBackend {
 public:
  explicit CFileMouseSettings(std::string path);
  const char* Name() const override { return "file"; }
  unsigned Supported() const override { return MSF_ALL; }
  bool GetDoubleClickTime(int32_t& ms) override;
  bool SetDoubleClickTime(int32_t ms) override;
  bool GetWheelLines(int32_t& lines) override;
  bool SetWheelLines(int32_t lines) override;
  bool GetAccel(MouseAccel& accel) override;
  bool SetAccel(const MouseAccel& accel) override;
  bool GetSpeed(int32_t& speed) override;
  bool SetSpeed(int32_t speed) override;
  bool GetTrails(int32_t& trails) override;
  bool SetTrails(int32_t trails) override;
  void SetPath(std::string path);
  std::string Path();

 private:
  bool GetKey(const char* key, int32_t& out);
  bool SetKey(const char* key, int32_t value);
  std::mutex m_lock;
  std::string m_path;
};

// Runs a program with an argument list (never through a shell) and captures
// its standard output. Returns the exit status, or -1 when it could not run.
class ICommandRunner {
 public:
  virtual ~ICommandRunner() = default;
  virtual int Run(const std::vector<std::string>& argv, std::string& out) = 0;
};

// The real runner: posix_spawnp with the arguments as given, standard output
// captured through a pipe, standard error discarded.
class CSpawnRunner : public ICommandRunner {
 public:
  int Run(const std::vector<std::string>& argv, std::string& out) override;
};

// GNOME's mouse settings through gsettings. Double-click time, pointer speed
// (1-20 mapped onto -1..1) and enhanced precision (adaptive or flat
// acceleration) are carried; GNOME has no wheel-lines or trails setting.
class CGnomeMouseSettings : public IMouseSettingsBackend {
 public:
  static constexpr const char* kSchema = "org.gnome.desktop.peripherals.mouse";
  explicit CGnomeMouseSettings(ICommandRunner* runner);  // not owned
  // True when gsettings runs and knows the schema.
  static bool Available(ICommandRunner* runner);
  // Reads an environment variable; null when unset.
  using EnvFn = std::function<const char*(const char*)>;
  // True when a GNOME session runs with a session bus: the desktop named in
  // XDG_CURRENT_DESKTOP (or GNOME_DESKTOP_SESSION_ID set), and the bus in
  // DBUS_SESSION_BUS_ADDRESS or at $XDG_RUNTIME_DIR/bus. Without them gsettings
  // "succeeds" into a memory store that nothing reads.
  static bool SessionRunning(const EnvFn& env);
  // True when the values would reach the desktop: a GNOME session with its bus,
  // the schema, and a test write of the double-click time that a second
  // gsettings reads back (the old value is put back at once).
  static bool Usable(ICommandRunner* runner, const EnvFn& env);
  const char* Name() const override { return "gnome"; }
  unsigned Supported() const override { return MSF_DBCLICK | MSF_PRECISION | MSF_SPEED; }
  bool GetDoubleClickTime(int32_t& ms) override;
  bool SetDoubleClickTime(int32_t ms) override;
  bool GetWheelLines(int32_t&) override { return false; }
  bool SetWheelLines(int32_t) override { return false; }
  bool GetAccel(MouseAccel& accel) override;
  bool SetAccel(const MouseAccel& accel) override;
  bool GetSpeed(int32_t& speed) override;
  bool SetSpeed(int32_t speed) override;
  bool GetTrails(int32_t&) override { return false; }
  bool SetTrails(int32_t) override { return false; }

  static double SpeedToGnome(int32_t speed);
  static int32_t SpeedFromGnome(double value);

 private:
  bool Get(const char* key, std::string& value);
  bool Set(const char* key, const std::string& value);
  ICommandRunner* m_runner;
};

