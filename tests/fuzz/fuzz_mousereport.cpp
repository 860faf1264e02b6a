// Feeds arbitrary bytes to the readers of the mouse's reports: the
// notification report, the answer to the mode command and the general data
// block. Each must stay inside what arrived and give a value in its range.
#include <cstdint>
#include <cstdlib>

#include "core/device/mouse/msreport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WPARAM w = 0;
  if (NotifyReportToWParam(data, size, &w) && (size != 8 || data[0] != 7)) abort();

  const int mode = ModeFromAnswer(data, size);
  if (mode != 255 && (mode < 1 || mode > 3)) abort();

  const int sensor = SensorNumberFromGeneral(data, size);
  if (sensor < 0 || sensor > 0x3F) abort();

  // The level count comes from the configuration; try the ones it can hold.
  for (int levels = 0; levels <= 12; ++levels) {
    const int level = CurrentLevelFromGeneral(data, size, levels);
    if (level < -1 || level >= (levels > 10 ? 10 : levels)) abort();
  }
  return 0;
}
