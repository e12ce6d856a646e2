// The fatal path and the verifying operations that lead to it: the "$door.err"
// entry, what the sysop and the caller see, the 15-second pause, record reads
// and writes with their messages, the input error counter and the command
// length guard.
#include "kit/dos/failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/console/output.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_line.h"
#include "platform/settings.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/kit_test.h"

namespace {

using ::testing::ExitedWithCode;

constexpr const char* FatalNotice = "Fatal Error!  Returning to system...";
constexpr const char* PausePrompt = "(15 second delay) Press (Enter): \a\a";

class FailureTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    set_text(run.program_name, "Zelvan");
    set_text(run.kit_version, "3.44 of 11-28-91");
    call.exchange.bytes[ExDisplay] = '-';  // the host shows the call on the local screen
    memory_console.rows = 25;              // a sysop console, whose keyboard can end the pause
  }
  std::vector<std::string> error_log() { return file_lines(dir + "/$door.err"); }
  // The message line of the last entry, without its leading blank (a host path line may follow it).
  std::string last_message() {
    std::vector<std::string> lines = error_log();
    if (!lines.empty() && lines.back().rfind(" Host path [", 0) == 0) lines.pop_back();
    if (lines.empty() || lines.back().empty()) return "";
    return lines.back().substr(1);
  }
};

// ---- the fatal path ----

TEST_F(FailureTest, FatalExitWritesTheTwoLineEntryAndEndsWith99) {
  run.local_connect = false;
  set_text(call.full_name, "JOHN DOE");
  EXPECT_EXIT(
      {
        record_child_at_exit();
        savestr(call.host.node_text, "1");
        set_text(diagnostics.capture_file, "CAPTURE.TXT");
        capture_open();
        fatal_exit("Something broke");
      },
      ExitedWithCode(99), "");
  // What the caller was shown reached the capture file, which was closed (flushed) on the way out.
  std::string capture = read_file("CAPTURE.TXT");
  EXPECT_NE(capture.find("Something broke"), std::string::npos);
  EXPECT_NE(capture.find(FatalNotice), std::string::npos);
  std::vector<std::string> lines = error_log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "11-28-91 14:05 (1) JOHN DOE in Zelvan 3.44 of 11-28-91");
  EXPECT_EQ(lines[1], " Something broke");

  // The console: heading, the message, an empty line, the notice, then the pause prompt, in that order.
  ChildState child = read_child_state();
  std::size_t heading = child.output.find(lines[0] + "\r\n");
  std::size_t message = child.output.find("Something broke", heading + 1);
  std::size_t notice = child.output.find(FatalNotice);
  std::size_t prompt = child.output.find(PausePrompt);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_NE(message, std::string::npos);
  EXPECT_NE(child.output.find("\r\n\r\n", message), std::string::npos);
  EXPECT_LT(message, notice);
  EXPECT_LT(notice, prompt);
  EXPECT_NE(prompt, std::string::npos);
  // Nobody pressed a key: the whole 15 seconds (150 waits of 100 ms, each to the next clock step).
  EXPECT_GE(child.waited, 15000);
  EXPECT_LT(child.waited, 20000);
}

TEST_F(FailureTest, ALocalCallIsNotToldItReturnsToTheSystem) {
  run.local_connect = true;
  EXPECT_EXIT(
      {
        record_child_at_exit();
        fatal_exit("Local trouble");
      },
      ExitedWithCode(99), "");
  ChildState child = read_child_state();
  EXPECT_NE(child.output.find("Local trouble"), std::string::npos);
  EXPECT_EQ(child.output.find(FatalNotice), std::string::npos);
  EXPECT_EQ(last_message(), "Local trouble");
}

TEST_F(FailureTest, AWaitingLocalKeyEndsThePauseAndStaysUnread) {
  EXPECT_EXIT(
      {
        record_child_at_exit();
        run.local_connect = true;
        // Output before the pause takes one key per text into type-ahead; enough are left for the pause.
        memory_console.keys = std::string(60, 'x');
        fatal_exit("Key waiting");
      },
      ExitedWithCode(99), "");
  ChildState child = read_child_state();
  EXPECT_NE(child.output.find(PausePrompt), std::string::npos);
  EXPECT_LT(child.waited, 100);
  EXPECT_FALSE(child.keys.empty());
}

