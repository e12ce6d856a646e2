// The caller log's 62-column lines, the kit's indented lines, the printer echo
// and its time-out, concurrent appends from many nodes, and the work-file names.
#include "kit/host/caller_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_console.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "tests/dos/dos_fixture.h"
#include "tests/fixtures/host_files.h"
#include "tests/host/host_texts.h"
#include "tests/support/kit_test.h"

namespace {

class CallerLogTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    printer_close();
    savestr(caller_log_state.caller_log_path, "CALLER");
    printer_path = dir + "/printer.out";
    settings.lpt[0] = printer_path;
  }
  void TearDown() override {
    printer_close();
    free_host_texts();
    KitTest::TearDown();
  }
  void printer_on(std::int16_t number = 1) {
    call.host.printer_number = number;
    caller_log_state.printer_echo_on = true;
    set_record_text(call.exchange.bytes, ExPrinter, 2, "-1");
  }
  std::string printed() {
    printer_close();
    return read_file("printer.out");
  }
  std::string printer_path;
};

// The file calls the kit makes on the log, seen through the files seam: each descriptor's calls in order.
std::map<int, std::vector<std::string>> file_calls;
std::int64_t watched_seek(int fd, std::int64_t offset, int method, int* dos_error) {
  file_calls[fd].push_back("seek");
  return posix_files_ops()->seek(fd, offset, method, dos_error);
}
int watched_read(int fd, void* buffer, int count, int* dos_error) {
  file_calls[fd].push_back("read");
  return posix_files_ops()->read(fd, buffer, count, dos_error);
}
int watched_write(int fd, const void* buffer, int count, int* dos_error) {
  file_calls[fd].push_back("write");
  return posix_files_ops()->write(fd, buffer, count, dos_error);
}
void watched_lock(int fd) {
  file_calls[fd].push_back("lock");
  posix_files_ops()->lock_for_append(fd);
}
void watched_close(int fd) {
  file_calls[fd].push_back("close");
  posix_files_ops()->close(fd);
}

// Two nodes appending at once keep whole lines only if the lock is taken before the end is looked
// for and held until the line is written and the file closed: every call of the append falls under it.
TEST_F(CallerLogTest, TheAppendLockCoversTheSeekToTheEndThroughTheClose) {
  write_file("CALLER", fixture::caller_log_line("EARLIER") + "\x1a");
  FilesOps watching = *posix_files_ops();
  watching.seek = watched_seek;
  watching.read = watched_read;
  watching.write = watched_write;
  watching.lock_for_append = watched_lock;
  watching.close = watched_close;
  file_calls.clear();
  set_files_ops(&watching);
  write_caller_log("LOGGED");
  set_files_ops(nullptr);
  EXPECT_EQ(fixture::caller_log_line("EARLIER") + fixture::caller_log_line("LOGGED"), read_file("CALLER"));
  int locked = 0;
  for (const auto& [fd, calls] : file_calls) {
    if (std::find(calls.begin(), calls.end(), "lock") == calls.end()) continue;
    ++locked;
    SCOPED_TRACE(::testing::PrintToString(calls));
    EXPECT_EQ("lock", calls.front());
    EXPECT_EQ("close", calls.back());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "seek"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "write"), calls.end());
  }
  EXPECT_EQ(1, locked);
}

