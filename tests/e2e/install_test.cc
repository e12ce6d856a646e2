// The door installed as a sysop installs it: cmake --install into a staging
// folder (DESTDIR) under a prefix of its own, the programs, samples and manual
// pages where a Linux system keeps them, the manual pages formatting without a
// warning, and the installed door running a call on the installed samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/scenario.h"
#include "tests/support/command_output.h"

namespace {

using e2e::DoorProcess;
using e2e::Line;

constexpr const char* Prefix = "/opt/zelvan";

// Runs a shell command; its standard output and error, and its exit status in `status`.
std::string run(const std::string& command, int& status) { return command_output(command + " 2>&1", &status); }

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    const std::string log =
        run("DESTDIR='" + stage_.root() + "' '" ZELVAN_CMAKE "' --install '" ZELVAN_BUILD_DIR "' --prefix " +
                Prefix,
            status);
    ASSERT_EQ(status, 0) << log;
  }
  std::string installed(const std::string& rel) const { return stage_.root() + Prefix + "/" + rel; }
  fixture::SystemDir stage_;
};

TEST_F(Installed, ProgramsSamplesAndManualPagesWhereASysopLooks) {
  std::vector<std::string> programs = {"zelvan", "zelvan-bridge", "zelvan-callbench"};
  // The command processor is installed once it is built.
  if (access(ZELVAN_BUILD_DIR "/jastek-command", X_OK) == 0) programs.push_back("jastek-command");
  for (const std::string& program : programs) {
    EXPECT_EQ(access(installed("bin/" + program).c_str(), X_OK), 0) << program;
  }
  for (const char* rel : {"share/zelvan/samples/PCB/PCBOARD.DAT", "share/zelvan/samples/DOOR/ZELVAN.CNF",
                          "share/zelvan/samples/README"}) {
    EXPECT_EQ(access(installed(rel).c_str(), R_OK), 0) << rel;
  }
  for (const std::string& page : programs) {
    SCOPED_TRACE(page);
    const std::string path = installed("share/man/man1/" + page + ".1");
    int status = -1;
    EXPECT_EQ(run("groff -man -Tutf8 -ww -z '" + path + "'", status), "");
    EXPECT_EQ(status, 0);
    const std::string shown = run("MANWIDTH=80 man -l '" + path + "'", status);
    EXPECT_EQ(status, 0) << shown;
    for (const char* section : {"SYNOPSIS", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}) {
      EXPECT_NE(shown.find(section), std::string::npos) << section;
    }
  }
  int status = -1;
  EXPECT_EQ(run("'" + installed("bin/zelvan") + "' --version", status),
            "zelvan 2.0 (Jastek 3.44 of 11-28-91)\n");
  EXPECT_EQ(status, 0);
}

TEST_F(Installed, InstalledDoorRunsACallOnTheInstalledSamples) {
  fixture::SystemDir system;
  int status = -1;
  const std::string copied =
      run("cp -r '" + installed("share/zelvan/samples") + "/.' '" + system.root() + "'", status);
  ASSERT_EQ(status, 0) << copied;
  e2e::RunOptions options = e2e::call_over(Line::Socket);
  options.program = installed("bin/zelvan");
  options.cwd = "DOOR";
  DoorProcess door(system, options);
  ASSERT_TRUE(door.wait_caller("Do you want to download SAMPLE.TXT?")) << door.transcript();
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(system.read("PCB/PCBOARD.SYS").size(), 144u);
  EXPECT_NE(system.read("PCB/CALLER").find("JOHN CALLER into The Zelvan at 14:05"), std::string::npos)
      << e2e::visible(system.read("PCB/CALLER"));
}

}  // namespace
