// An import stopped by a hard kill at any moment (kill -9, a crash, the
// power going) with pro.dct and curid.dct links into another folder (a
// synced one, on each file system): after the next start's clean-up the
// links' files are whole, nothing of a save is left beside them, and every
// macro file the import wrote is whole.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "core/store/keepfile.h"
#include "exchange_fixture.h"
#include "platform/folders.h"
#include "support/fusemount.h"
#include "support/killateachchange.h"

namespace {

class ImportKillTest : public ExchangeTest, public ::testing::WithParamInterface<testsupport::FileSystemCase> {
 protected:
  void SetUp() override {
    m_on = std::make_unique<testsupport::OnFileSystem>(GetParam(), m_synced.path());
    if (!m_on->Unavailable().empty()) GTEST_SKIP() << m_on->Unavailable();
    ExchangeTest::SetUp();
    folders::RefuseAsFileSystemsDo(GetParam().refusals);
  }
  // The names below `folder` that begin with '.', and the files of another
  // length than a macro record.
  static std::vector<std::string> NotWholeBelow(const std::string& folder) {
    std::vector<std::string> found;
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string n = e.path().filename().string();
      if (n[0] == '.' || (e.is_regular_file() && e.file_size() != MACRO_RECORD_SIZE))
        found.push_back(e.path().string());
    }
    return found;
  }
  TempDir m_synced;
  std::unique_ptr<testsupport::OnFileSystem> m_on;  // unmounted before m_synced goes
};

}  // namespace

TEST_P(ImportKillTest, AnImportStoppedAtAnyMomentThroughLinksLeavesWholeFilesAndNothingOfItsSaves) {
  PROFILE* game = NewCurrent(u"Game");
  const DWORD alpha = Stored(u"Alpha")->dwId, bravo = Stored(u"Bravo", true)->dwId;
  SetMsKey(game, 0, 0, 2, FUN_TYPE_MACRO, alpha);
  SetMsKey(game, 1, 3, 5, FUN_TYPE_BULLET, bravo);
  m_ui.savePath = m_dir.file("Game.bkm");
  ASSERT_EQ(ExportProfileBkm(m_ui), 1);
  for (const char* name : {"pro.dct", "curid.dct"})
    ASSERT_EQ(symlink(m_synced.file(name).c_str(), m_dir.file(name).c_str()), 0) << name;
  FreshInstallation();
  NewCurrent(u"Other");
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);

  for (int kill = 0;; ++kill) {
    ASSERT_LT(kill, 5000) << "the import makes no end of changes";
    // An import into a fresh installation, killed before its change to the
    // disk number `kill`; the last one runs to its end.
    const testsupport::ChangeKill k = testsupport::KillAtChange(kill, [&] {
      FreshInstallation();
      NewCurrent(u"Other");
      m_ui.openPath = m_dir.file("Game.bkm");
      ImportProfileBkm(m_ui);
    });
    ASSERT_TRUE(k.traced) << k.why;
    ASSERT_TRUE(k.killed || k.finished) << k.why;
    // The next start.
    SettleSaveLeftovers(m_dir.dir());
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(m_synced.path()))
      beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"curid.dct", "pro.dct"})) << "after kill " << kill;
    EXPECT_EQ(std::filesystem::file_size(m_synced.file("pro.dct")), PRO_DCT_SIZE) << "after kill " << kill;
    EXPECT_EQ(std::filesystem::file_size(m_synced.file("curid.dct")), 4u) << "after kill " << kill;
    for (const char* name : {"pro.dct", "curid.dct"}) EXPECT_TRUE(std::filesystem::is_symlink(m_dir.file(name)));
    for (const char* folder : {"Mac", "BMac"})
      EXPECT_EQ(NotWholeBelow(m_dir.file(folder)), std::vector<std::string>{}) << "after kill " << kill;
    // The next importer starts as the program does: it reads what the kill left.
    FreshInstallation();
    const int loaded = g_ProList.LoadProfiles();
    EXPECT_TRUE(loaded == 1 || loaded == 2) << loaded << " after kill " << kill;
    g_ProList.ReadCurId();
    EXPECT_TRUE(m_box.Texts().empty()) << "after kill " << kill;
    if (k.finished) break;
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ImportKillTest, ::testing::ValuesIn(testsupport::kFileSystemCases),
                         testsupport::FileSystemCaseName);
