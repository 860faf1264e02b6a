// The map of the house: which folder of the source tree may include which.
// Every quoted include of src/ and lib/ is resolved to its file (beside the
// including file, then below src/, then below lib/) and must run the way the
// map allows: down or sideways, never up. The map is written once, here.
//
//   src/base                 the ground: nothing but itself
//   lib/hidlane              nothing of src/
//   lib/menuex               the ground (its interface speaks the ground's
//                            record types); nothing else of src/
//   src/platform             the ground
//   src/platform/qt          the ground, src/platform
//   src/core/*               the ground, src/platform, lib/hidlane, the core;
//                            a device family's folder (src/core/device/<kind>)
//                            nothing of another family's
//   src/ui/controls          all the above
//   src/ui/common            all the above: what every ui folder shares (the
//                            panel contract, the message and popup dialogs)
//   src/ui/<feature>         all the above, the other feature folders; never
//                            src/ui/main
//   src/ui/main, src/ui      everything
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Room {
  std::string_view path;                 // folder, from the top of the tree
  std::vector<std::string_view> mayUse;  // folders (with their subfolders) it may include
};

constexpr std::string_view kGround = "src/base";
const std::vector<std::string_view> kCore = {kGround, "src/platform", "lib/hidlane", "src/core"};
const std::vector<std::string_view> kUiBelowFeatures = {kGround, "src/platform", "src/core", "lib/menuex",
                                                        "src/ui/controls"};
const std::vector<std::string_view> kUiFeature = {kGround,         "src/platform",  "src/core",
                                                  "lib/menuex",    "src/ui/controls", "src/ui/common",
                                                  "src/ui/keys",   "src/ui/lighting", "src/ui/macros",
                                                  "src/ui/panels", "src/ui/pictures"};

// The longest matching path names a file's room.
const std::vector<Room> kRooms = {
    {"lib/hidlane", {}},
    {"lib/menuex", {kGround}},  // its interface speaks the ground's HWND, POINT and COLORREF
    {kGround, {}},
    {"src/platform", {kGround}},
    {"src/platform/qt", {kGround, "src/platform"}},
    {"src/core", kCore},
    {"src/core/device/mouse", kCore},
    {"src/core/device/kb475", kCore},
    {"src/core/device/kb639", kCore},
    {"src/core/device/pad", kCore},
    {"src/ui/controls", kUiBelowFeatures},
    {"src/ui/common", kUiBelowFeatures},
    {"src/ui/keys", kUiFeature},
    {"src/ui/lighting", kUiFeature},
    {"src/ui/macros", kUiFeature},
    {"src/ui/panels", kUiFeature},
    {"src/ui/pictures", kUiFeature},
    {"src/ui/main", {"src", "lib"}},
    {"src/ui", {"src", "lib"}},
};

// Device families may not include one another, whatever the core allows.
const std::set<std::string_view> kFamilies = {"src/core/device/mouse", "src/core/device/kb475",
                                              "src/core/device/kb639", "src/core/device/pad"};

bool Within(std::string_view file, std::string_view folder) {
  return file.size() > folder.size() && file.substr(0, folder.size()) == folder && file[folder.size()] == '/';
}

const Room* RoomOf(std::string_view file) {
  const Room* best = nullptr;
  for (const Room& r : kRooms)
    if (Within(file, r.path) && (!best || r.path.size() > best->path.size())) best = &r;
  return best;
}

bool MayInclude(std::string_view from, std::string_view to) {
  const Room* a = RoomOf(from);
  const Room* b = RoomOf(to);
  if (!a || !b || a == b) return true;
  if (kFamilies.count(a->path) && kFamilies.count(b->path)) return false;
  return std::any_of(a->mayUse.begin(), a->mayUse.end(), [&](std::string_view f) { return Within(to, f); });
}

struct Include {
  std::string from, to;
};

// Every quoted include of the tree's source files that names one of its files.
std::vector<Include> ReadIncludes(const fs::path& top) {
  std::vector<fs::path> files;
  for (const char* dir : {"src", "lib"})
    for (const auto& e : fs::recursive_directory_iterator(top / dir)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(e.path());
    }
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  for (const fs::path& f : files) {
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, quoted)) continue;
      for (const fs::path& base : {f.parent_path(), top / "src", top / "lib"}) {
        const fs::path target = (base / m[1].str()).lexically_normal();
        if (!fs::is_regular_file(target)) continue;
        out.push_back({f.lexically_relative(top).generic_string(), target.lexically_relative(top).generic_string()});
        break;
      }
    }
  }
  return out;
}

TEST(TheHouse, EveryIncludeRunsTheWayTheMapAllows) {
  const std::vector<Include> includes = ReadIncludes(MORVAK_SOURCE_DIR);
  ASSERT_GT(includes.size(), 500u) << "the source tree was not found at " << MORVAK_SOURCE_DIR;
  std::set<std::string> wrong;
  for (const Include& i : includes)
    if (!MayInclude(i.from, i.to)) wrong.insert(i.from + " -> " + i.to);
  for (const std::string& w : wrong) ADD_FAILURE() << "runs the wrong way: " << w;
  std::printf("%zu includes, %zu of them the wrong way.\n", includes.size(), wrong.size());
  RecordProperty("wrong_way_includes", int(wrong.size()));
}

TEST(TheHouse, TheMapTellsUpFromDown) {
  const struct {
    const char* from;
    const char* to;
    bool allowed;
  } cases[] = {
      {"src/core/store/prolist.cpp", "src/base/types.h", true},
      {"src/core/store/prolist.cpp", "src/platform/folders.h", true},
      {"src/core/store/prolist.cpp", "src/ui/common/msgdlg.h", false},
      {"src/platform/ini.cpp", "src/core/store/macro.h", false},
      {"src/platform/qt/keytranslate.cpp", "src/base/keycodes.h", true},
      {"src/platform/qt/keytranslate.cpp", "src/core/keys/keyinfo.h", false},
      {"src/base/strutil.cpp", "src/platform/folders.h", false},
      {"src/base/strutil.cpp", "src/core/text/codepage.h", false},
      {"src/core/device/mouse/dev7163.cpp", "src/core/device/dev.h", true},
      {"src/core/device/mouse/dev7163.cpp", "src/core/device/pad/devpad.h", false},
      {"src/ui/keys/keymsdlg.cpp", "src/ui/macros/macrodlg.h", true},
      {"src/ui/keys/keymsdlg.cpp", "src/ui/main/devices.h", false},
      {"src/ui/controls/skin.cpp", "src/ui/panels/dpidlg.h", false},
      {"src/ui/controls/skin.cpp", "src/ui/common/msgdlg.h", false},
      {"src/ui/common/msgdlg.cpp", "src/ui/controls/skin.h", true},
      {"src/ui/common/msgdlg.cpp", "src/ui/main/mainrules.h", false},
      {"src/ui/common/msgdlg.cpp", "src/ui/keys/keymsdlg.h", false},
      {"src/ui/panels/sectiondlg.h", "src/ui/common/devpanel.h", true},
      {"src/ui/main/morvakdlg.cpp", "src/ui/keys/keymsdlg.h", true},
      {"lib/menuex/menuex.cpp", "src/ui/controls/menuex.h", false},
      {"lib/menuex/menuex.cpp", "src/ui/controls/popupscreens.h", false},
      {"lib/menuex/menuex.h", "src/base/types.h", true},
      {"lib/hidlane/hidlane.cpp", "src/base/types.h", false},
      {"src/ui/controls/menuex.cpp", "lib/menuex/menuex.h", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

}  // namespace
