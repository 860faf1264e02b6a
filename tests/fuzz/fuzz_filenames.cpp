// Feeds arbitrary bytes to the readers of the names a folder walk finds on
// the disk (imported macro files and folders) and of the names the user
// types. A name that is taken is one safe path component of at most 39
// characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/strutil.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "platform/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  (void)folders::IsTempFileName(std::string(name));
  const std::string path(name);
  for (const std::u16string& taken : {ImportedItemName(path, false), ImportedItemName(path, true)}) {
    if (taken.empty()) continue;
    if (taken.size() > 39 || !IsSafeFileName(taken)) abort();
  }
  const std::u16string typed = FromUtf8(name);
  for (bool folder : {false, true}) {
    std::u16string made;
    if (ValidateMacroName(typed, folder, &made) == NameCheck::Ok && (made.size() > 39 || !IsSafeFileName(made)))
      abort();
  }
  return 0;
}
