// One reset of the program's global state for every test fixture: call
// testsupport::ResetGlobalState() first in SetUp, and in TearDown so that
// nothing a test installed outlives it. Afterwards the configuration (gVar,
// the current sensor, the default key tables and macro limits, the key
// configuration), the folders, the stores and the profile list (with its held links), the macro
// key and the count of skipped macro files, the texts and the text document,
// the device state the mouse shares (mode, DPI levels), the device nodes
// denied so far, the key-combination memory, the keyboard effect builder's
// random numbers, the INI cache and the captured log lines are as a fresh
// start finds them, and the sensor tables are built as LoadConfiguration
// builds them; logging is back to its default (debugger lines on standard
// error, no log file); no message box, dispatcher, mouse-settings backend,
// folder or listener is installed; the game-mode option comes from the
// current profile again. Worker threads are
// not touched: a test that starts one stops it.
#pragma once
#include <gtest/gtest.h>

namespace testsupport {

void ResetGlobalState();

// A test program whose code keeps more global state than the core (the
// windows' globals of the UI tests) registers its reset once, at start-up;
// ResetGlobalState runs it last.
void SetProgramGlobalReset(void (*reset)());

// The base of a fixture whose members install global state when they are
// made (a recording message box, the Qt dispatcher, a skin folder): the
// reset runs before the members are made and after they are gone, so SetUp
// and TearDown only set what the fixture needs.
class FreshGlobalsTest : public ::testing::Test {
 protected:
  FreshGlobalsTest() { ResetGlobalState(); }
  ~FreshGlobalsTest() override { ResetGlobalState(); }
};

}  // namespace testsupport
