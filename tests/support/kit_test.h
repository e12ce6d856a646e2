// A fresh kit for each test: the in-memory line, console and a settable clock,
// every record and the DOS layer at their defaults, and a scratch directory as
// the current one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

// Puts the kit into its start-up state on the in-memory platform; the clock reads `now`.
void reset_kit(const LocalTime& now = LocalTime{1991, 11, 28, 14, 5, 0, 0});

// A local call (no time prefix before the prompts) with 999 minutes allowed.
void local_call();

// A modem call on the in-memory line at COM`port`: `direct` drives the port itself, else through the BIOS.
void open_memory_line(bool direct = true, int port = 1);

// Runs init_kit_state on a command line given as words after the program name.
void init_with_args(std::initializer_list<const char*> words);

// A test fixture with reset_kit in SetUp and its own scratch directory as the current directory.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir;  // the scratch directory (host path)
  // Writes a file under the scratch directory.
  void write_file(const std::string& name, const std::string& bytes);
  // Reads a file under the scratch directory ("" when missing).
  std::string read_file(const std::string& name);
};
