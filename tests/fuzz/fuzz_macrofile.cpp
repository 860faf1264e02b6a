// Feeds arbitrary bytes to the macro file decoder in its three forms and
// reads what comes out the way the stores and encoders do.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/store/macrofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ST_MACRO rec;
  if (MacroFromImage(data, size, &rec)) {
    const int n = MacroEventCount(&rec);
    DWORD sum = 0;
    for (int i = 0; i < n; ++i) sum += rec.Events[i].wCode + rec.Events[i].Delay();
    (void)sum;
    (void)HasUnsupportedMouseKey(&rec, 0x7F);
    (void)std::char_traits<char16_t>::length(rec.szName);
    (void)IsSafeFileName(std::u16string_view(rec.szName, std::char_traits<char16_t>::length(rec.szName)));
  }
  // Images of any size go through the decoder of a whole record too.
  if (size >= MACRO_RECORD_SIZE) {
    DecodeMacroFile(data, &rec);
    unsigned char image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&rec, image);
  }
  return 0;
}
