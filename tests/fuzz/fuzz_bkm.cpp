// Feeds arbitrary bytes to the checks of an exported profile (.bkm) and, for
// an image that passes, decodes its slots and moves the profile's keys the
// way an import does, without touching files.
// Inputs shorter than a whole file are laid over a valid image: the first
// bytes go to slot 0 (so slot records decode), the rest to the profile after its identifier.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/exchange/bkm.h"
#include "core/store/macrofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto checked = std::make_unique<ST_BKM>();
  (void)CheckBkmImage(data, size, checked.get());  // the size check on the raw input

  auto img = std::make_unique<ST_BKM>();
  if (size == BKM_FILE_SIZE) {
    std::memcpy(img.get(), data, size);
  } else {
    std::memset(img.get(), 0, sizeof *img);
    img->Profile.dwMagic = PROFILE_MAGIC;
    img->Profile.dwId = 1;
    const size_t slotPart = std::min(size, MACRO_RECORD_SIZE);
    if (slotPart) std::memcpy(img->Slot[0], data, slotPart);
    // After the magic and the identifier.
    if (size > slotPart)
      std::memcpy(reinterpret_cast<uint8_t*>(&img->Profile) + 12, data + slotPart,
                  std::min(size - slotPart, sizeof(PROFILE) - 12));
  }
  if (!CheckBkmImage(img.get(), sizeof *img, checked.get()).empty()) return 0;

  PROFILE& p = checked->Profile;
  CBkmKeyMapper keys(p);
  DWORD next = 0x100;
  for (const BKM_RECORD& r : DecodeBkmSlots(*checked)) {
    (void)IsSafeFileName(r.fileName);
    if (r.slot & 1)
      keys.Reset(r.rec.dwId, r.bullet);
    else
      keys.Remap(r.rec.dwId, next++, r.bullet);
  }
  keys.ResetDangling();
  for (int m = -1; m < MS_MODE_COUNT; ++m)
    for (int s = -1; s < MS_KEYSET_COUNT; ++s)
      if (KeyInfo* t = GetKeyTable(&p, m, s)) (void)t[MS_KEY_COUNT - 1].dwMacroId;
  (void)std::char_traits<char16_t>::length(p.szName);
  (void)std::char_traits<char16_t>::length(p.szSound);
  (void)p.Ms.Mode[p.Ms.nMode].Led.Entry[p.Ms.Mode[p.Ms.nMode].Led.dwEffect & 0xFF].nLevel1;
  return 0;
}
