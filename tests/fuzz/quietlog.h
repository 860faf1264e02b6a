// The fuzz targets' log: the program's log lines and debug lines go nowhere,
// so that a run prints only what the fuzzer says.
#pragma once
#include "core/app/log.h"

namespace fuzzsupport {

inline void Quiet(const char*, ...) {}
inline void QuietLine(const char*) {}

// Sends the program's log nowhere (the debug sink is left to the target).
inline void QuietLog() { g_pfnLog = Quiet; }

}  // namespace fuzzsupport
