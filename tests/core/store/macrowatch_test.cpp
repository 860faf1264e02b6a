// The folder watch's take-in under what sync tools and file managers do
// while the program runs: storms of moves, files that keep arriving, a
// linked macro folder whose disk goes away for a moment, folders made at any
// depth, and the program's own saves. Real file operations on the test's data
// folder (and on bindfs, a FUSE file system); the watch is driven as the
// program's event loop drives it: a take-in only when its descriptor is
// readable.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "platform/folders.h"
#include "store_fixture.h"
#include "support/fusemount.h"
#include "support/waituntil.h"

namespace {

namespace fs = std::filesystem;

// A small generator of its own, so that a run makes the same operations on
// every machine.
class Dice {
 public:
  explicit Dice(uint64_t start) : m_state(start * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return uint32_t(m_state >> 11);
  }
  size_t Below(size_t n) { return n ? Next() % n : 0; }
  bool OneIn(unsigned n) { return Below(n) == 0; }

 private:
  uint64_t m_state;
};

class MacroWatchTest : public MacroFoldersTest {
 protected:
  void TearDown() override {
    StopMacroFolderWatch();
    MacroFoldersTest::TearDown();
  }

  void Put(const std::string& rel, const char16_t* stored, DWORD id, char key) {
    ST_MACRO m = MakeMacro(stored, id, {MakeMacroEvent(key, 1, 10), MakeMacroEvent(key, 0, 10)});
    fs::create_directories(fs::path(Mac(rel)).parent_path());
    ASSERT_EQ(save_macro_to_file_mcb(&m, Mac(rel), 0), 1);
  }

  // A start of the program: the stores and what this run knew emptied, the
  // folders loaded (with what the last run kept of the homes), and followed
  // from then on.
  void StartProgram() {
    StopMacroFolderWatch();
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    LoadOrgMacros();
    ASSERT_TRUE(StartMacroFolderWatch());
  }

  // The event loop's turn: the watch takes the folders in when its
  // descriptor is readable, never otherwise. True when it was.
  static bool EventLoopTurn() {
    pollfd p{MacroFolderWatchFd(), POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    TakeInPendingMacroChanges();
    return true;
  }
  // Turns the event loop until nothing waits any more.
  static ::testing::AssertionResult Quiet() {
    return testsupport::WaitUntil([] { return !EventLoopTurn(); }, "the watch to have nothing waiting");
  }
  // Turns the event loop until `done` holds.
  static ::testing::AssertionResult Until(const std::function<bool()>& done, std::string_view what) {
    return testsupport::WaitUntil([&] {
      EventLoopTurn();
      return done();
    }, what);
  }
};

// ---- Files that keep arriving ----

std::function<void()> g_eachWalk;
void RunAtEachWalk(const char* line) {
  CaptureLine(line);
  if (g_eachWalk && std::string_view(line).find("skipped file") != std::string_view::npos) g_eachWalk();
}

// A sync tool brings a file while each take-in runs, eight in a row: every
// one of them is in the store once they stop coming, without any other
// change to wake the program.
TEST_F(MacroWatchTest, FilesThatKeepArrivingWhileTakeInsRunAreAllTakenIn) {
  fs::create_directories(Mac());
  std::ofstream(Mac(".mcf")) << "x";  // no walk loads it; each walk of Mac tells it
  StartProgram();
  int arrived = 0;
  g_eachWalk = [&] {
    if (arrived == 8) return;
    ++arrived;
    Put("Arrival " + std::to_string(arrived) + ".mcf", u"Arrival", 0x7000 + DWORD(arrived), 'A');
  };
  SetDebugSink(RunAtEachWalk);
  Put("First.mcf", u"First", 0x6fff, 'A');
  const bool allIn = Until([&] { return arrived == 8 && GetMacroCount() == 9; }, "every arrival in the store").operator bool();
  g_eachWalk = nullptr;
  SetDebugSink(CaptureLine);
  EXPECT_TRUE(allIn);
  for (DWORD id = 0x7001; id <= 0x7008; ++id) EXPECT_NE(FindMacro(id), nullptr) << std::hex << id;
}

// ---- Folders made while running, and the program's own saves ----

// Whether a file put at `path` starts a walk of the macro folders: each
// walk tells the file Mac holds that no walk loads.
size_t Walks() {
  std::lock_guard<std::mutex> g(g_capLock);
  return size_t(std::count_if(g_captured.begin(), g_captured.end(),
                              [](const std::string& l) { return l.find("skipped file") != std::string::npos; }));
}
bool Walked(const std::string& path) {
  const size_t before = Walks();
  std::ofstream(path) << "x";
  TakeInPendingMacroChanges();
  const bool walked = Walks() > before;
  fs::remove(path);
  TakeInPendingMacroChanges();
  return walked;
}

// Folders made while the program runs, deep below the macro folder, are
// watched exactly as deep as the same folders are from a start.
TEST_F(MacroWatchTest, AFolderMadeWhileRunningIsWatchedAsDeepAsAtAStart) {
  std::string chain;
  for (int d = 1; d <= 28; ++d) chain += (chain.empty() ? "" : "/") + std::string("d") + std::to_string(d);
  const auto folderAt = [&](int depth) {
    std::string f;
    for (int d = 1; d <= depth; ++d) f += "/d" + std::to_string(d);
    return Mac() + f;
  };
  fs::create_directories(folderAt(10));
  std::ofstream(Mac(".mcf")) << "x";
  StartProgram();
  fs::create_directories(Mac(chain));  // the folders below the tenth made while running
  ASSERT_TRUE(Quiet());
  std::vector<bool> whileRunning, atStart;
  for (int depth : {1, 2, 12, 23, 24, 25, 26, 28}) whileRunning.push_back(Walked(folderAt(depth) + "/x.mcf"));
  StartProgram();
  for (int depth : {1, 2, 12, 23, 24, 25, 26, 28}) atStart.push_back(Walked(folderAt(depth) + "/x.mcf"));
  EXPECT_EQ(whileRunning, atStart);
  EXPECT_TRUE(atStart.front());
}

// The program's own saves pass through temporary names beside the file;
// they start no take-in, the save's placing alone is a change.
TEST_F(MacroWatchTest, TheProgramsOwnTemporaryNamesStartNoTakeIn) {
  fs::create_directories(Mac());
  std::ofstream(Mac(".mcf")) << "x";
  StartProgram();
  const folders::ContentMark mark{12, 0x1234};
  for (const std::string& name : {fs::path(folders::SaveFileTemplate(Mac("Alpha.mcf"), mark, nullptr)).filename().string(),
                                  fs::path(folders::SaveFileTemplate(Mac("Alpha.mcf"), mark, &mark)).filename().string(),
                                  fs::path(folders::TempFileTemplate(Mac("Alpha.mcf"))).filename().string()}) {
    std::string made = name;
    std::replace(made.end() - 6, made.end(), 'X', 'q');
    SCOPED_TRACE(made);
    EXPECT_FALSE(Walked(Mac(made)));
  }
  EXPECT_TRUE(Walked(Mac("Alpha.mcf")));
}

}  // namespace