// Without a console no key can end the pause: the door ends at once, the caller is not kept waiting.
TEST_F(FailureTest, WithoutAConsoleThereIsNoPause) {
  EXPECT_EXIT(
      {
        record_child_at_exit();
        memory_console.rows = 0;
        fatal_exit("Nobody at the keyboard");
      },
      ExitedWithCode(99), "");
  ChildState child = read_child_state();
  EXPECT_NE(child.output.find("Nobody at the keyboard"), std::string::npos);
  EXPECT_EQ(child.output.find("(15 second delay)"), std::string::npos);
  EXPECT_LT(child.waited, 100);
}

// A failure met while the path reports one (a full disk under the caller log, or under the door's
// folder and so $door.err) is shown after the message, naming its file, and whatever was meant for
// the caller still reaches the line; the sysop's console still gets the heading and the message.
TEST_F(FailureTest, AFailureOnTheWayIsShownAndTheCallerStillGetsEverything) {
  struct Case {
    const char* what;
    const char* caller_log;  // the caller log's name; "" for none
    bool error_log_full;     // $door.err lies on a full disk
    const char* failed;      // the file the second failure names
  };
  const Case cases[] = {
      {"caller log on a full disk", "/dev/full", false, "/dev/full"},
      {"door folder full", "", true, "$door.err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/$door.err").c_str());
    if (c.error_log_full) {
      ASSERT_EQ(symlink("/dev/full", (dir + "/$door.err").c_str()), 0);
    }
    EXPECT_EXIT(
        {
          record_child_at_exit();
          open_memory_line();
          if (c.caller_log[0] != '\0') savestr(caller_log_state.caller_log_path, c.caller_log);
          show_plain_line("Already queued for the caller");
          fatal_exit("Something broke");
        },
        ExitedWithCode(99), "");
    ChildState child = read_child_state();
    const std::string second = std::string("on file [") + c.failed + "]";
    for (const std::string& text :
         {std::string("Already queued for the caller"), std::string("Something broke"),
          std::string(FatalNotice), std::string("Runtime error: 101 PC="), second}) {
      EXPECT_NE(child.line.find(text), std::string::npos) << text << "\n" << child.line;
      EXPECT_NE(child.output.find(text), std::string::npos) << text << "\n" << child.output;
    }
    EXPECT_LT(child.line.find("Something broke"), child.line.find(second));
    EXPECT_NE(child.output.find(" in Zelvan 3.44 of 11-28-91"), std::string::npos);
  }
}

// A failure about a file gives the sysop its host path: a third line in $door.err and on the console,
// never to the caller. A run-time I/O error names its file as well.
TEST_F(FailureTest, AFileFailureGivesTheHostPathToTheSysop) {
  struct Case {
    const char* what;
    void (*fail)();
    const char* message_start;
    const char* message_end;
    const char* file;
  };
  const Case cases[] = {
      {"can't open", [] { open_or_exit("NOFILE.SYS", 0, 9990); }, "Error: [9,990] Can't open: NOFILE.SYS", "",
       "NOFILE.SYS"},
      {"run-time I/O error", [] { kit_io_error_exit(2, "C:\\FILES\\$NODE$.ZIP"); },
       "Runtime error: 2 PC=", " on file [C:\\FILES\\$NODE$.ZIP]", "FILES/$NODE$.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/$door.err").c_str());
    EXPECT_EXIT(
        {
          record_child_at_exit();
          settings.dos_drive['C' - 'A'] = dir;
          open_memory_line();
          c.fail();
        },
        ExitedWithCode(99), "");
    std::vector<std::string> lines = error_log();
    ASSERT_EQ(lines.size(), 3u);
    const std::string message = lines[1].substr(1);
    EXPECT_EQ(message.substr(0, std::string(c.message_start).size()), c.message_start);
    EXPECT_EQ(message.substr(message.size() - std::string(c.message_end).size()), c.message_end);
    const std::string host_path = " Host path [" + dir + "/" + c.file + "]";
    EXPECT_EQ(lines[2], host_path);
    ChildState child = read_child_state();
    EXPECT_NE(child.output.find(host_path + "\r\n"), std::string::npos) << child.output;
    EXPECT_NE(child.line.find(message), std::string::npos);
    EXPECT_EQ(child.line.find("Host path"), std::string::npos);
  }
}