// Each system call of an append to the log fails in turn (the n-th call at each injection point): the
// log then holds the line whole or not at all, never a part of it, and a line that is not there was
// reported (on the console, or through the fatal path).
TEST_F(CallerLogTest, EachFailingSystemCallOfAnAppendLeavesNoPartOfTheLine) {
  struct Case {
    FaultPoint point;
    int error;
    const char* name;
  };
  const Case cases[] = {
      {FaultPoint::FileOpen, EACCES, "open"},   {FaultPoint::FileOpen, EMFILE, "open"},
      {FaultPoint::FileRead, EIO, "read"},      {FaultPoint::FileWrite, ENOSPC, "write"},
      {FaultPoint::FileWrite, EIO, "write"},    {FaultPoint::FileWrite, EINTR, "write"},
      {FaultPoint::FileSeek, EIO, "lseek"},     {FaultPoint::FileLock, ENOLCK, "fcntl lock"},
      {FaultPoint::FileTruncate, EIO, "ftruncate"},
  };
  constexpr int NotReached = 3;  // the child's exit when the append made fewer calls there
  const std::string earlier = fixture::caller_log_line("EARLIER");
  const std::string logged = fixture::caller_log_line("LOGGED");
  int failed_calls = 0;
  for (const Case& c : cases) {
    for (int n = 1; n < 20; ++n) {
      SCOPED_TRACE(std::string(c.name) + " " + std::strerror(c.error) + " at call " + std::to_string(n));
      write_file("CALLER", earlier);
      std::remove((dir + "/CONSOLE.OUT").c_str());
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        faults_reset();
        fault_at(c.point, n, c.error);
        write_caller_log("LOGGED");
        const bool reached = fault_calls(c.point) >= n;
        faults_reset();
        write_file("CONSOLE.OUT", memory_console.output);
        _exit(reached ? 0 : NotReached);
      }
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == NotReached) break;
      ++failed_calls;
      // A fatal end logs its own report line after what the log held.
      const bool fatal = WEXITSTATUS(status) != 0;
      const std::string now = read_file("CALLER");
      const std::string after = now.substr(0, earlier.size()) == earlier ? now.substr(earlier.size()) : now;
      const bool whole = now == earlier + logged;
      const bool reported_fatally = fatal && after.find("Runtime error") != std::string::npos;
      EXPECT_TRUE(whole || after.empty() || reported_fatally) << ::testing::PrintToString(now);
      EXPECT_EQ(earlier, now.substr(0, earlier.size())) << "what the log held is kept";
      if (!whole) {
        EXPECT_EQ(std::string::npos, after.find("LOGGED")) << "no part of the line";
        EXPECT_TRUE(fatal || read_file("CONSOLE.OUT").find("DOS error") != std::string::npos)
            << "the line was lost without a word: " << read_file("CONSOLE.OUT");
      }
    }
  }
  EXPECT_GT(failed_calls, 5);
}

// The four texts are one to cut, one to pad with 52 blanks, one that fits exactly and an empty
// one. Each must take 64 bytes: 62 columns and CR LF.
TEST_F(CallerLogTest, LinesAreCutOrPaddedTo62Columns) {
  const std::string seventy(70, 'L');
  for (const std::string& text : {seventy, std::string("TEN CHARS!"), std::string(62, 'x'), std::string()}) {
    write_file("CALLER", "");
    write_caller_log(text);
    EXPECT_EQ(fixture::caller_log_line(text), read_file("CALLER"));
    EXPECT_EQ(64u, read_file("CALLER").size());
  }
}

TEST_F(CallerLogTest, LinesFollowTheOnesAlreadyThere) {
  write_file("CALLER", fixture::caller_log_line("FIRST"));
  write_caller_log("SECOND");
  write_caller_log("THIRD");
  EXPECT_EQ(fixture::caller_log_line("FIRST") + fixture::caller_log_line("SECOND") +
                fixture::caller_log_line("THIRD"),
            read_file("CALLER"));
}

// A disk that fills in the middle of a line leaves no cut line behind, whatever room it had: the
// lines already there stay, and the next node's line starts where a line starts.
TEST_F(CallerLogTest, ADiskThatFillsMidLineLeavesNoCutLine) {
  const std::string earlier = fixture::caller_log_line("EARLIER LINE");
  for (int room = 0; room <= 64; room += 4) {
    SCOPED_TRACE(room);
    write_file("CALLER", earlier);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      fault_disk_space(room);
      write_caller_log("A LINE THAT FINDS THE DISK FULL");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string log = read_file("CALLER");
    if (room < 64) {
      EXPECT_EQ(99, WEXITSTATUS(status));
      EXPECT_EQ(earlier, log);
    } else {
      EXPECT_EQ(0, WEXITSTATUS(status));
      EXPECT_EQ(earlier + fixture::caller_log_line("A LINE THAT FINDS THE DISK FULL"), log);
    }
  }
}

