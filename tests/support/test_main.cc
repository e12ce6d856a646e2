// The main of every test program: GoogleTest's with the isolation between tests.
#include <gtest/gtest.h>

#include "tests/support/isolation.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  install_test_isolation();
  return RUN_ALL_TESTS();
}
