// A data folder and a state folder of a fuzz target's own, below a fresh
// temporary folder, made and set as the program's (g_szAppDataDir,
// g_szStateDir), each path with its trailing '/'.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/app/gvar.h"

namespace fuzzsupport {

struct FOLDERS {
  std::string data, state;
};

// `name` tells the target's temporary folder from the others'.
inline FOLDERS MakeDataAndStateFolders(const std::string& name) {
  std::string tmpl = "/tmp/morvak-fuzz-" + name + "-XXXXXX";
  const std::string top = std::string(mkdtemp(tmpl.data())) + "/";
  const FOLDERS f{top + "data/", top + "state/"};
  std::filesystem::create_directories(f.data);
  std::filesystem::create_directories(f.state);
  g_szAppDataDir = f.data;
  g_szStateDir = f.state;
  return f;
}

}  // namespace fuzzsupport
