// One reset of the program's global state for every test fixture: call
// testsupport::ResetGlobalState() first in SetUp, and in TearDown so that
// nothing a test installed outlives it. Afterwards the configuration (gVar,
// the current sensor, the default key tables and macro limits, the key
// configuration), the folders, the stores and the profile list, the texts,
// the device state the mouse shares (mode, DPI levels), the key-combination
// memory, the INI cache and the captured log lines are as a fresh start finds
// them, and the sensor tables are built as LoadConfiguration builds them;
// logging is back to its default (debugger lines on standard error); no
// message box, dispatcher or mouse-settings backend is installed; the
// game-mode option comes from the current profile again. Worker threads are
// not touched: a test that starts one stops it.
#pragma once

namespace testsupport {

void ResetGlobalState();

}  // namespace testsupport