TEST_F(FailureTest, EntriesFollowTheLastLineOverwritingACtrlZMark) {
  write_file("$door.err", "old heading\r\n old message\r\n\x1a\x1a\x1a");
  EXPECT_EXIT(fatal_exit("Second"), ExitedWithCode(99), "");
  std::string all = read_file("$door.err");
  EXPECT_EQ(all.substr(0, 27), "old heading\r\n old message\r\n");
  std::vector<std::string> lines = error_log();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3].substr(0, 7), " Second");
  EXPECT_EQ(all.find('\x1a'), std::string::npos);
}

TEST_F(FailureTest, AnErrorLogThatCannotOpenIsSkipped) {
  ASSERT_EQ(mkdir((dir + "/$door.err").c_str(), 0755), 0);  // a directory in its place
  EXPECT_EXIT(
      {
        record_child_at_exit();
        fatal_exit("No log");
      },
      ExitedWithCode(99), "");
  EXPECT_NE(read_child_state().output.find("No log"), std::string::npos);
}

// A failure on the way out (here the console refusing output) must not run the path a second time.
TEST_F(FailureTest, TheFatalPathRunsOnlyOnce) {
  EXPECT_EXIT(
      {
        memory_console.fail_writes = true;
        fatal_exit("First failure");
      },
      ExitedWithCode(99), "");
  std::vector<std::string> lines = error_log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], " First failure");
}

TEST_F(FailureTest, MessagesExpandTheirArguments) {
  struct Case {
    const char* what;
    void (*fail)();
    const char* message;
  };
  const Case cases[] = {
      {"error_exit", [] { error_exit("plain words"); }, "Error: plain words"},
      {"cant_open_exit",
       [] {
         dos_open("C:\\PCB\\PCBOARD.DAT", 0);
         cant_open_exit(108);
       },
       "Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT"},
      {"open_or_exit", [] { open_or_exit("NOFILE.SYS", 0, 9990); }, "Error: [9,990] Can't open: NOFILE.SYS"},
      {"runtime_error_exit", [] { runtime_error_exit(203, 0x0012ABCDu); }, "Runtime error: 203 PC=0012:ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.fail(), ExitedWithCode(99), "");
    EXPECT_EQ(last_message(), c.message);
  }
}

// A message's argument values are put in as they stand, once: a file name that reads like a macro
// reaches $door.err, the caller log, the caller and the sysop as it is.
TEST_F(FailureTest, ArgumentValuesAreNeverScannedOnTheWay) {
  set_text(call.full_name, "JOHN DOE");
  EXPECT_EXIT(
      {
        record_child_at_exit();
        savestr(call.host.node_text, "7");
        savestr(caller_log_state.caller_log_path, "CALLER");
        open_memory_line();
        dos_open("C:\\@USER@$NODE$.DAT", 0);
        cant_open_exit(2);
      },
      ExitedWithCode(99), "");
  const std::string message = "Error: [2] Can't open: C:\\@USER@$NODE$.DAT";
  EXPECT_EQ(last_message(), message);
  const std::vector<std::string> log = file_lines(dir + "/CALLER");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("@USER@$NODE$.DAT"), std::string::npos) << log.back();
  ChildState child = read_child_state();
  EXPECT_NE(child.line.find(message), std::string::npos) << child.line;
  EXPECT_NE(child.output.find(message), std::string::npos) << child.output;
}

TEST_F(FailureTest, ErrorExitRingsTwiceBeforeThePath) {
  EXPECT_EXIT(
      {
        record_child_at_exit();
        error_exit("bells");
      },
      ExitedWithCode(99), "");
  EXPECT_EQ(read_child_state().output.substr(0, 4), "\a\a\r\n");
}

// ---- verified reads and writes ----

constexpr std::uint16_t RecordSize = 8;

class RecordTest : public FailureTest {
 protected:
  void SetUp() override {
    FailureTest::SetUp();
    write_file("USERS", "record-0record-1");  // two records of 8 bytes
  }
};

TEST_F(RecordTest, RecordsReadAndWriteWithinTheFile) {
  char buf[RecordSize + 1] = {};
  read_record("USERS", 1, buf, RecordSize);
  EXPECT_EQ(std::string(buf), "record-1");
  write_record_named("USERS", 0, "RECORD-0", RecordSize);
  write_record_named("USERS", 2, "record-2", RecordSize);  // one past the end appends
  EXPECT_EQ(read_file("USERS"), "RECORD-0record-1record-2");
  EXPECT_EQ(memory_console.output, "");
}

