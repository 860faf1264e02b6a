#include "platform/fileprefetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"
#include "support/waituntil.h"

namespace {

using Prefetch = folders::FilePrefetch<std::string>;

struct stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// A loader that reads the file and counts its loads; `gate` (when set) holds
// every load until it is opened.
struct Loader {
  std::mutex m;
  std::condition_variable changed;
  int entered = 0;  // loads begun
  int loads = 0;    // loads done
  bool open = true;

  Prefetch::Load Fn() {
    return [this](const std::string& path, std::string* out) {
      std::unique_lock<std::mutex> lock(m);
      ++entered;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
      lock.unlock();
      if (path.find("refused") != std::string::npos) return false;
      *out = TempDirRead(path);
      lock.lock();
      ++loads;
      changed.notify_all();
      return true;
    };
  }
  void WaitForLoads(int n) {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return loads >= n; }));
  }
  void WaitForBegun(int n) {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= n; }));
  }
  void SetOpen(bool o) {
    std::lock_guard<std::mutex> lock(m);
    open = o;
    changed.notify_all();
  }
  static std::string TempDirRead(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

}  // namespace

TEST(FilePrefetch, GivesTheLoadOfAFileOnlyWhileTheFileIsUnchanged) {
  TempDir d;
  const std::string a = d.write("a.bin", "first"), b = d.write("b.bin", "second"), c = d.write("c.bin", "third");
  const std::string refused = d.write("refused.bin", "x"), unlisted = d.write("unlisted.bin", "y");
  Loader loader;
  const std::vector<std::string> listed = {a, b, c, refused, d.file("missing.bin")};
  Prefetch prefetch([=] { return listed; }, loader.Fn(), 2, true);
  loader.WaitForLoads(3);

  std::string got;
  EXPECT_TRUE(prefetch.Take(StatOf(a), &got));
  EXPECT_EQ(got, "first");
  EXPECT_TRUE(prefetch.Take(StatOf(a), &got)) << "a result can be taken again";
  got.clear();
  EXPECT_TRUE(prefetch.TakeOnce(StatOf(a), &got));
  EXPECT_EQ(got, "first");
  EXPECT_FALSE(prefetch.Take(StatOf(a), &got)) << "a result taken once leaves the prefetch";

  // Rewritten after its load: the asker reads it.
  d.write("b.bin", "second, changed");
  EXPECT_FALSE(prefetch.Take(StatOf(b), &got));
  // The same size and content written anew still changes the file's stamp.
  struct stat before = StatOf(c);
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    d.write("c.bin", "third");
    return !(folders::FileStamp::Of(StatOf(c)) == folders::FileStamp::Of(before));
  }, "c.bin written anew has a new stamp"));
  EXPECT_FALSE(prefetch.Take(StatOf(c), &got));

  // A load that gave nothing, and a file that was not listed.
  EXPECT_FALSE(prefetch.Take(StatOf(refused), &got));
  EXPECT_FALSE(prefetch.Take(StatOf(unlisted), &got));
}

TEST(FilePrefetch, AFileAskedForBeforeAWorkerReachedItIsLeftToTheAsker) {
  TempDir d;
  const std::string a = d.write("a.bin", "first"), b = d.write("b.bin", "second");
  Loader loader;
  loader.SetOpen(false);  // the one worker holds the first file
  {
    Prefetch prefetch([=] { return std::vector<std::string>{a, b}; }, loader.Fn(), 1, true);
    loader.WaitForBegun(1);
    std::string got;
    EXPECT_FALSE(prefetch.Take(StatOf(b), &got));  // at once, without waiting for the worker
    loader.SetOpen(true);
    EXPECT_TRUE(prefetch.Take(StatOf(a), &got));  // in the worker's hands: waited for
    EXPECT_EQ(got, "first");
  }
  EXPECT_EQ(loader.loads, 1) << "the file left to the asker is not loaded by a worker";
}