// A caller log that is a directory can never be written: one report for the call, not five tries and
// 15 s for every line; a log another node holds is tried again with the next line.
TEST_F(CallerLogTest, ACallerLogThatCannotBeWrittenCostsOneReport) {
  ASSERT_EQ(0, mkdir((dir + "/LOGDIR").c_str(), 0755));
  savestr(caller_log_state.caller_log_path, "LOGDIR");
  write_caller_log("LOST LINE");
  write_caller_log("ANOTHER LOST LINE");
  EXPECT_LT(memory_clock_waited_ms(), 3100);
  EXPECT_EQ(1, count_of(memory_console.output, "DOS error [ACCESS DENIED] on file [LOGDIR]"));

  reset_kit();  // another call
  savestr(caller_log_state.caller_log_path, "CALLER");
  dos.retry_count = 1;
  fault_at(FaultPoint::FileOperation, 1, DosSharingViolation);  // the open of the log
  write_caller_log("HELD BY ANOTHER NODE");
  write_caller_log("LOGGED");
  EXPECT_EQ(fixture::caller_log_line("LOGGED"), read_file("CALLER"));
}

// Names from the host's files (PCBOARD.SYS, the user file) with control bytes: each is logged visibly
// in one 64-byte record, and the line after it follows it (a Ctrl-Z no longer becomes the log's end).
TEST_F(CallerLogTest, HostileNamesAreLoggedVisiblyInOneRecord) {
  struct Case {
    std::string name;
    std::string logged;
  };
  const Case cases[] = {
      {"JOHN\x1a"
       "DOE",
       "JOHN^ZDOE"},
      {"JOHN\x1b[2JDOE", "JOHN^[[2JDOE"},
      {"BELL\a", "BELL^G"},
      {"BACK\bSPACE", "BACK^HSPACE"},
      {"TWO\r\nLINES", "TWO^M^JLINES"},
      {std::string("NUL\0X", 5), "NUL^@X"},
      {"DEL\x7f", "DEL^?"},
      {"PI\xe3", "PI\xe3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    write_file("CALLER", "");
    set_text(call.full_name, c.name);
    write_caller_log("$NAME$ Off Automatically");
    log_line("$2$ into The Zelvan at 14:05", false, {.text2 = c.name});
    EXPECT_EQ(fixture::caller_log_line(c.logged + " Off Automatically") +
                  fixture::kit_log_line(c.logged + " into The Zelvan at 14:05"),
              read_file("CALLER"));
  }
}

// Whatever bytes the names hold, every logged line adds one record of exactly 62 characters and CR LF
// with no control byte in it: a random table of names checked against the count of lines logged.
TEST_F(CallerLogTest, RecordsStay64BytesWhateverTheNames) {
  std::mt19937 random(21);
  write_file("CALLER", "");
  constexpr int Lines = 300;
  for (int i = 0; i < Lines; ++i) {
    std::string name(random() % 40, ' ');
    for (char& c : name) c = static_cast<char>(random() % 4 == 0 ? random() % 32 : random() % 256);
    set_text(call.full_name, name);
    write_caller_log(i % 2 == 0 ? "$NAME$ Off Abnormally" : "@USER@ @USER@ @USER@");
  }
  const std::string log = read_file("CALLER");
  ASSERT_EQ(static_cast<std::size_t>(Lines) * 64, log.size());
  for (int i = 0; i < Lines; ++i) {
    const std::string record = log.substr(static_cast<std::size_t>(i) * 64, 64);
    EXPECT_EQ("\r\n", record.substr(62)) << i;
    for (unsigned char c : record.substr(0, 62)) EXPECT_TRUE(c >= ' ' && c != 0x7f) << i << ": " << int(c);
  }
}

// Six blanks and 56 characters make up the 62 columns, so the last four of the sixty are lost.
TEST_F(CallerLogTest, KitLinesAreIndentedAndKeep56Characters) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('A' + i % 26);
  log_line(sixty, false);
  EXPECT_EQ("      " + sixty.substr(0, 56) + "\r\n", read_file("CALLER"));
  // Ties the fixture's helper to the literal line above, since the end-to-end tests search the log
  // with that helper.
  EXPECT_EQ(fixture::kit_log_line(sixty), read_file("CALLER"));
}

