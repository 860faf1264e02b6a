// Feeds arbitrary bytes to the profile list as the content of pro.dct, then
// walks what was loaded the way the program does (key tables, texts).
// An input of even length is copied into every slot of a whole image (slot i
// with its identifier plus i), so short inputs reach the loader; odd lengths
// go in as they are and test the size check.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/prolist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Short inputs are spread over a whole image so the slots get filled.
  std::vector<uint8_t> image;
  const uint8_t* bytes = data;
  size_t length = size;
  if (size != PRO_DCT_SIZE && size > 0 && (size % 2) == 0) {
    image.assign(PRO_DCT_SIZE, 0);
    for (size_t i = 0; i < MAX_PROFILES; ++i) {
      uint8_t* slot = image.data() + i * PROFILE_SIZE;
      std::memcpy(slot, data, size < PROFILE_SIZE ? size : PROFILE_SIZE);
      const DWORD magic = PROFILE_MAGIC;
      if (data[0] & 1) std::memcpy(slot + 4, &magic, 4);
      DWORD id;
      std::memcpy(&id, slot + 8, 4);
      id += DWORD(i);
      std::memcpy(slot + 8, &id, 4);
    }
    bytes = image.data();
    length = image.size();
  }
  CProList list;
  list.LoadProfilesFromImage(bytes, length);
  list.ForEach([](PROFILE* p) {
    for (int m = -1; m < 3; ++m)
      for (int s = -1; s < 5; ++s) {
        KeyInfo* t = GetKeyTable(p, m, s);
        if (t) (void)t[MS_KEY_COUNT - 1].dwFuncCode;
      }
    (void)std::char_traits<char16_t>::length(p->szName);
    (void)std::char_traits<char16_t>::length(p->szSound);
  });
  if (list.GetCount()) list.SetCur(list.GetAt(list.GetCount() - 1));
  return 0;
}
