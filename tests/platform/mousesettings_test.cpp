#include "platform/mousesettings.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include "support/recordingmouse.h"
#include "support/tempdir.h"
#include "support/globals.h"

namespace {

// A stand-in for the gsettings program: keeps the keys of the mouse schema
// and answers "list-keys", "get" and "set" as gsettings does; every argument
// list it is run with is kept.
class CFakeGsettings : public ICommandRunner {
 public:
  int Run(const std::vector<std::string>& argv, std::string& out) override {
    runs.push_back(argv);
    out.clear();
    if (argv.empty() || argv[0] != "gsettings") return -1;
    if (!schemaPresent) return 1;
    if (argv.size() == 3 && argv[1] == "list-keys" && argv[2] == CGnomeMouseSettings::kSchema) {
      for (const auto& [k, v] : keys) out += k + "\n";
      return 0;
    }
    if (argv.size() == 4 && argv[1] == "get" && argv[2] == CGnomeMouseSettings::kSchema) {
      auto it = keys.find(argv[3]);
      if (it == keys.end()) return 1;
      out = it->second + "\n";
      return 0;
    }
    if (argv.size() == 5 && argv[1] == "set" && argv[2] == CGnomeMouseSettings::kSchema) {
      if (failSet || !keys.count(argv[3])) return 1;
      if (memoryStore) return 0;
      const std::string& v = argv[4];
      keys[argv[3]] = argv[3] == "accel-profile" ? "'" + v + "'" : v;
      return 0;
    }
    return 1;
  }
  bool schemaPresent = true;
  bool failSet = false;
  bool memoryStore = false;  // "set" succeeds but nothing is kept
  std::map<std::string, std::string> keys{{"double-click", "400"},
                                          {"speed", "0.0"},
                                          {"accel-profile", "'default'"},
                                          {"left-handed", "false"}};
  std::vector<std::vector<std::string>> runs;
};

}  // namespace

TEST(GnomeMouseSettings, AvailableOnlyWithTheSchemaAndItsKeys) {
  CFakeGsettings gs;
  EXPECT_TRUE(CGnomeMouseSettings::Available(&gs));
  gs.keys.erase("accel-profile");
  EXPECT_FALSE(CGnomeMouseSettings::Available(&gs));
  gs.schemaPresent = false;
  EXPECT_FALSE(CGnomeMouseSettings::Available(&gs));
  EXPECT_FALSE(CGnomeMouseSettings::Available(nullptr));
}

// GNOME's settings are used only where they reach a running GNOME desktop:
// a GNOME session with its bus, and a test write read back by a second
// gsettings (without a session gsettings keeps writes in a memory store).
TEST(GnomeMouseSettings, UsableOnlyInAGnomeSessionWithABusAndAWriteThatHolds) {
  TempDir runtime;
  const std::string withBus = runtime.path();
  {
    // A socket named "bus" in the runtime folder, as the session bus has.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = runtime.file("bus");
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  using Env = std::map<std::string, std::string>;
  const Env gnomeWithBus{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}};
  struct Case {
    const char* what;
    Env env;
    bool memoryStore;  // writes succeed but a second gsettings does not see them
    bool failSet;
    bool usable;
  } cases[] = {
      {"GNOME with its bus address", gnomeWithBus, false, false, true},
      {"a GNOME variant in a list, the bus in the runtime folder",
       {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"XDG_RUNTIME_DIR", withBus}}, false, false, true},
      {"a GNOME session id only",
       {{"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}}, false,
       false, true},
      {"no desktop at all", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}}, false, false, false},
      {"another desktop", {{"XDG_CURRENT_DESKTOP", "KDE"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}}, false,
       false, false},
      {"GNOME without a bus", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_RUNTIME_DIR", "/nonexistent"}}, false, false,
       false},
      {"writes kept in memory only", gnomeWithBus, true, false, false},
      {"writes refused", gnomeWithBus, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFakeGsettings gs;
    gs.failSet = c.failSet;
    gs.memoryStore = c.memoryStore;
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(CGnomeMouseSettings::Usable(&gs, env), c.usable);
    EXPECT_EQ(gs.keys["double-click"], "400") << "the test write is undone";
  }
}

TEST(GnomeMouseSettings, ValuesMapOntoTheSchema) {
  CFakeGsettings gs;
  CGnomeMouseSettings b(&gs);
  EXPECT_EQ(b.Supported(), MSF_DBCLICK | MSF_SPEED | MSF_PRECISION);

  int32_t v = 0;
  ASSERT_TRUE(b.GetDoubleClickTime(v));
  EXPECT_EQ(v, 400);
  ASSERT_TRUE(b.SetDoubleClickTime(550));
  EXPECT_EQ(gs.keys["double-click"], "550");

  ASSERT_TRUE(b.GetSpeed(v));
  EXPECT_EQ(v, 10);  // GNOME's 0 is the middle of 1-20
  ASSERT_TRUE(b.SetSpeed(4));
  EXPECT_EQ(gs.keys["speed"], "-0.60");
  ASSERT_TRUE(b.GetSpeed(v));
  EXPECT_EQ(v, 4);

  MouseAccel a{};
  ASSERT_TRUE(b.GetAccel(a));
  EXPECT_EQ(a, MS_ACCEL_ON);  // 'default' counts as acceleration on
  ASSERT_TRUE(b.SetAccel(MS_ACCEL_OFF));
  EXPECT_EQ(gs.keys["accel-profile"], "'flat'");
  ASSERT_TRUE(b.GetAccel(a));
  EXPECT_EQ(a, MS_ACCEL_OFF);

  EXPECT_FALSE(b.GetWheelLines(v));
  EXPECT_FALSE(b.SetTrails(3));

  // Every run is gsettings with the schema and the key as separate arguments.
  for (const auto& argv : gs.runs) {
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ(argv[0], "gsettings");
    EXPECT_EQ(argv[2], CGnomeMouseSettings::kSchema);
  }
}

