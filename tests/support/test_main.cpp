// Entry of every test program. Programs that link Qt create the application
// object on the offscreen platform in their own fixtures.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
