// The pauses the device protocols prescribe after (or, for a read, inside)
// a report, told from the report as the simulator's transcript holds it (the
// identifier first). Shared by the benchmarks that take a floor from a
// transcript.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "../lib/hidlane/sim/simapi.h"
#include "core/device/kb475/dev475.h"
#include "core/device/kb639/dev639.h"
#include "core/device/pad/devpad.h"

namespace benchpause {

// The pauses an apply owes after (or, for a read, inside) a report, by family.
using PauseRule = std::function<int(const SimReportInfo&, const std::vector<uint8_t>&)>;

inline PauseRule MousePauses(int cmdDelay) {
  return [cmdDelay](const SimReportInfo& info, const std::vector<uint8_t>& r) {
    if (info.kind != SIM_SET_FEATURE || !info.ok) return 0;
    if (r.size() == 6 && r[0] == 5) {
      const uint8_t c = r[1];
      const bool read = (c == 0x02 && r[2] == 0) || c == 0x11 || c == 0x21 || c == 0x31;
      return read ? cmdDelay : 0;
    }
    if (r.size() == 520 && r[0] == 4) {
      if (r[1] == 0x30 && r[2] == 0x02) return 22;        // macro block
      if ((r[1] & 0x0F) == 2 && r[3] == 0x50) return 22;  // key matrix
      if (r[1] == 0x32 && r[3] == 0x25) return 20;        // gun data
      if ((r[1] & 0x0F) == 1 && r[3] == 0x7B) return 20;  // general data
    }
    return 0;
  };
}

inline int Kb475Pause(const SimReportInfo& info, const std::vector<uint8_t>& r) {
  if (r.empty()) return 0;
  if (r[0] == KB475_CMD_REPORT_ID) return info.kind == SIM_SET_FEATURE ? 10 : 0;  // read command, then wait
  if (r[0] != KB475_DATA_REPORT_ID || r.size() < 2) return 0;
  if (info.kind == SIM_GET_FEATURE) return 10;  // the configuration block read
  switch (r[1]) {
    case 0x03: return 10;  // configuration block
    case 0x04: return 10;  // key matrix
    case 0x05: return 15;  // macro bank
    case 0x08: return 10;  // colour table
    case 0x09: return 15;  // per-key colours of two groups
    default: return 0;
  }
}

// The general data read, then the wait before writing it.
inline int PadPause(const SimReportInfo& info, const std::vector<uint8_t>& r) {
  return info.kind == SIM_GET_FEATURE && !r.empty() && r[0] == PAD_GENERAL_REPORT_ID ? 20 : 0;
}

// The key matrix read, then the wait before writing it.
inline int Kb639Pause(const SimReportInfo& info, const std::vector<uint8_t>& r) {
  return info.kind == SIM_GET_FEATURE && !r.empty() && r[0] == KB639_MATRIX_REPORT_ID ? 15 : 0;
}

}  // namespace benchpause
