// What a save of a macro file cut short by a hard kill leaves, settled by the
// next start wherever a save writes: in a macro folder that is a link to a
// folder elsewhere (the save writes where the link leads), and, on a disk
// without rename flags, the empty file a save had made to hold the new
// file's name before the rename that was to put the file there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/store/keepfile.h"
#include "core/store/macrofile.h"
#include "platform/folders.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x3C11A7;

// The bytes of a macro file holding `events`.
std::string MacroBytes(std::initializer_list<MACRO_EVENT> events) {
  ST_MACRO m = MakeMacro(u"Alpha", kId, events);
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  return image;
}

folders::ContentMark MarkOf(const std::string& bytes) {
  return {bytes.size(), folders::ContentDigest(folders::kDigestBasis, bytes.data(), bytes.size())};
}

// The names in `folder` and below, sorted, with what each holds.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    out.emplace_back(fs::relative(e.path(), folder).string(), std::string(std::istreambuf_iterator<char>(f), {}));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A save's temporary name for `target`, with a fixed end for its random part.
std::string SaveName(const std::string& target, const std::string& written, const std::string* known,
                     const char* end) {
  const folders::ContentMark w = MarkOf(written);
  folders::ContentMark k;
  if (known) k = MarkOf(*known);
  std::string name = folders::SaveFileTemplate(target, w, known ? &k : nullptr);
  name.replace(name.size() - folders::kTempRandomChars, folders::kTempRandomChars, end);
  return name;
}

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class MacroSaveLeftoversTest : public MacroFoldersTest {
 protected:
  TempDir m_elsewhere;  // where the macro folder's link leads
};

}  // namespace

// A macro folder that is a link to a folder elsewhere: a save of a macro in
// it (or in a folder below it) swaps the new file in beside the file where
// the link leads, so a kill right after the swap, or right after the move
// aside where the disk has no exchange, leaves the save's names there. The
// start settles them as it does in the data folder: the program's own old
// bytes go, the macro's file is in its place, and a file of the user's is
// kept under the kept name and told.
TEST_F(MacroSaveLeftoversTest, AStartSettlesWhatAKilledSaveLeftInALinkedMacroFolder) {
  const std::string oldBytes = MacroBytes({MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)});
  const std::string newBytes = MacroBytes({MakeMacroEvent('B', 1, 20), MakeMacroEvent('B', 0, 20)});
  const std::string userBytes = MacroBytes({MakeMacroEvent('U', 1, 30), MakeMacroEvent('U', 0, 30)});
  struct Case {
    const char* what;
    const char* sub;      // the folder below the linked one ("" for itself)
    bool placeEmpty;      // the kill left the macro's place empty (moved aside, no exchange)
    bool userFile;        // what the save took out of the place is not the program's
    std::string inPlace;  // what the macro's file holds after the start
    bool keptAside;       // the user's file kept under a kept name and told
  };
  const Case cases[] = {
      {"swapped, the old version the program's", "", false, false, newBytes, false},
      {"swapped in a folder below", "Sub", false, false, newBytes, false},
      {"moved aside without an exchange, the place empty", "", true, false, newBytes, false},
      {"swapped, the old file the user's", "", false, true, newBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Mac());
    fs::remove_all(m_elsewhere.path());
    fs::create_directories(m_elsewhere.path());
    m_box.Clear();
    ASSERT_EQ(symlink(m_elsewhere.path().c_str(), Mac().c_str()), 0);
    const std::string folder = m_elsewhere.path() + (*c.sub ? std::string("/") + c.sub : std::string());
    const std::string target = folder + "/Alpha.mcf";
    const std::string& out = c.userFile ? userBytes : oldBytes;
    // The new bytes under the save's marked name, or in place once swapped.
    if (c.placeEmpty) {
      Put(SaveName(target, newBytes, &oldBytes, "new111"), newBytes);
    } else {
      Put(target, newBytes);
    }
    Put(SaveName(target, newBytes, &oldBytes, "old222"), out);

    SettleSaveLeftovers(m_dir.dir());
    TellKeptAtLastEnd();

    const auto files = FilesBelow(m_elsewhere.path());
    const std::string rel = std::string(*c.sub ? std::string(c.sub) + "/" : "") + "Alpha.mcf";
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".morvak-save.") != std::string::npos; }),
              0);
    const auto place = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == rel; });
    ASSERT_NE(place, files.end());
    EXPECT_EQ(place->second, c.inPlace);
    const auto kept = std::find_if(files.begin(), files.end(), [](const auto& f) {
      return f.first.find(".replaced-") != std::string::npos;
    });
    EXPECT_EQ(kept != files.end(), c.keptAside);
    if (kept != files.end()) {
      EXPECT_EQ(kept->second, userBytes);
      EXPECT_EQ(m_box.Texts().size(), 1u);
    } else {
      EXPECT_EQ(files.size(), 1u);
    }
    fs::remove(Mac());
  }
}

// A folder import on a disk without rename flags writes each macro file
// beside its place and, where no rename replaces nothing, first makes an
// empty file of its own under the file's name, which the rename then
// replaces. A kill between the two leaves that empty file under the macro's
// name: the start puts the whole file the import wrote in its place, so that
// the macro loads; an empty file the user made before stays as it is.
TEST_F(MacroSaveLeftoversTest, AStartPutsTheFileAKilledImportWroteInPlaceOfTheEmptyFileItMadeForIt) {
  const std::string bytes = MacroBytes({MakeMacroEvent('C', 1, 15), MakeMacroEvent('C', 0, 15)});
  struct Case {
    const char* what;
    bool userEmptyFirst;  // the empty file was there before the import wrote its file
    bool loads;           // the macro loads after the start
  };
  const Case cases[] = {
      {"the empty file the import made", false, true},
      {"an empty file the user made before", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Mac());
    FreeMacroList();
    const std::string target = Mac("Imported/Alpha.mcf");
    std::string temp = folders::TempFileTemplate(target);
    temp.replace(temp.size() - folders::kTempRandomChars, folders::kTempRandomChars, "tmp333");
    if (c.userEmptyFirst) {
      Put(target, "");
      struct timespec past[2] = {{1000000, 0}, {1000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), past, AT_SYMLINK_NOFOLLOW), 0);
      Put(temp, bytes);
    } else {
      Put(temp, bytes);
      Put(target, "");
    }

    SettleSaveLeftovers(m_dir.dir());

    EXPECT_FALSE(fs::exists(temp));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), c.loads ? MACRO_RECORD_SIZE : 0u);
    ResetSkippedMacroFiles();
    LoadOrgMacros();
    EXPECT_EQ(FindMacro(kId) != nullptr, c.loads);
    EXPECT_EQ(SkippedMacroFiles(), c.loads ? 0 : 1);
  }
}
