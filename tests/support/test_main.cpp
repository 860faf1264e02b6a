// Entry of every test program. Programs that link Qt create the application
// object on the offscreen platform in their own fixtures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // What the program records about this machine's files goes to a state
  // folder of this run, never the account's own (the programs the tests
  // start get a HOME of their own).
  const char* tmp = getenv("TMPDIR");
  std::string state = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/morvak-test-state-XXXXXX";
  if (!mkdtemp(state.data())) return 2;
  setenv("MORVAK_STATE_HOME", state.c_str(), 1);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(state, ignored);
  return result;
}
