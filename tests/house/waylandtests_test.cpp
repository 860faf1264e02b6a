// The UI tests that run only on a Wayland compositor (they skip elsewhere)
// run on one: tests/CMakeLists.txt registers each of them as a wayland.* test
// on weston, and leaves their groups out of the display suites' registration
// on the X server, where they could only be skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TheTestRegistry, EveryTestThatSkipsOffWaylandRunsOnWestonAndOnlyThere) {
  const fs::path top = MORVAK_SOURCE_DIR;
  const std::string cmake = ReadText(top / "tests/CMakeLists.txt");
  ASSERT_FALSE(cmake.empty());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"re(set\(MORVAK_WAYLAND_ONLY_TESTS "([^"]*)"\))re")))
      << "the groups left to the compositor are named once";
  std::set<std::string> leftOut;
  const std::string filter = m[1];
  const std::regex group(R"((\w+)\.\*)");
  for (std::sregex_iterator g(filter.begin(), filter.end(), group), end; g != end; ++g)
    leftOut.insert((*g)[1]);

  // A test group, from its fixture class or test, to the cases of it.
  const std::regex declaration(R"(\bclass\s+(\w+)\b|\bTEST(?:_F)?\(\s*(\w+)\s*,\s*(\w+)\s*\))");
  const std::string skip = "GTEST_SKIP() << \"runs on a Wayland compositor";
  std::map<std::string, std::set<std::string>> cases;
  std::set<std::string> skipping;
  for (const auto& entry : fs::recursive_directory_iterator(top / "tests/ui")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = ReadText(entry.path());
    std::string group;  // the one declared last before the place read
    size_t read = 0;
    for (std::sregex_iterator d(text.begin(), text.end(), declaration), end;; ++d) {
      const size_t next = d == end ? text.size() : size_t(d->position());
      if (!group.empty() && text.substr(read, next - read).find(skip) != std::string::npos) skipping.insert(group);
      if (d == end) break;
      group = (*d)[1].matched ? (*d)[1].str() : (*d)[2].str();
      if ((*d)[3].matched) cases[group].insert((*d)[3]);
      read = next;
    }
  }
  ASSERT_FALSE(skipping.empty()) << "no test skips off Wayland: the search is at fault";
  for (const std::string& group : skipping) {
    SCOPED_TRACE(group);
    EXPECT_TRUE(leftOut.count(group)) << "its tests are registered on the X server, where they are skipped";
    ASSERT_FALSE(cases[group].empty());
    for (const std::string& name : cases[group])
      EXPECT_TRUE(std::regex_search(cmake, std::regex("\\b" + name + "\\b")))
          << name << " is not registered on weston";
  }
}

}  // namespace
