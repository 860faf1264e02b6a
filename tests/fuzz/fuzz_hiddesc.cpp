// Report descriptors come from devices: the reader must refuse any byte
// string cleanly and never give a length outside what a report can be.
#include <cstdint>
#include <cstdlib>

#include "../../lib/hidlane/hiddesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hidlane::HidDescriptorInfo info = hidlane::ParseReportDescriptor(data, size);
  if (!info.ok) {
    if (info.error.empty() || !info.collections.empty()) std::abort();
    return 0;
  }
  for (const auto& c : info.collections) {
    for (int len : {c.inputLength, c.outputLength, c.featureLength})
      if (len < 0 || len > 8193) std::abort();
    if ((c.inputLength == 0) != c.inputIds.empty()) std::abort();
  }
  return 0;
}