TEST_F(CallerLogTest, MacrosAreExpandedBeforeTheCut) {
  const std::string name(60, 'N');
  write_caller_log("AB$2$", {.text2 = name});
  EXPECT_EQ("AB" + std::string(60, 'N') + "\r\n", read_file("CALLER"));
}

TEST_F(CallerLogTest, AMissingLogLosesTheLineSilently) {
  savestr(caller_log_state.caller_log_path, "NOSUCHDIR\\CALLER");
  write_caller_log("LOST");
  freestr(caller_log_state.caller_log_path);
  write_caller_log("ALSO LOST");
  EXPECT_EQ("", read_file("CALLER"));
}

TEST_F(CallerLogTest, ThePrinterGetsEachLineWhileItsFlagIsOn) {
  printer_on();
  write_caller_log("PRINTED");
  freestr(caller_log_state.caller_log_path);  // without a caller log the printer still gets the line
  write_caller_log("STILL PRINTED");
  set_record_text(call.exchange.bytes, ExPrinter, 2, " 0");
  write_caller_log("NOT PRINTED");
  EXPECT_EQ("PRINTED\r\nSTILL PRINTED\r\n", printed());
}

TEST_F(CallerLogTest, PrinterNumberZeroPrintsNothing) {
  printer_on(0);
  write_caller_log("NOT PRINTED");
  EXPECT_EQ("", printed());
  EXPECT_TRUE(caller_log_state.printer_echo_on);
}

// The printer has its own limit: 126 characters and CR LF make 128 bytes. The cut leaves room for
// the line end, so "NEXT" starts on a new line.
TEST_F(CallerLogTest, ALongLineReachesThePrinterWithItsLineEnd) {
  printer_on();
  std::string long_text(200, 'P');
  write_caller_log(long_text);
  write_caller_log("NEXT");
  EXPECT_EQ(std::string(126, 'P') + "\r\nNEXT\r\n", printed());
}

TEST_F(CallerLogTest, APrinterThatFailsSwitchesItsEchoOff) {
  for (const std::string& device : {std::string("/dev/full"), dir + "/no/such/dir/printer"}) {
    settings.lpt[0] = device;
    printer_on();
    write_caller_log("LINE");
    EXPECT_EQ(" 0", std::string(record_text(call.exchange.bytes, ExPrinter, 2))) << device;
    EXPECT_FALSE(caller_log_state.printer_echo_on) << device;
    EXPECT_EQ(fixture::caller_log_line("LINE"), read_file("CALLER")) << "the log still gets the line";
    write_file("CALLER", "");
    printer_close();
  }
}

TEST_F(CallerLogTest, PrinterNumbersPickTheirOwnDevice) {
  std::string second = dir + "/second.out";
  settings.lpt[1] = second;
  printer_on(2);
  printer_echo("TWO\r\n");
  printer_close();
  EXPECT_EQ("TWO\r\n", read_file("second.out"));
  EXPECT_EQ("", read_file("printer.out"));
  EXPECT_FALSE(printer_put(10, 'x'));
}

