// Feeds arbitrary bytes to the reader of the pad's general data as the pad
// sends it back (the first 26 bytes) and patches it with the lighting of a
// pad block from the bytes after it (as a damaged pro.dct or import gives
// it), the way an apply does before it writes the data back. The data lives
// in a heap buffer of its exact size, so the sanitizers catch any access
// outside it; bytes 0 and 1 stay the pad's own, and nothing else the pad sent
// reaches what is written back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/device/pad/devpad.h"
#include "core/store/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    fuzzsupport::QuietLog();
    SetDebugSink(fuzzsupport::QuietLine);
    g_nDebugLevel = 1;  // the dump of what the pad sent runs too
    return true;
  }();
  (void)once;

  std::vector<BYTE> sent(PAD_GENERAL_LEN, 0);
  std::memcpy(sent.data(), data, std::min(size, PAD_GENERAL_LEN));
  auto profile = std::make_unique<PROFILE>();
  std::memset(profile.get(), 0, sizeof *profile);
  if (size > PAD_GENERAL_LEN)
    std::memcpy(&profile->Pad, data + PAD_GENERAL_LEN, std::min(size - PAD_GENERAL_LEN, sizeof profile->Pad));

  auto general = std::make_unique<BYTE[]>(PAD_GENERAL_LEN);
  std::memcpy(general.get(), sent.data(), PAD_GENERAL_LEN);
  HexDump(general.get(), PAD_GENERAL_LEN, 0, "General(Load): ");
  BuildPadGeneral(profile.get(), general.get());
  if (general[0] != sent[0] || general[1] != sent[1]) abort();

  // The same block over data of zeros gives the same bytes 2 to 25.
  auto zeros = std::make_unique<BYTE[]>(PAD_GENERAL_LEN);
  std::memset(zeros.get(), 0, PAD_GENERAL_LEN);
  BuildPadGeneral(profile.get(), zeros.get());
  if (std::memcmp(general.get() + 2, zeros.get() + 2, PAD_GENERAL_LEN - 2) != 0) abort();
  if (general[2] > PAD_LED_EFFECTS) abort();
  return 0;
}
