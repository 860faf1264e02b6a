// Feeds arbitrary bytes to the checks of a key-configuration file (.kyg) and
// decodes the slots of an image that passes, as an import does before it
// writes anything. Inputs of another size are laid over a valid image: the
// first bytes go to slot 0, the rest to the key tables.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/exchange/kyg.h"
#include "core/store/macrofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto img = std::make_unique<ST_KEYCFG>();
  (void)CheckKeyCfgImage(data, size, img.get());
  if (size != sizeof(ST_KEYCFG)) {
    std::memset(img.get(), 0, sizeof *img);
    img->dwMagic = KEYCFG_MAGIC;
    const size_t slotPart = std::min(size, KEYCFG_MACRO_SIZE);
    if (slotPart) std::memcpy(img->Macro[0], data, slotPart);
    if (size > slotPart) std::memcpy(img->Keys, data + slotPart, std::min(size - slotPart, sizeof img->Keys));
    if (!CheckKeyCfgImage(img.get(), sizeof *img, img.get()).empty()) return 0;
  } else if (!CheckKeyCfgImage(data, size, img.get()).empty()) {
    return 0;
  }
  for (const KYG_RECORD& r : DecodeKeyCfgSlots(*img)) {
    (void)IsSafeFileName(r.fileName);
    (void)MacroEventCount(&r.rec);
  }
  return 0;
}