TEST_F(RecordTest, ReadsAndWritesOutsideTheFileEndTheProgram) {
  struct Case {
    const char* what;
    void (*fail)();
    const char* message;
  };
  const Case cases[] = {
      {"read at the record count",
       [] {
         char b[RecordSize];
         read_record("USERS", 2, b, RecordSize);
       },
       "Error: READ FAILURE, FN=USERS B=8 N=0 P=16"},
      {"read beyond",
       [] {
         char b[RecordSize];
         read_record("USERS", 3, b, RecordSize);
       },
       "Error: ATTEMPTED READ BEYOND EOF, FN=USERS N=3 EOF=2"},
      {"write beyond", [] { write_record_named("USERS", 4, "xxxxxxxx", RecordSize); },
       "Error: ATTEMPTED WRITE BEYOND EOF, FN=USERS N=4 EOF=2"},
      {"read of a missing file",
       [] {
         char b[RecordSize];
         read_record("NOUSERS", 0, b, RecordSize);
       },
       "Error: [9,999] Can't open: NOUSERS"},
      {"write to a missing file", [] { write_record_named("NOUSERS", 0, "xxxxxxxx", RecordSize); },
       "Error: [9,998] Can't open: NOUSERS"},
      {"short write",
       [] {
         std::int16_t h = dos_open("/dev/full", 1);
         write_exact(h, "0123456789", 10);
       },
       "Error: WRITE FAILURE, FN=/dev/full AX=0 CX=10"},
      {"write error",
       [] {
         std::int16_t h = dos_open("USERS", 2);
         fault_at(FaultPoint::FileOperation, 1, DosAccessDenied);
         write_exact(h, "0123456789", 10);
       },
       "Error: WRITE FAILURE, FN=USERS AX=65,535 CX=10"},
      {"read that fails every try",
       [] {
         std::int16_t h = dos_open("USERS", 0);
         dos_lseek(h, 8, 0);
         fault_at(FaultPoint::FileOperation, 1, DosLockViolation, 5);
         char b[RecordSize];
         read_exact(h, b, RecordSize);
       },
       "Error: READ FAILURE, FN=USERS B=8 N=65,535 P=8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.fail(), ExitedWithCode(99), "");
    EXPECT_EQ(last_message(), c.message);
  }
}

// Over 65535 records the count must not wrap to a small number and refuse a record that is there.
TEST_F(RecordTest, AFileOfMoreThan65535RecordsHoldsEveryRecordNumber) {
  write_file("BIG", std::string(65537, 'r'));
  // In a child, so that a refusal (the fatal path) fails this test rather than ending the run.
  EXPECT_EXIT(
      {
        char b = 0;
        read_record("BIG", 5, &b, 1);
        std::exit(b == 'r' ? 0 : 1);
      },
      ExitedWithCode(0), "");
}

// ---- the input error counter and the command length guard ----

TEST_F(FailureTest, TheTwentiethInputErrorEndsTheCall) {
  for (int i = 0; i < 19; ++i) count_input_error(20);
  EXPECT_FALSE(run.logoff);
  EXPECT_EQ(memory_console.output.find("Excessive Input Errors!"), std::string::npos);
  count_input_error(0);  // a reset starts the count again
  for (int i = 0; i < 19; ++i) count_input_error(20);
  EXPECT_FALSE(run.logoff);
  count_input_error(20);
  EXPECT_TRUE(run.logoff);
  EXPECT_NE(memory_console.output.find("Excessive Input Errors!"), std::string::npos);
}

TEST_F(FailureTest, CommandsLongerThan125CharactersAreRefused) {
  ShortString fits = short_text(std::string(125, 'A'));
  check_command_length(fits);
  EXPECT_EQ(fits.length, 125);
  EXPECT_EQ(memory_console.output, "");

  ShortString too_long = short_text(std::string(126, 'B'));
  check_command_length(too_long);
  EXPECT_EQ(too_long.length, 0);
  const std::string& out = memory_console.output;
  std::size_t warning = out.find("WARNING: COMMAND LINE TOO LONG!");
  std::size_t command = out.find(std::string(126, 'B'));
  std::size_t advice = out.find("PLEASE RE-CONFIGURE TO USE SHORTER DIRECTORY NAMES.");
  ASSERT_NE(warning, std::string::npos);
  ASSERT_NE(command, std::string::npos);
  ASSERT_NE(advice, std::string::npos);
  EXPECT_LT(warning, command);
  EXPECT_LT(command, advice);
}

}  // namespace