// Forked processes append to one file at the same time. The total size, 30 x 150 x 64 = 288000
// bytes, shows a lost line; the check of each 64-byte slot shows a mixed one.
TEST_F(CallerLogTest, ConcurrentNodesLoseAndMixNoLine) {
  constexpr int Nodes = 30;
  constexpr int LinesEach = 150;
  for (int node = 0; node < Nodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < LinesEach; ++i) {
        char text[64];
        // The tail of stars depends on the node, so the reader can rebuild the whole line from its
        // two numbers. The longest is 18 + 19 = 37 characters, well under the 62 that would be
        // cut.
        std::snprintf(text, sizeof text, "NODE %02d LINE %04d %s", node, i,
                      std::string(node % 20, '*').c_str());
        write_caller_log(text);
      }
      // Leaves without running TearDown or the rest of the test program in the child.
      _exit(0);
    }
  }
  for (int node = 0; node < Nodes; ++node) {
    int status = 0;
    // Children are collected in whatever order they end, and all of them before the log is read.
    ASSERT_GT(wait(&status), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string log = read_file("CALLER");
  ASSERT_EQ(static_cast<std::size_t>(Nodes * LinesEach * 64), log.size());
  std::map<int, int> next_line;  // each node's lines arrive in its own order
  for (std::size_t at = 0; at < log.size(); at += 64) {
    std::string line = log.substr(at, 64);
    int node = -1, i = -1;
    ASSERT_EQ(2, std::sscanf(line.c_str(), "NODE %d LINE %d", &node, &i)) << line;
    char text[64];
    std::snprintf(text, sizeof text, "NODE %02d LINE %04d %s", node, i, std::string(node % 20, '*').c_str());
    ASSERT_EQ(fixture::caller_log_line(text), line);
    // A new map entry starts at 0, so a repeated, skipped or reordered line fails here.
    ASSERT_EQ(next_line[node], i) << "node " << node;
    ++next_line[node];
  }
  for (int node = 0; node < Nodes; ++node) EXPECT_EQ(LinesEach, next_line[node]);
}

TEST(FixedField, FillsWithBlanksThenCopies) {
  struct Case {
    std::string text;
    std::int16_t width;
    std::string field;
  };
  // Width 0 must write nothing, so the expected field there is two of the marks the buffer was
  // filled with.
  for (const Case& c :
       {Case{"AB", 5, "AB   "}, Case{"ABCDEFG", 5, "ABCDE"}, Case{"", 3, "   "}, Case{"XY", 0, "##"}}) {
    char field[8] = "#######";
    put_fixed_field(field, c.text, c.width);
    EXPECT_EQ(c.field, std::string(field, c.field.size())) << c.text;
    EXPECT_EQ('#', field[c.field.size()]) << "nothing past the width";
  }
}

class WorkFileTest : public KitTest {
 protected:
  void TearDown() override {
    free_host_texts();
    KitTest::TearDown();
  }
};

TEST_F(WorkFileTest, NamesFollowTheWorkNumberExtensionAndNode) {
  struct Case {
    std::uint8_t number;
    std::string ext;
    bool network;
    std::string capfile;
    std::string scratch;
    std::string capture;
  };
  const Case cases[] = {
      {3, ".ZIP", false, "", "3.ZIP", "DEBUG.OUT"},
      {3, ".ZIP", true, "", "3.ZIP", "DEBUG2.OUT"},
      {0, ".lzh", false, "", "0.LZH", "DEBUG.OUT"},
      {255, ".ARC", true, "/var/log/zelvan/capture.out", "255.ARC", "/var/log/zelvan/capture.out"},
  };
  for (const Case& c : cases) {
    call.user.bytes[UsWorkFileNumber] = c.number;
    set_text(call.host.archive_ext, c.ext);
    call.host.network = c.network;
    savestr(call.host.node_text, "2");
    settings.capfile = c.capfile;
    build_work_file_names();
    EXPECT_EQ(c.scratch, std::string(text_of(work_files.scratch_file)));
    EXPECT_EQ(c.scratch, std::string(text_of(work_files.mail_file)));
    EXPECT_EQ("$DOOR.RES", std::string(text_of(work_files.resume_file)));
    EXPECT_EQ(c.capture, std::string(text_of(diagnostics.capture_file)));
  }
}

}  // namespace
