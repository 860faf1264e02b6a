// Saves of the program's own files and of exports never replace what is not
// a regular file: a FIFO, a socket or a device node standing at the file's
// place, or named by a link there, stays as it is and the save fails.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/keys/keycfg.h"
#include "exchange_fixture.h"
#include "platform/folders.h"
#include "support/filekinds.h"

using testsupport::KindAt;
using testsupport::MakeNode;

TEST_F(ExchangeTest, NoSaveOrExportReplacesAFifoSocketOrDeviceNodeAtItsPlaceOrNamedByALinkThere) {
  TempDir elsewhere;
  PROFILE* cur = NewCurrent(u"Mine");
  std::filesystem::create_directories(m_dir.file("Mac"));
  const ST_MACRO macro = MakeMacro(u"m", 5);
  const struct {
    const char* what;
    std::string path;
    std::function<bool(const std::string&)> save;
  } saves[] = {
      {"curid.dct", g_ProList.CurIdPath(), [](const std::string&) { return g_ProList.WriteCurId() == 1; }},
      {"keycfg.kyg", KeyCfgPath(),
       [](const std::string&) {
         ST_KEYCFG k{};
         return WriteKeyCfgFile(&k, sizeof k);
       }},
      {"a macro file", m_dir.file("Mac/m.mcf"),
       [&](const std::string& p) { return save_macro_to_file_mcb(&macro, p, 0) == 1; }},
      {"a profile export", m_dir.file("Mine.bkm"),
       [&](const std::string& p) { return ExportProfileBkmTo(*cur, p, m_ui) == 1; }},
      {"a key configuration export", m_dir.file("keys.kyg"),
       [&](const std::string& p) { return ExportKeyCfgTo(*cur, p, m_ui) == 1; }},
  };
  for (const char* kind : {"fifo", "socket", "device"}) {
    for (const bool linked : {false, true}) {
      for (const auto& s : saves) {
        SCOPED_TRACE(std::string(s.what) + ", " + kind + (linked ? " named by a link" : " at its place"));
        std::filesystem::remove(s.path);
        const std::string node = linked ? elsewhere.file(std::string(kind) + "-" + std::to_string(&s - saves))
                                        : s.path;
        if (!MakeNode(kind, node)) {
          // Only root may make a device node.
          if (std::string(kind) != "device") ADD_FAILURE() << "cannot make a " << kind << ": " << std::strerror(errno);
          continue;
        }
        if (linked) {
          ASSERT_EQ(symlink(node.c_str(), s.path.c_str()), 0);
        }
        m_box.Clear();
        EXPECT_FALSE(s.save(s.path));
        EXPECT_EQ(KindAt(node), kind);
        EXPECT_EQ(KindAt(s.path), linked ? "link" : kind);
        if (std::string(s.what) == "curid.dct") {
          ASSERT_EQ(m_box.Texts().size(), 1u);
          EXPECT_NE(m_box.Texts()[0].find("curid.dct in the folder " + m_dir.dir() + " is not a file"),
                    std::string::npos)
              << m_box.Texts()[0];
        }
        std::filesystem::remove(s.path);
        if (linked) std::filesystem::remove(node);
      }
    }
  }
  for (const TempDir* folder : {&m_dir, &elsewhere})
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder->path()))
      EXPECT_FALSE(folders::IsTempFileName(e.path().filename().string())) << e.path();
  // With nothing in their way the same saves write their files.
  for (const auto& s : saves) EXPECT_TRUE(s.save(s.path)) << s.what;
}
