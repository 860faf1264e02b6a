// Macro files in the user data folder for a test: one made as the editor
// makes it, and the files that carry an identifier, for the rule that a key
// names its macro only where exactly one file does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/store/macro.h"
#include "core/store/macrofile.h"

namespace testsupport {

// A macro file the user made in the editor in an earlier run, under its
// name, with events of its own; its identifier.
inline DWORD PutEditorMacroFile(const std::string& path, const char16_t* name, bool bullet = false) {
  ST_MACRO m{};
  NewMacroRecord(name, &m);
  m.Events[0] = MakeMacroEvent(bullet ? 1 : 'A' + (m.dwId % 26), 1, 30);
  m.Events[1] = MakeMacroEvent(bullet ? 1 : 'A' + (m.dwId % 26), 0, 40);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  EXPECT_EQ(save_macro_to_file_mcb(&m, path, 0), 1) << path;
  return m.dwId;
}

// The macro files below Mac and OrgMac (BMac and OrgMac for recoil macros)
// that carry `id`.
inline int FilesCarryingMacro(bool bullet, DWORD id) {
  int n = 0;
  for (const std::string& root : {bullet ? GetBulletDir() : GetMacroFolder(), GetOrgMacroFolder()}) {
    if (!std::filesystem::exists(root)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file() || !IsMacroFileName(e.path().filename().string(), bullet ? 1 : 0)) continue;
      ST_MACRO r{};
      if (ReadMacroFile(e.path().string(), &r) && r.dwId == id) ++n;
    }
  }
  return n;
}

}  // namespace testsupport
