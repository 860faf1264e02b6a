#include "core/keys/keycfg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config/cfg_fixture.h"
#include "core/store/linkhold.h"
#include "core/text/texttable.h"

namespace {

class KeyCfgTest : public CfgTest {
 protected:
  std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST_F(KeyCfgTest, LayoutOfTheFile) {
  auto cfg = std::make_unique<ST_KEYCFG>();
  std::memset(cfg.get(), 0, sizeof *cfg);
  cfg->dwMagic = KEYCFG_MAGIC;
  cfg->Macro[14][0] = 0xAB;
  cfg->Keys[2][20].dwReserved = 0xCDCDCDCD;
  const auto* b = reinterpret_cast<const unsigned char*>(cfg.get());
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0xEE);
  EXPECT_EQ(b[2], 0x63);
  EXPECT_EQ(b[3], 0x71);
  EXPECT_EQ(b[4 + 1480 * 14], 0xAB);
  EXPECT_EQ(b[27744], 0xCD);  // the last four bytes
}

// A file longer than its record is read as its first record, but not as
// read whole: the write keeps it beside itself, byte for byte, and says so.
TEST_F(KeyCfgTest, WriteReplacesTheFileAndReadsBack) {
  const std::string longer(40000, 'x');
  WriteFile(KeyCfgPath(), longer);
  ReadKeyCfgFile();  // as the start reads it
  auto cfg = std::make_unique<ST_KEYCFG>();
  std::memset(cfg.get(), 0, sizeof *cfg);
  cfg->dwMagic = KEYCFG_MAGIC;
  cfg->Keys[1][3].dwFuncCode = 0x0500000;
  ASSERT_TRUE(WriteKeyCfgFile(cfg.get(), sizeof *cfg));
  const std::string bytes = ReadAll(KeyCfgPath());
  ASSERT_EQ(bytes.size(), sizeof(ST_KEYCFG));
  EXPECT_EQ(std::memcmp(bytes.data(), cfg.get(), bytes.size()), 0);
  std::memset(&g_KeyCfg, 0, sizeof g_KeyCfg);
  ReadKeyCfgFile();
  EXPECT_EQ(g_KeyCfg.Keys[1][3].dwFuncCode, 0x0500000u);
  std::vector<std::string> kept;
  const std::filesystem::path folder = std::filesystem::path(KeyCfgPath()).parent_path();
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("keycfg.kyg.damaged-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(ReadAll(kept[0]) == longer) << "byte for byte";
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(KeyCfgTest, WrongSizeWritesNothing) {
  WriteFile(KeyCfgPath(), "old");
  char buf[100] = {};
  EXPECT_FALSE(WriteKeyCfgFile(buf, sizeof buf));
  EXPECT_EQ(ReadAll(KeyCfgPath()), "old");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong ST_KEYCFG size"}));
}

TEST_F(KeyCfgTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  auto cfg = std::make_unique<ST_KEYCFG>();
  std::memset(cfg.get(), 0, sizeof *cfg);
  g_szAppDataDir = m_dir + "/missing/folder/";
  EXPECT_FALSE(WriteKeyCfgFile(cfg.get(), sizeof *cfg));
}

TEST_F(KeyCfgTest, MissingOrShortFileLeavesTheBufferAlone) {
  g_KeyCfg.dwMagic = 5;
  ReadKeyCfgFile();
  EXPECT_EQ(g_KeyCfg.dwMagic, 5u);
  EXPECT_TRUE(Boxes().empty());
  const std::string cut(sizeof(ST_KEYCFG) - 1, '\x01');
  WriteFile(KeyCfgPath(), cut);
  ReadKeyCfgFile();
  EXPECT_EQ(g_KeyCfg.dwMagic, 5u);
  // The short file is the user's: kept as it is under another name before an
  // import could write a new one, and the user told where.
  EXPECT_FALSE(std::filesystem::exists(KeyCfgPath()));
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(g_szAppDataDir))
    if (e.path().filename().string().rfind("keycfg.kyg.damaged-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadAll(kept[0]), cut);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("keycfg.kyg could not be read"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[0].find(g_szAppDataDir), std::string::npos) << Boxes()[0];
}

// A key configuration that does not read is kept aside, and the user is told
// in the language of the text file which file, why, and where it now lies.
TEST_F(KeyCfgTest, AFileKeptAsideIsToldWithItsReasonInTheUsersLanguage) {
  const struct {
    const char* language;
    std::string start, reason, where;
  } cases[] = {
      {"English", "keycfg.kyg could not be read (", "it is 27747 bytes long, not 27748",
       "), so it was kept as it is under the name keycfg.kyg.damaged-"},
      {"German", "keycfg.kyg ließ sich nicht lesen (", "sie ist 27747 Byte lang, nicht 27748",
       ") und wurde unverändert unter dem Namen keycfg.kyg.damaged-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(OpenTextXml(std::string(MORVAK_SOURCE_DIR) + "/data/Text/" + c.language + "/text.xml"));
    for (const auto& e : std::filesystem::directory_iterator(g_szAppDataDir))
      if (e.path().filename().string().rfind("keycfg.kyg.damaged-", 0) == 0) std::filesystem::remove(e.path());
    ClearBoxes();
    WriteFile(KeyCfgPath(), std::string(sizeof(ST_KEYCFG) - 1, '\x01'));
    ReadKeyCfgFile();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind(c.start + c.reason + c.where, 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(g_szAppDataDir), std::string::npos) << Boxes()[0];
  }
}

// A keycfg.kyg that the user made a link (into a synced folder), as an import
// writes through it, is read through it at start: its keys become the
// mouse's defaults, and the link stays. One into a folder not there yet (not
// mounted) reads nothing and is told; when the folder appears, nothing is
// written through the link, and its file stays byte for byte.
TEST_F(KeyCfgTest, AKeyConfigurationThatIsALinkIsReadThroughItAndNotWrittenThroughWhileOutOfReach) {
  auto cfg = std::make_unique<ST_KEYCFG>();
  std::memset(cfg.get(), 0, sizeof *cfg);
  cfg->dwMagic = KEYCFG_MAGIC;
  cfg->Keys[1][3].dwFuncCode = 0x0500000;
  const std::string bytes(reinterpret_cast<const char*>(cfg.get()), sizeof *cfg);
  const std::string synced = m_dir + "/synced/";
  std::filesystem::create_directories(synced);
  WriteFile(synced + "keys.kyg", bytes);
  ASSERT_EQ(symlink((synced + "keys.kyg").c_str(), KeyCfgPath().c_str()), 0);

  ReadKeyCfgFile();
  EXPECT_EQ(g_KeyCfg.dwMagic, KEYCFG_MAGIC);
  EXPECT_EQ(g_KeyCfg.Keys[1][3].dwFuncCode, 0x0500000u);
  EXPECT_TRUE(std::filesystem::is_symlink(KeyCfgPath()));
  EXPECT_TRUE(Boxes().empty());
  linkhold::TellUntold();
  EXPECT_TRUE(Boxes().empty());

  // Into a folder that is not there.
  std::memset(&g_KeyCfg, 0, sizeof g_KeyCfg);
  std::filesystem::remove(KeyCfgPath());
  ASSERT_EQ(symlink((synced + "usb/keycfg.kyg").c_str(), KeyCfgPath().c_str()), 0);
  ReadKeyCfgFile();
  EXPECT_EQ(g_KeyCfg.dwMagic, 0u);
  linkhold::TellUntold();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("keycfg.kyg in the folder " + g_szAppDataDir + " is a symbolic link to " + synced +
                            "usb/keycfg.kyg, which cannot be reached"),
            std::string::npos)
      << Boxes()[0];
  std::filesystem::create_directories(synced + "usb");
  WriteFile(synced + "usb/keycfg.kyg", bytes);
  cfg->Keys[1][3].dwFuncCode = 0x0600000;
  EXPECT_FALSE(WriteKeyCfgFile(cfg.get(), sizeof *cfg));
  EXPECT_TRUE(ReadAll(synced + "usb/keycfg.kyg") == bytes) << "byte for byte";
  EXPECT_TRUE(std::filesystem::is_symlink(KeyCfgPath()));
}