TEST(GnomeMouseSettings, SpeedMappingCoversTheRange) {
  const struct {
    int32_t speed;
    double gnome;
  } cases[] = {{1, -0.9}, {10, 0.0}, {20, 1.0}, {0, -0.9}, {25, 1.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CGnomeMouseSettings::SpeedToGnome(c.speed), c.gnome) << c.speed;
  }
  EXPECT_EQ(CGnomeMouseSettings::SpeedFromGnome(-1.0), 1);
  EXPECT_EQ(CGnomeMouseSettings::SpeedFromGnome(0.35), 14);  // rounded
  EXPECT_EQ(CGnomeMouseSettings::SpeedFromGnome(7.0), 20);
}

TEST(GnomeMouseSettings, FailuresAndOddAnswersAreNotValues) {
  CFakeGsettings gs;
  CGnomeMouseSettings b(&gs);
  gs.failSet = true;
  EXPECT_FALSE(b.SetDoubleClickTime(500));
  gs.keys["double-click"] = "int32 nonsense";
  int32_t v = 7;
  EXPECT_FALSE(b.GetDoubleClickTime(v));
  EXPECT_EQ(v, 7);
  gs.keys["accel-profile"] = "'weird'";
  MouseAccel a{};
  EXPECT_FALSE(b.GetAccel(a));
}

// The real runner passes each argument as it is: nothing a shell would read
// into a value changes what runs.
TEST(SpawnRunner, ArgumentsReachTheProgramUnchanged) {
  CSpawnRunner r;
  std::string out;
  EXPECT_EQ(r.Run({"printf", "%s|", "a b", "$(touch /tmp/morvak-never)", "x;y", "'q'"}, out), 0);
  EXPECT_EQ(out, "a b|$(touch /tmp/morvak-never)|x;y|'q'|");
  EXPECT_EQ(r.Run({"false"}, out), 1);
  EXPECT_EQ(r.Run({"/nonexistent/program"}, out), -1);
  EXPECT_EQ(r.Run({}, out), -1);
}

TEST(FileMouseSettings, KeepsValuesAcrossInstances) {
  TempDir d;
  const std::string path = d.file("mousesys.ini");
  {
    CFileMouseSettings f(path);
    int32_t v;
    EXPECT_FALSE(f.GetDoubleClickTime(v));  // no file yet: nothing to read
    ASSERT_TRUE(f.SetDoubleClickTime(620));
    ASSERT_TRUE(f.SetWheelLines(-1));
    ASSERT_TRUE(f.SetAccel(MS_ACCEL_ON));
    ASSERT_TRUE(f.SetSpeed(14));
    ASSERT_TRUE(f.SetTrails(5));
    ASSERT_TRUE(f.SetSpeed(12));  // rewriting keeps the other keys
  }
  CFileMouseSettings g(path);
  int32_t v = 0;
  ASSERT_TRUE(g.GetDoubleClickTime(v));
  EXPECT_EQ(v, 620);
  ASSERT_TRUE(g.GetWheelLines(v));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(g.GetSpeed(v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(g.GetTrails(v));
  EXPECT_EQ(v, 5);
  MouseAccel a{};
  ASSERT_TRUE(g.GetAccel(a));
  EXPECT_EQ(a, MS_ACCEL_ON);
  EXPECT_EQ(d.read("mousesys.ini"),
            "[Mouse]\r\nDoubleClickTime=620\r\nWheelScrollLines=-1\r\nMouseThreshold1=6\r\nMouseThreshold2=10\r\n"
            "MouseAccel=1\r\nMouseSpeed=12\r\nMouseTrails=5\r\n");
}

TEST(FileMouseSettings, DamagedFileAndMissingFolder) {
  TempDir d;
  d.write("mousesys.ini", "[Mouse]\nMouseSpeed=fast\nDoubleClickTime=99999999999\ngarbage\nMouseTrails= 3\n");
  CFileMouseSettings f(d.file("mousesys.ini"));
  int32_t v = 0;
  EXPECT_FALSE(f.GetSpeed(v));
  EXPECT_FALSE(f.GetDoubleClickTime(v));
  ASSERT_TRUE(f.GetTrails(v));
  EXPECT_EQ(v, 3);

  CFileMouseSettings none(d.file("missing/folder/mousesys.ini"));
  EXPECT_FALSE(none.SetSpeed(3));
  CFileMouseSettings unset("");
  EXPECT_FALSE(unset.SetSpeed(3));
}

// Tests never reach the real desktop: under MORVAK_TEST the default backend
// is the file one, in the folder given at start-up.
class MouseSettingsBackendTest : public testsupport::FreshGlobalsTest {};

TEST_F(MouseSettingsBackendTest, DefaultUnderTestsIsTheFile) {
  setenv("MORVAK_TEST", "1", 0);  // ctest sets it; a direct run of the suite too
  TempDir d;
  SetMouseSettingsFolder(d.dir());
  IMouseSettingsBackend* b = MouseSettingsBackend();
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->Name(), "file");
  ASSERT_TRUE(b->SetSpeed(7));
  EXPECT_NE(d.read(MOUSE_SETTINGS_FILE).find("MouseSpeed=7"), std::string::npos);

  CRecordingMouseSettings rec;
  SetMouseSettingsBackend(&rec);
  EXPECT_EQ(MouseSettingsBackend(), &rec);
}
