// The DOS call layer: report lines, retries and their pauses, the end-of-text
// positioning for appends, short writes, memory blocks, the retry count and the
// append lock, on real files in the scratch directory.
#include "kit/dos/dos_calls.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kit/dos/diagnostics.h"
#include "kit/dos/failure.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/kit_test.h"

namespace {

// A report opens with this text, and the host path line that may follow it opens differently, so
// counting it counts reports and not console lines.
constexpr const char* ReportMark = " DOS error [";

class DosCallsTest : public KitTest {
 protected:
  // Counts over everything the console has shown since the last reset, so the table-driven tests
  // call reset_kit() for every row.
  int reports() const { return count_of(memory_console.output, ReportMark); }
};

// ---- the report line ----

struct ReportCase {
  const char* what;
  // Also the value expected in dos.last_error afterwards. Codes 2, 3 and 5 are reported as words,
  // 33 and 25 as plain numbers.
  int fail_code;     // DOS error the failing call gets
  int operation;     // 0 create, 1 read, 2 write, 3 lseek, 4 rseek
  // Holds only the first line, because the host path line depends on the scratch directory and is
  // put together in the test.
  const char* line;  // the expected report line
};

constexpr ReportCase ReportCases[] = {
    {"not found on read", 2, 1, " DOS error [FILE NOT FOUND] on file [DATA.TXT] during [READ]\r\n"},
    {"path not found on create", 3, 0, " DOS error [DIR NOT FOUND] on file [NEW.TXT] during [CREAT]\r\n"},
    {"access denied on write", 5, 2, " DOS error [ACCESS DENIED] on file [DATA.TXT] during [WRITE]\r\n"},
    {"other code in decimal", 33, 3, " DOS error [33] on file [DATA.TXT] during [LSEEK]\r\n"},
    {"record seek", 25, 4, " DOS error [25] on file [DATA.TXT] during [RSEEK]\r\n"},
};

TEST_F(DosCallsTest, EachFailedCallReportsOneLineAndPausesThreeSeconds) {
  write_file("DATA.TXT", "0123456789");
  for (const ReportCase& c : ReportCases) {
    SCOPED_TRACE(c.what);
    reset_kit();
    std::int16_t h = dos_open("DATA.TXT", 2);
    ASSERT_GE(h, 0);
    // Armed only after the open has succeeded, so that call 1 at the fault point is the operation
    // under test and not the open.
    fault_at(FaultPoint::FileOperation, 1, c.fail_code);
    char buf[4] = "abc";
    int result = 0;
    switch (c.operation) {
      case 0:
        result = dos_create("NEW.TXT");
        break;
      case 1:
        result = dos_read(h, buf, 3);
        break;
      case 2:
        result = dos_write(h, buf, 3);
        break;
      case 3:
        // A seek's outcome is read back through dos_position(), which has to give -1 after a
        // failed one.
        dos_lseek(h, 2, 0);
        result = dos_position();
        break;
      case 4:
        dos_rseek(h, 1, 2, 0);
        result = dos_position();
        break;
    }
    // Closing before the checks also pins down that the close leaves the failed call's code in
    // dos.last_error.
    dos_close(h);
    EXPECT_EQ(result, -1);
    // The report names the file the DOS way, then on a line of its own where the door looked for it.
    const std::string name = c.operation == 0 ? "NEW.TXT" : "DATA.TXT";
    // Comparing the whole output proves there was exactly one report. The parentheses are needed:
    // c.line is a char pointer, and two char pointers cannot be added.
    EXPECT_EQ(memory_console.output, c.line + (" Host path [" + dir + "/" + name + "]\r\n"));
    EXPECT_EQ(dos.last_error, c.fail_code);
    EXPECT_GE(memory_clock_waited_ms(), 3000);
    // The 20 ms allow for the clock's 10 ms steps, yet are far too few to hide a second pause.
    EXPECT_LE(memory_clock_waited_ms(), 3020);
  }
}

TEST_F(DosCallsTest, ReportsGoToTheCaptureFileWhileItIsOpen) {
  set_text(diagnostics.capture_file, "CAPTURE.TXT");
  capture_open();
  ASSERT_TRUE(diagnostics.debug_capture);
  EXPECT_EQ(diagnostics.diagnostic_output, &diagnostics.capture);
  // NODIR does not exist, so this is a real failure with no fault armed. Its report must land in
  // the capture file alone.
  EXPECT_EQ(dos_create("NODIR\\X.TXT"), -1);
  capture_close();
  EXPECT_FALSE(diagnostics.debug_capture);
  EXPECT_EQ(diagnostics.diagnostic_output, nullptr);
  EXPECT_EQ(memory_console.output, "");
  EXPECT_EQ(read_file("CAPTURE.TXT"), " DOS error [DIR NOT FOUND] on file [NODIR\\X.TXT] during [CREAT]\r\n"
                                      " Host path [" + dir + "/NODIR/X.TXT]\r\n");
  // After the capture is closed, reports are back on the console.
  EXPECT_EQ(dos_create("NODIR\\Y.TXT"), -1);
  // One and not two: the first report went to the capture file and never reached the console.
  EXPECT_EQ(reports(), 1);
}

TEST_F(DosCallsTest, CaptureThatCannotOpenStaysOffAndLeavesTheDiagnosticsAlone) {
  // A capture file in a missing directory makes the open fail.
  set_text(diagnostics.capture_file, "NODIR\\CAPTURE.TXT");
  capture_open();
  EXPECT_FALSE(diagnostics.debug_capture);
  EXPECT_EQ(diagnostics.diagnostic_output, nullptr);
}

// ---- open and read retries ----

struct RetryCase {
  const char* what;
  // The total number of tries, not of extra ones: 5 allows five calls, 1 allows a single call and
  // a negative count allows none.
  std::int16_t retry_count;
  const char* name;  // what dos_open is given
  // With 0 here no fault is armed, and the outcome comes from the real files in the scratch
  // directory.
  int fail_from;     // the seam's first failing call (0: none)
  int fail_count;
  int fail_code;
  // In ReadCases, where the open has to succeed, this says whether the read delivers its data.
  bool opens;  // a handle comes back
  // One for each failed try that is reported, and each brings a 3000 ms pause, so five reports go
  // with 15000 ms.
  int reports;
  long waited_ms;  // at least this much (each pause may run a clock step over)
};

// Each pause may end up to one 10 ms clock step late.
long pause_slack(int reports) { return 20L * (reports + 1); }

// Sharing conflicts, lock conflicts and too many open files are tried again; missing paths and
// denied access are not. When a sharing conflict clears, calls 1 and 2 fail and call 3 opens the
// file: two reports, 6000 ms. The no permission row arms five failures but expects one report,
// which shows that the second try is never made.
constexpr RetryCase OpenCases[] = {
    {"missing file: silent, at once", 5, "MISSING.TXT", 0, 0, 0, false, 0, 0},
    {"missing file with no retries", 1, "MISSING.TXT", 0, 0, 0, false, 0, 0},
    {"missing directory: one report, no retry", 5, "NODIR\\DATA.TXT", 0, 0, 0, false, 1, 3000},
    {"a file used as a directory", 5, "DATA.TXT\\X", 0, 0, 0, false, 1, 3000},
    {"a directory: access denied, no retry", 5, "SUBDIR", 0, 0, 0, false, 1, 3000},
    {"no permission: no retry", 5, "DATA.TXT", 1, 5, DosAccessDenied, false, 1, 3000},
    {"held by another program: five tries", 5, "DATA.TXT", 1, 5, DosSharingViolation, false, 5, 15000},
    {"sharing conflict that clears", 5, "DATA.TXT", 1, 2, DosSharingViolation, true, 2, 6000},
    {"lock conflict that clears", 5, "DATA.TXT", 1, 1, DosLockViolation, true, 1, 3000},
    {"too many open files is retried", 3, "DATA.TXT", 1, 1, DosTooManyOpen, true, 1, 3000},
    {"retry count 1: no retry", 1, "DATA.TXT", 1, 1, DosAccessDenied, false, 1, 3000},
    {"negative retry count: no try at all", -1, "DATA.TXT", 0, 0, 0, false, 0, 0},
    {"blank name: never passed on", 5, "   \t", 0, 0, 0, false, 0, 0},
};

TEST_F(DosCallsTest, OpenRetriesAsTheKitDoes) {
  write_file("DATA.TXT", "x");
  ASSERT_EQ(mkdir((dir + "/SUBDIR").c_str(), 0755), 0);
  for (const RetryCase& c : OpenCases) {
    SCOPED_TRACE(c.what);
    reset_kit();
    dos.retry_count = c.retry_count;
    fault_at(FaultPoint::FileOperation, c.fail_from, c.fail_code, c.fail_count);
    std::int16_t h = dos_open(c.name, 0);
    EXPECT_EQ(h >= 0, c.opens);
    if (h >= 0) dos_close(h);
    EXPECT_EQ(reports(), c.reports);
    EXPECT_GE(memory_clock_waited_ms(), c.waited_ms);
    EXPECT_LT(memory_clock_waited_ms(), c.waited_ms + pause_slack(c.reports));
    // A row may leave failures unused: the no permission row spends one of its five. They are
    // dropped here so that they cannot hit the next row.
    faults_reset();
  }
}

// Only the lock violation is tried again. Code 30 is armed for a single call, so a second try
// would succeed; the expected -1 therefore proves that there was none.
constexpr RetryCase ReadCases[] = {
    {"locked region that clears", 5, "DATA.TXT", 1, 2, DosLockViolation, true, 2, 6000},
    {"locked region on every try", 5, "DATA.TXT", 1, 5, DosLockViolation, false, 5, 15000},
    {"access denied: one report", 5, "DATA.TXT", 1, 5, DosAccessDenied, false, 1, 3000},
    {"any other error: one report", 5, "DATA.TXT", 1, 1, 30, false, 1, 3000},
    {"retry count 1 and a lock", 1, "DATA.TXT", 1, 1, DosLockViolation, false, 1, 3000},
};

TEST_F(DosCallsTest, ReadRetriesOnlyALockedRegion) {
  write_file("DATA.TXT", "hello");
  for (const RetryCase& c : ReadCases) {
    SCOPED_TRACE(c.what);
    reset_kit();
    dos.retry_count = c.retry_count;
    std::int16_t h = dos_open(c.name, 0);
    ASSERT_GE(h, 0);
    // Armed after the open, so that the read is the first call to fail.
    fault_at(FaultPoint::FileOperation, c.fail_from, c.fail_code, c.fail_count);
    char buf[8] = {};
    int n = dos_read(h, buf, 8);
    // Comes before the close, so that failures left over from a read that gave up early cannot
    // reach it and add a report.
    faults_reset();
    dos_close(h);
    // Eight bytes are asked for and the file holds five: a short count at the end of the file is a
    // success, not an error.
    EXPECT_EQ(n, c.opens ? 5 : -1);
    if (c.opens) {
      EXPECT_EQ(std::string(buf, 5), "hello");
    }
    EXPECT_EQ(reports(), c.reports);
    EXPECT_GE(memory_clock_waited_ms(), c.waited_ms);
    EXPECT_LT(memory_clock_waited_ms(), c.waited_ms + pause_slack(c.reports));
  }
}

TEST_F(DosCallsTest, ReadOfABadHandleIsReportedOnceAndAWithoutRetriesReadGivesZero) {
  char buf[4];
  EXPECT_EQ(dos_read(999, buf, 4), -1);
  // Handle 999 was never opened, so there is no name to show, and no host path line follows.
  EXPECT_EQ(memory_console.output, " DOS error [6] on file [] during [READ]\r\n");
  // With a negative count the read is not attempted: the result is 0 instead of -1, and the one
  // report counted below is still that of the first read.
  dos.retry_count = -3;
  EXPECT_EQ(dos_read(999, buf, 4), 0);
  EXPECT_EQ(reports(), 1);
}

// Callers turn the last error into a run-time error code: it must never be an old byte count.
TEST_F(DosCallsTest, LastErrorIsTheCodeOfTheLastCall) {
  write_file("DATA.TXT", "hello");
  std::int16_t h = dos_open("DATA.TXT", 0);
  char buf[8];
  EXPECT_EQ(dos_read(h, buf, 8), 5);
  EXPECT_EQ(dos.last_error, 0);
  EXPECT_EQ(dos_open("MISSING.TXT", 0), -1);
  // A missing file is not reported on the console, but its code is still left for the caller.
  EXPECT_EQ(dos.last_error, DosFileNotFound);
  EXPECT_EQ(dos_open("NODIR\\X", 0), -1);
  EXPECT_EQ(dos.last_error, DosPathNotFound);
  // A successful call has to clear the code left by the failed open before it.
  dos_lseek(h, 0, 2);
  EXPECT_EQ(dos.last_error, 0);
  dos_close(h);
}

TEST_F(DosCallsTest, HandleNamesAreRecordedAndUsedForReports) {
  write_file("A.TXT", "a");
  write_file("B.TXT", "b");
  // The trailing blanks must be gone from the recorded name, as the lookup below shows.
  std::int16_t a = dos_open("A.TXT  ", 0);
  std::int16_t b = dos_open("B.TXT", 0);
  ASSERT_GE(a, 3);
  ASSERT_LE(b, 10);
  EXPECT_EQ(dos.current_name, "B.TXT");
  // The lookup has a side effect: it makes the name it finds the current one, replacing that of
  // the file opened last.
  EXPECT_EQ(dos_handle_name(a), "A.TXT");
  EXPECT_EQ(dos.current_name, "A.TXT");
  // A handle outside 2..10 leaves the current name as it is.
  EXPECT_EQ(dos_handle_name(40), "A.TXT");
  dos_close(a);
  dos_close(b);
}

TEST_F(DosCallsTest, NamesAreCutTo64Characters) {
  std::string long_name(70, 'N');
  std::int16_t h = dos_create(long_name);
  ASSERT_GE(h, 0);
  dos_close(h);
  EXPECT_EQ(text_of(dos.current_name), std::string(64, 'N'));
  // The cut applies to the file on disk as well as to the recorded name. Had only the record been
  // cut, the file would carry 70 characters and this would fail.
  EXPECT_TRUE(dos_exists(std::string(64, 'N')));
}

// ---- the pause ----

TEST_F(DosCallsTest, TickDelayWaitsOnTheClockAndEndsAtMidnight) {
  tick_delay(3000);
  EXPECT_GE(memory_clock_waited_ms(), 3000);
  EXPECT_LE(memory_clock_waited_ms(), 3020);
  // One second before midnight: of the 3000 ms asked for, only the 1000 ms left of the day are
  // waited. The reset also starts the waited time again from zero.
  reset_kit(LocalTime{1991, 11, 28, 23, 59, 59, 0});
  tick_delay(3000);
  EXPECT_GE(memory_clock_waited_ms(), 1000);
  EXPECT_LE(memory_clock_waited_ms(), 1020);
}

// ---- end-of-text positioning ----

struct EofCase {
  const char* what;
  std::string content;
  // Byte offset from the start of the file at which the next write has to land.
  std::int32_t position;
};

TEST_F(DosCallsTest, SeekEofMarkStopsAtTheFirstCtrlZOfTheLastBlock) {
  // The rows turn on blocks of 128 bytes. In the 203-byte file the Ctrl-Z at offset 2 is in the
  // first block, so it is passed over and the position is the end, 203. With 130 letters and 20
  // marks, the first mark is at offset 2 of the second block, which gives 128 + 2 = 130.
  const EofCase cases[] = {
      {"empty file", "", 0},
      {"no Ctrl-Z", "abc\r\n", 5},
      {"padded", "abc\r\n\x1a\x1a\x1a", 5},
      {"one block exactly, Ctrl-Z last", std::string(127, 'x') + "\x1a", 127},
      {"Ctrl-Z in an earlier block only", "ab\x1a" + std::string(200, 'y'), 203},
      {"padding in the second block", std::string(130, 'z') + std::string(20, '\x1a'), 130},
      {"Ctrl-Z at the start of the last block", std::string(128, 'w') + "\x1a\x1a", 128},
  };
  for (const EofCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("LOG.TXT", c.content);
    // Opened for reading and writing, since the positioning reads the last block before the text
    // is written.
    std::int16_t h = dos_open("LOG.TXT", 2);
    ASSERT_GE(h, 0);
    dos_seek_eof_mark(h);
    EXPECT_EQ(dos_position(), c.position);
    dos_write(h, "END", 3);
    dos_close(h);
    std::string after = read_file("LOG.TXT");
    // Only the text up to the end of the new bytes is compared, because positioning does not
    // shorten the file and old padding may remain behind them.
    EXPECT_EQ(after.substr(0, static_cast<std::size_t>(c.position) + 3),
              c.content.substr(0, c.position) + "END");
  }
  EXPECT_EQ(reports(), 0);
}

TEST_F(DosCallsTest, SeekEofMarkAppendsAtTheEndWhenTheLastBlockCannotBeRead) {
  write_file("LOG.TXT", "abc\x1a\x1a");
  std::int16_t h = dos_open("LOG.TXT", 2);
  // The 3 relies on the order of calls inside dos_seek_eof_mark(). Code 30 is not tried again,
  // hence the single report.
  fault_at(FaultPoint::FileOperation, 3, 30);  // end seek, block seek, then the read
  dos_seek_eof_mark(h);
  dos_close(h);
  // The end of the file, 5, and not the first mark at 3, which could not be seen. The position is
  // still available after the close.
  EXPECT_EQ(dos_position(), 5);
  EXPECT_EQ(reports(), 1);
  // No retries allowed: the read is not made, and the text already there must not be overwritten.
  h = dos_open("LOG.TXT", 2);
  // Set after the open, because dos_open() makes no try either with a negative count.
  dos.retry_count = -1;
  dos_seek_eof_mark(h);
  dos_close(h);
  EXPECT_EQ(dos_position(), 5);
}

// ---- writes ----

TEST_F(DosCallsTest, FullDiskIsAShortWriteWithoutAReport) {
  // This Linux device can be opened but refuses every write for lack of space, which stands in for
  // a full disk.
  std::int16_t h = dos_open("/dev/full", 1);
  ASSERT_GE(h, 0);
  char buf[100] = {};
  EXPECT_EQ(dos_write(h, buf, 100), 0);
  EXPECT_TRUE(dos.short_write);
  EXPECT_EQ(reports(), 0);
  dos_close(h);

  h = dos_create("OK.TXT");
  EXPECT_EQ(dos_write(h, buf, 100), 100);
  // A complete write has to clear the flag left by the short one.
  EXPECT_FALSE(dos.short_write);
  fault_at(FaultPoint::FileOperation, 1, DosAccessDenied);
  EXPECT_EQ(dos_write(h, buf, 100), -1);
  // A failed write raises the flag too, so the flag alone covers both outcomes; the return value
  // tells them apart, 0 against -1.
  EXPECT_TRUE(dos.short_write);
  dos_close(h);
}

TEST_F(DosCallsTest, CreateTruncatesAndSeeksReportThePosition) {
  write_file("F.TXT", "old contents");
  std::int16_t h = dos_create("F.TXT");
  ASSERT_GE(h, 0);
  dos_write(h, "0123456789", 10);
  // The offset is the record number times the record size, 2 * 3 = 6.
  dos_rseek(h, 2, 3, 0);
  EXPECT_EQ(dos_position(), 6);
  // Four back from the end of ten bytes is 6. Had the create kept the twelve old bytes, the end
  // would be at 12 and this would give 8.
  dos_lseek(h, -4, 2);
  EXPECT_EQ(dos_position(), 6);
  dos_lseek(h, 1, 1);
  EXPECT_EQ(dos_position(), 7);
  char c = 0;
  EXPECT_EQ(dos_read(h, &c, 1), 1);
  EXPECT_EQ(c, '7');
  dos_close(h);
  EXPECT_EQ(read_file("F.TXT"), "0123456789");
}

// A create that must not truncate: another node's file is left whole and the answer is quiet.
TEST_F(DosCallsTest, CreateNewRefusesAnExistingFileWithoutTouchingIt) {
  write_file("LOG", "first node's line");
  EXPECT_EQ(dos_create_new("LOG"), -1);
  EXPECT_EQ(dos.last_error, DosFileExists);
  EXPECT_EQ(reports(), 0);
  EXPECT_EQ(read_file("LOG"), "first node's line");
  std::int16_t h = dos_create_new("NEW");
  ASSERT_GE(h, 0);
  dos_write(h, "x", 1);
  dos_close(h);
  EXPECT_EQ(read_file("NEW"), "x");
}

// ---- exists, delete, rename ----

TEST_F(DosCallsTest, ExistsDeleteAndRename) {
  write_file("A.TXT", "a");
  write_file("B.TXT", "b");
  ASSERT_EQ(mkdir((dir + "/SUB").c_str(), 0755), 0);
  EXPECT_FALSE(dos_exists("SUB"));  // a directory where a file is looked for is no file
  EXPECT_FALSE(dos_exists("/dev/null"));
  // The file is stored as A.TXT: names are matched without regard to case, as in DOS.
  EXPECT_TRUE(dos_exists("a.txt"));
  EXPECT_FALSE(dos_exists(""));
  EXPECT_FALSE(dos_exists("   "));
  // The refused rename must also leave A.TXT in place, because the next rename uses it.
  EXPECT_FALSE(dos_rename("A.TXT", "B.TXT"));  // an existing target is never replaced
  EXPECT_EQ(read_file("B.TXT"), "b");
  EXPECT_TRUE(dos_rename("A.TXT", "C.TXT"));
  EXPECT_EQ(read_file("C.TXT"), "a");
  dos_delete("C.TXT");
  EXPECT_FALSE(dos_exists("C.TXT"));
  dos_delete("NOFILE.TXT");  // never reported
  EXPECT_EQ(reports(), 0);
}

// ---- memory ----

TEST_F(DosCallsTest, MemoryBlocksAreZeroedWholeAndGivenBack) {
  std::uint8_t* block = nullptr;
  // A request for 0 bytes still has to give a block that is not null and can be freed.
  dos_getmem(block, 0);
  EXPECT_NE(block, nullptr);
  dos_freemem(block);
  // Freeing sets the caller's own pointer to null, which is why a second call with it does no
  // harm.
  EXPECT_EQ(block, nullptr);
  dos_freemem(block);  // a null block is left alone
  EXPECT_EQ(block, nullptr);
  // Above 65520 bytes the whole size is there (a 16-bit paragraph count would wrap to 0).
  dos_getmem(block, 65535);
  ASSERT_NE(block, nullptr);
  bool zero = true;
  for (int i = 0; i < 65535; ++i) zero = zero && block[i] == 0;
  EXPECT_TRUE(zero);
  // Writes the very last byte, to show that the block really reaches its full size.
  block[65534] = 1;
  dos_freemem(block);
  EXPECT_GE(dos_maxavail(), 65535);
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space capped at what the child already uses, the heap runs dry. Everything the
// child needs afterwards is taken first: room for the console text and a descriptor for the record.
int memory_record_fd = -1;

TEST_F(DosCallsTest, RefusedMemoryStopsWithItsOwnMessage) {
  EXPECT_EXIT(
      {
        memory_console.output.reserve(1 << 16);
        memory_record_fd = open("child.output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::atexit([] {
          // Runs when the heap is used up, so it only writes a string that already exists to a
          // descriptor that is already open. That descriptor is a global because a handler passed
          // to atexit cannot capture anything. _exit is used because exit must not be called again
          // from within a handler.
          if (write(memory_record_fd, memory_console.output.data(), memory_console.output.size()) < 0)
            _exit(3);
        });
        long pages = 0;
        {
          std::ifstream statm("/proc/self/statm");
          statm >> pages;
        }
        struct rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        setrlimit(RLIMIT_AS, &limit);
        for (int i = 0; i < 100000; ++i) {
          // The block is deliberately never freed, so that memory runs out. If it never did, the
          // child would end with 0 and fail the expected 99.
          std::uint8_t* block = nullptr;
          dos_getmem(block, 65000);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(99), "");
  // The figure comes from the parent's own dos_maxavail(), so the text matches only if the child
  // reported that same number while out of memory.
  EXPECT_EQ(read_file("child.output"),
            "\r\ndos_getmem: Can't allocate 65000 bytes.\r\nLargest available block is " +
                std::to_string(dos_maxavail()) + " bytes.");
  // The exit code is 99 as on the fatal path, but that path's log file must not appear.
  EXPECT_FALSE(std::ifstream(dir + "/$door.err").good());  // no log entry
}
#endif

// ---- retry count ----

TEST_F(DosCallsTest, RetryCountFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    std::int16_t count;
  };
  // Kept in a variable of its own because the table stores only a pointer into it.
  const std::string garbage(10000, '9');
  // Zero, text that is not wholly a number and decimal values beyond 16 bits fall back to 5.
  // Blanks are accepted before the number but not after it. A dollar sign starts a hexadecimal
  // number, and $FFFF is taken as a signed 16-bit value, -1.
  const Case cases[] = {
      {nullptr, 5},
      {"", 5},
      {"0", 5},
      {"abc", 5},
      {"1", 1},
      {"  7", 7},
      {"+3", 3},
      {"-2", -2},
      {"$A", 10},
      {"$1f", 31},
      {"7x", 5},
      {"7 ", 5},
      {"-", 5},
      {"$", 5},
      {"99999", 5},
      {"32767", 32767},
      {"-32768", -32768},
      {"$FFFF", -1},
      {garbage.c_str(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string(c.value).substr(0, 20) : "unset");
    settings.retry_count = c.value != nullptr ? c.value : "";
    // No row expects 123, so a call that left the count alone would be noticed.
    dos.retry_count = 123;
    dos_init_retry_count();
    EXPECT_EQ(dos.retry_count, c.count);
  }
}

// ---- the append lock ----

TEST_F(DosCallsTest, AppendLockIsHeldUntilClose) {
  write_file("SHARED.LOG", "line\r\n");
  std::int16_t h = dos_open("SHARED.LOG", 2);
  ASSERT_GE(h, 0);
  dos_lock_append(h);
  // A second open of the same file has its own open file description. Locks of the F_OFD kind
  // conflict between descriptions even within one process, so no child process is needed.
  int other = open((dir + "/SHARED.LOG").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // Zeroed fields matter: start 0 and length 0 cover the whole file however far it grows, and
  // these locks require the process id to be 0.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_OFD_SETLK does not wait but fails at once on a conflict, so the test cannot hang here.
  EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), -1);  // a second appender must wait
  dos_close(h);
  // The same request now succeeds, which shows that dos_close() gave the lock up.
  EXPECT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
  close(other);
}

}  // namespace
