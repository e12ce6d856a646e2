// Programs run for the caller: the command processor's arguments, the driver
// closed and opened again around it, the length limit and the result report.
#include "kit/display/run_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/exec.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "tests/support/kit_test.h"

namespace {

// A command processor that records its arguments (one a line) and its standard streams.
const char* const RecordingShell =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "a=$(readlink /proc/$$/fd/0) b=$(readlink /proc/$$/fd/1) c=$(readlink /proc/$$/fd/2)\n"
    "printf '%s\\n' \"$a\" \"$b\" \"$c\" > STREAMS.TXT\n"
    "[ -n \"$REPORT\" ] && printf '%s\\r\\n' \"$REPORT\" > '$DOOR.RES'\n"
    "exit 3\n";

class RunCommandTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    local_call();
    savestr(caller_log_state.caller_log_path, "CALLER");
    set_text(work_files.resume_file, "$DOOR.RES");
    write_file("SHELL.SH", RecordingShell);
    chmod((dir + "/SHELL.SH").c_str(), 0755);
    set_text(call.comspec, dir + "/SHELL.SH");
    // A modem call in direct mode on the in-memory line.
    open_memory_line();
    memory_console.output.clear();
    unsetenv("REPORT");
  }
};

TEST_F(RunCommandTest, TheProgramGetsWordsAsArgumentsAndTheLineIsHandedOver) {
  ASSERT_TRUE(serial.com_installed);
  set_text(call.first_name, "JOHN");
  set_text(call.input_line, "LEFT OVER");
  output.line_counter = 17;
  const int opens = memory_line.opens;
  const int restores = memory_line.restores;
  run_command("PROG @FIRST@ a;b `id` $(id) *  ? [x] ~ 'q' \"d\" &");
  EXPECT_EQ(read_file("ARGS.TXT"), "/c\nPROG\nJOHN\na;b\n`id`\n$(id)\n*\n?\n[x]\n~\n'q'\n\"d\"\n&\n");
  EXPECT_EQ(read_file("STREAMS.TXT"), "/dev/null\n/dev/null\n/dev/null\n");  // no sysop console
  EXPECT_EQ(memory_line.restores, restores + 1);
  EXPECT_EQ(memory_line.opens, opens + 1);
  EXPECT_TRUE(serial.use_bios);  // opened again in BIOS mode
  EXPECT_FALSE(serial.com_installed);
  EXPECT_EQ(call.input_line.length, 0);
  EXPECT_EQ(output.line_counter, 1);
}

TEST_F(RunCommandTest, TheResultReportIsShownOnceAndDeleted) {
  setenv("REPORT", "Scan complete: 0 viruses", 1);
  run_command("SCAN");
  unsetenv("REPORT");
  const std::string out = memory_console.output;
  EXPECT_NE(out.find("\aScan complete: 0 viruses"), std::string::npos) << out;
  EXPECT_EQ(read_file("$DOOR.RES"), "");
  memory_console.output.clear();
  show_results();
  EXPECT_EQ(memory_console.output, "");
}

TEST_F(RunCommandTest, ACommandTooLongRunsNothing) {
  write_file("$DOOR.RES", "left from before\r\n");
  set_text(call.first_name, "JOHN");
  const int opens = memory_line.opens;
  run_command(std::string(121, 'A') + "@FIRST@");  // 125 with "/c ", longer once expanded
  EXPECT_EQ(read_file("ARGS.TXT"), "");
  const std::string out = memory_console.output;
  EXPECT_NE(out.find("WARNING: COMMAND LINE TOO LONG!"), std::string::npos);
  EXPECT_NE(out.find("PLEASE RE-CONFIGURE TO USE SHORTER DIRECTORY NAMES."), std::string::npos);
  EXPECT_EQ(memory_line.opens, opens + 1);
  EXPECT_NE(out.find("left from before"), std::string::npos);

  run_command(std::string(122, 'B'));  // exactly 125: runs
  EXPECT_EQ(read_file("ARGS.TXT"), "/c\n" + std::string(122, 'B') + "\n");
}

// What runs and when, through the seam of running programs with no process started: the command
// processor COMSPEC names, given the words as arguments and /dev/null as its streams, runs while the
// driver is closed and the line put back for it, and the driver opens again only after it.
struct SeenRun {
  int runs = 0;
  std::string program;
  std::vector<std::string> args;
  bool stdio_given = false;
  bool driver_installed = true;
  int restores = 0;
  int opens = 0;
};
SeenRun seen;

std::uint16_t seen_with_line(const ChildSetup& setup, int* error) {
  ++seen.runs;
  seen.program = setup.program;
  seen.args = setup.args;
  seen.stdio_given = setup.stdio_fd >= 0 && !setup.foreground;
  seen.driver_installed = serial.com_installed;
  seen.restores = memory_line.restores;
  seen.opens = memory_line.opens;
  *error = 0;
  return 3;
}
void no_foreground(int, int) { ADD_FAILURE() << "a headless door hands no terminal over"; }
int no_console_run(const ChildSetup&, int*, std::string_view) {
  ADD_FAILURE() << "a command for the caller is not the sysop's shell";
  return -1;
}
std::uint16_t no_window_run(const ChildSetup&, int, int, const PtyRunHooks&) {
  ADD_FAILURE() << "a command for the caller runs in no window";
  return 1;
}
constexpr ExecOps SeenExec = {
    .foreground = no_foreground,
    .on_console = no_console_run,
    .in_pty = no_window_run,
    .with_line = seen_with_line,
};

TEST_F(RunCommandTest, TheProgramRunsWhileTheDriverIsClosed) {
  seen = SeenRun{};
  set_exec_ops(&SeenExec);
  set_text(call.first_name, "JOHN");
  const int restores = memory_line.restores;
  const int opens = memory_line.opens;
  run_command("PROG @FIRST@ x");
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.program, dir + "/SHELL.SH");
  EXPECT_EQ(seen.args, (std::vector<std::string>{"/c", "PROG", "JOHN", "x"}));
  EXPECT_TRUE(seen.stdio_given);
  EXPECT_FALSE(seen.driver_installed);
  EXPECT_EQ(seen.restores, restores + 1);
  EXPECT_EQ(seen.opens, opens);
  EXPECT_EQ(memory_line.opens, opens + 1);
  EXPECT_EQ(read_file("ARGS.TXT"), "");  // no process ran
}

}  // namespace
