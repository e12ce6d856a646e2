// PCBOARD.SYS: read, checked and derived at start-up, written back at exit.
#include "kit/host/exchange.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_console.h"
#include "tests/fixtures/host_files.h"
#include "tests/support/kit_test.h"

namespace {

class ExchangeTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    set_text(call.exchange_path, "PCBOARD.SYS");
    set_text(call.door_bat_path, "$DOOR.BAT");
  }
  bool exists(const std::string& name) {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
  }
};

std::string standard_record() { return fixture::exchange_bytes(fixture::ExchangeFields{}); }

TEST_F(ExchangeTest, ShortMainAndLongTailRoundTripByteForByte) {
  struct Case {
    std::size_t size;
    int main_length;
    int tail_length;
  };
  std::string full = standard_record();
  for (int i = 0; i < 1200; ++i) full += static_cast<char>(i * 7);
  for (Case c : {Case{128, 128, 0}, Case{144, 144, 0}, Case{444, 144, 300}, Case{1144, 144, 1000}}) {
    std::string original = full.substr(0, c.size);
    write_file("PCBOARD.SYS", original);
    call.exchange = ExchangeRecord{};
    read_exchange();
    EXPECT_EQ(c.main_length, call.exchange.main_length) << c.size;
    EXPECT_EQ(c.tail_length, call.exchange.tail_length) << c.size;
    call.user.bytes[UsLastConference] = 7;
    write_exchange();
    std::string expected = original;
    // The last conference is set in the record but only a full record carries it to the file.
    if (c.size >= 144) expected.replace(142, 2, std::string("\x07\x00", 2));
    EXPECT_EQ(expected, read_file("PCBOARD.SYS")) << c.size;
    EXPECT_EQ(7, record_word(call.exchange.bytes, ExLastConference));
  }
}

// The file is 144 + 1200 = 1344 bytes. The tail holds 1000, so the last 200 bytes are gone after
// the write-back and 1144 remain.
TEST_F(ExchangeTest, BytesBeyondTheTailAreNotKept) {
  std::string original = standard_record() + std::string(1200, 'T');
  write_file("PCBOARD.SYS", original);
  read_exchange();
  write_exchange();
  EXPECT_EQ(144u + 1000u, read_file("PCBOARD.SYS").size());
}

TEST_F(ExchangeTest, DerivesTheCallerFieldsFromTheRecord) {
  struct Case {
    std::string connect_speed;
    char graphics_mode;
    bool local_connect;
    std::string baud_text;
    bool graphics;
  };
  for (const Case& c : {Case{"2400", 'Y', false, "2400", true}, Case{"Local", 'N', true, "Local", false},
                        Case{"14400", '7', false, "14400", false}}) {
    fixture::ExchangeFields f;
    f.connect_speed = c.connect_speed;
    f.graphics_mode = c.graphics_mode;
    f.first_name = "MARY";
    f.language = ".SP";
    write_file("PCBOARD.SYS", fixture::exchange_bytes(f));
    read_exchange();
    EXPECT_EQ(c.local_connect, run.local_connect) << c.connect_speed;
    EXPECT_EQ(c.baud_text, std::string(text_of(call.baud_text)));
    EXPECT_EQ(c.graphics, call.graphics) << c.graphics_mode;
    EXPECT_EQ("MARY", std::string(text_of(call.first_name)));
    EXPECT_EQ(".SP", std::string(text_of(call.language)));
  }
}

TEST_F(ExchangeTest, UserNumberBytesOfADigitAndABlankAreAValidNumber) {
  std::string record = standard_record();
  record.replace(ExUserNumber, 2, "1 ");
  write_file("PCBOARD.SYS", record);
  read_exchange();
  EXPECT_EQ(8241, record_word(call.exchange.bytes, ExUserNumber));
}

TEST_F(ExchangeTest, ARecordWithoutACallerIsRefused) {
  struct Case {
    std::string user_number;
    char name_first;
    char mode_letter;
    bool bat_deleted;
    std::string shown_number;
  };
  const Case cases[] = {
      {"  ", 'J', '-', true, "8,224"},
      {"-1", 'J', 'N', true, "12,589"},
      {std::string("\x02\x00", 2), ' ', 'R', true, "2"},
      {std::string("\x02\x00", 2), '\0', 'G', false, "2"},
  };
  for (const Case& c : cases) {
    std::string record = standard_record();
    record.replace(ExUserNumber, 2, c.user_number);
    record[ExFullName] = c.name_first;
    write_file("PCBOARD.SYS", record);
    write_file("$DOOR.BAT", "echo\r\n");
    write_file("$door.err", "");
    run.mode_letter = c.mode_letter;
    EXPECT_EXIT(read_exchange(), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(!c.bat_deleted, exists("$DOOR.BAT")) << c.mode_letter;
    EXPECT_NE(std::string::npos,
              read_file("$door.err")
                  .find("Not Logged In or Invalid User Number in PCBOARD.SYS! U=" + c.shown_number))
        << read_file("$door.err");
  }
}

// Sixty bytes end in the refusal for a missing caller, not in a read error. The unchanged file
// shows that the exit comes before any write-back.
TEST_F(ExchangeTest, AFileTooShortToNameTheCallerIsRefused) {
  write_file("PCBOARD.SYS", standard_record().substr(0, 60));
  EXPECT_EXIT(read_exchange(), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("Not Logged In")) << read_file("$door.err");
  EXPECT_EQ(standard_record().substr(0, 60), read_file("PCBOARD.SYS")) << "nothing is written back";
}

TEST_F(ExchangeTest, AMissingFileIsTheFatalCantOpen) {
  EXPECT_EXIT(read_exchange(), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("[9,990] Can't open: PCBOARD.SYS"))
      << read_file("$door.err");
}

// Bytes 0 to 8 and everything from 128 on survive; the 119 bytes from 9 to 127 turn into blanks (9
// + 119 = 128). The comparison of the last part stops at 142, where write_exchange puts the last
// conference.
TEST_F(ExchangeTest, AnEndedCallBlanksTheCallerPartOnly) {
  fixture::ExchangeFields f;
  f.sysop_next = 'X';
  f.printer = "-1";
  std::string original = fixture::exchange_bytes(f);
  // Gives the last sixteen bytes the distinct values 0xA0 to 0xAF, so blanked or moved bytes there
  // are noticed.
  for (int i = 128; i < 144; ++i) original[i] = static_cast<char>(0xA0 + i - 128);
  write_file("PCBOARD.SYS", original);
  read_exchange();
  blank_and_write_exchange();
  std::string written = read_file("PCBOARD.SYS");
  ASSERT_EQ(144u, written.size());
  EXPECT_EQ(original.substr(0, 9), written.substr(0, 9));
  EXPECT_EQ('X', written[8]);
  EXPECT_EQ(std::string(119, ' '), written.substr(9, 119));
  EXPECT_EQ(original.substr(128, 14), written.substr(128, 14));
}

TEST_F(ExchangeTest, AnExistingLowerCaseFileIsRewrittenNotDoubled) {
  write_file("pcboard.sys", standard_record());
  read_exchange();
  call.exchange.bytes[ExDisplay + 1] = '0';
  call.exchange.bytes[ExDisplay] = ' ';
  write_exchange();
  EXPECT_EQ(std::vector<std::string>{"pcboard.sys"}, files());
  EXPECT_EQ(" 0", read_file("pcboard.sys").substr(0, 2));
}

// A kill at each step of the write-back (the n-th file call from its start ends the process) leaves the
// old record or the new one, whole, whether through a copy or in place (a file with a second name);
// the next start removes a copy the kill left behind.
TEST_F(ExchangeTest, AKillAtEachStepLeavesTheOldRecordOrTheNew) {
  const std::string old_record = standard_record() + std::string(16, 'T');
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "through a copy");
    write_file("PCBOARD.SYS", old_record);
    std::remove((dir + "/NODE1.SYS").c_str());
    if (in_place) {
      ASSERT_EQ(0, link((dir + "/PCBOARD.SYS").c_str(), (dir + "/NODE1.SYS").c_str()));
    }
    read_exchange();
    call.exchange.bytes[ExSysopNext] = 'X';
    call.exchange.tail_length = 8;  // the new record is shorter: its length is set after the write
    const ExchangeRecord new_state = call.exchange;
    std::string new_record = old_record.substr(0, ExchangeSize + 8);
    new_record[ExSysopNext] = 'X';
    int status = 0;
    int n = 1;
    for (; n < 20; ++n) {
      call.exchange = new_state;
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        fault_kill_at(FaultPoint::FileOperation, n);
        write_exchange();
        _exit(0);
      }
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      ASSERT_TRUE(WIFEXITED(status));
      const std::string now = read_file("PCBOARD.SYS");
      // In place, a kill before the length is set leaves the new record followed by the old one's last bytes.
      const std::string unshortened = new_record + old_record.substr(new_record.size());
      EXPECT_TRUE(now == old_record || now == new_record || (in_place && now == unshortened))
          << "kill at call " << n << ": " << now.size();
      if (WEXITSTATUS(status) == 0) break;
      ASSERT_EQ(FaultKilledExitCode, WEXITSTATUS(status));
      // The next start: whatever the kill left beside the file is gone.
      read_exchange();
      std::vector<std::string> names = files();
      std::sort(names.begin(), names.end());
      const std::vector<std::string> expected = in_place
                                                    ? std::vector<std::string>{"NODE1.SYS", "PCBOARD.SYS"}
                                                    : std::vector<std::string>{"PCBOARD.SYS"};
      EXPECT_EQ(expected, names) << "kill at call " << n;
      write_file("PCBOARD.SYS", old_record);
    }
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_GT(n, 2);  // the write-back made calls that could be interrupted
    EXPECT_EQ(new_record, read_file("PCBOARD.SYS"));
  }
}

// Each system call of the write-back fails in turn (the n-th call at each injection point, with an
// error that call can really give): the run either writes the new record whole, or ends through the
// fatal path with a report in $door.err and the old record (or the new one) whole; no scratch copy is
// left either way. A length that cannot be set after an in-place write is reported too.
TEST_F(ExchangeTest, EachFailingSystemCallOfTheWriteBackIsReportedOrOvercome) {
  struct Case {
    FaultPoint point;
    int error;
    const char* name;
  };
  const Case cases[] = {
      {FaultPoint::FileOpen, EACCES, "open"},
      {FaultPoint::FileOpen, EMFILE, "open"},
      {FaultPoint::FileRead, EIO, "read"},
      {FaultPoint::FileWrite, ENOSPC, "write"},
      {FaultPoint::FileWrite, EIO, "write"},
      {FaultPoint::FileWrite, EINTR, "write"},
      {FaultPoint::FileSeek, EINVAL, "lseek"},
      {FaultPoint::FileTruncate, EIO, "ftruncate"},
      {FaultPoint::FileSync, EIO, "fsync"},
      {FaultPoint::FileRename, EXDEV, "rename"},
      {FaultPoint::FileUnlink, EACCES, "unlink"},
      {FaultPoint::FileTemp, ENOSPC, "mkostemp"},
      {FaultPoint::FileOwner, EPERM, "fchown/fchmod"},
      {FaultPoint::FileLock, ENOLCK, "fcntl lock"},
  };
  constexpr int NotReached = 3;  // the child's exit when the write-back made fewer calls there
  const std::string old_record = standard_record() + std::string(16, 'T');
  for (bool in_place : {false, true}) {
    int failed_calls = 0;
    for (const Case& c : cases) {
      for (int n = 1; n < 20; ++n) {
        SCOPED_TRACE(std::string(in_place ? "in place, " : "through a copy, ") + c.name + " " +
                     std::strerror(c.error) + " at call " + std::to_string(n));
        write_file("PCBOARD.SYS", old_record);
        std::remove((dir + "/$door.err").c_str());
        std::remove((dir + "/NODE1.SYS").c_str());
        if (in_place) {
          ASSERT_EQ(0, link((dir + "/PCBOARD.SYS").c_str(), (dir + "/NODE1.SYS").c_str()));
        }
        read_exchange();
        call.exchange.bytes[ExSysopNext] = 'X';
        call.exchange.tail_length = 8;
        std::string new_record = old_record.substr(0, ExchangeSize + 8);
        new_record[ExSysopNext] = 'X';
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          faults_reset();
          fault_at(c.point, n, c.error);
          write_exchange();
          _exit(fault_calls(c.point) >= n ? 0 : NotReached);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        if (code == NotReached) break;
        ++failed_calls;
        const std::string now = read_file("PCBOARD.SYS");
        const std::string report = read_file("$door.err");
        if (code == 0) {
          EXPECT_EQ(new_record, now) << "a failure overcome must still write the new record";
        } else {
          EXPECT_EQ(99, code);
          // In place, the new record is written before the length is set (see the kill test above).
          const std::string unshortened = new_record + old_record.substr(new_record.size());
          EXPECT_TRUE(now == old_record || now == new_record || (in_place && now == unshortened))
              << now.size();
          EXPECT_NE(std::string::npos, report.find("PCBOARD.SYS")) << report;
        }
        std::vector<std::string> names = files();
        std::erase(names, "$door.err");
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected = in_place
                                                      ? std::vector<std::string>{"NODE1.SYS", "PCBOARD.SYS"}
                                                      : std::vector<std::string>{"PCBOARD.SYS"};
        EXPECT_EQ(expected, names);
      }
    }
    EXPECT_GT(failed_calls, 5);  // the write-back passed many of the points
  }
}

// A disk too full for the scratch copy still gets the record back, in place where it was, and no
// empty copy is left on it; when the in-place write fails too, the report names PCBOARD.SYS.
TEST_F(ExchangeTest, AFullDiskGetsTheRecordBackInPlace) {
  write_file("PCBOARD.SYS", standard_record());
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  fault_disk_space(0);
  write_exchange();
  fault_disk_space(-1);
  EXPECT_EQ('X', read_file("PCBOARD.SYS")[ExSysopNext]);
  EXPECT_EQ(std::vector<std::string>{"PCBOARD.SYS"}, files());
  EXPECT_EQ(std::string::npos, memory_console.output.find("DOS error")) << memory_console.output;

  // Written in place (a second name), the write after the open (call 3) finds the disk full.
  ASSERT_EQ(0, link((dir + "/PCBOARD.SYS").c_str(), (dir + "/NODE1.SYS").c_str()));
  EXPECT_EXIT(
      {
        fault_at(FaultPoint::FileOperation, 3, DosDiskFull);
        write_exchange();
      },
      ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("WRITE FAILURE, FN=PCBOARD.SYS AX=0 CX=144"))
      << read_file("$door.err");
}

// Only copies that nobody holds go: one that another process is writing stays, and so do other files.
TEST_F(ExchangeTest, StaleCopiesGoAndHeldOnesStay) {
  write_file("PCBOARD.SYS", standard_record());
  for (const char* name :
       {"PCBOARD.SYS.a1B2c3", "PCBOARD.SYS.held00", "PCBOARD.SYS.toolong", "OTHER.SYS.a1B2c3"})
    write_file(name, "x");
  int error = 0;
  const int held = file_open("PCBOARD.SYS.held00", 2, &error);
  ASSERT_GE(held, 0);
  file_lock_for_append(held);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(file_remove_stale_copies("PCBOARD.SYS"));  // another process, as the next start
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_EQ(1, WEXITSTATUS(status));
  file_close(held);
  std::vector<std::string> names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"OTHER.SYS.a1B2c3", "PCBOARD.SYS", "PCBOARD.SYS.held00",
                                      "PCBOARD.SYS.toolong"}),
            names);
}

// While it lives, file access is checked as another user's when the test runs as root (nobody), or as the
// test's own otherwise; either way a mode without a write bit keeps the door out.
class AsAnotherUser {
 public:
  static constexpr uid_t Nobody = 65534;
  // The group has to change before the user: once the effective user is no longer root, the
  // process may not switch to a foreign group. The real user id stays root, which is what lets the
  // destructor switch back.
  AsAnotherUser() {
    if (geteuid() != 0) return;
    EXPECT_EQ(0, setegid(Nobody));
    EXPECT_EQ(0, seteuid(Nobody));
    dropped_ = true;
  }
  ~AsAnotherUser() {
    if (!dropped_) return;
    EXPECT_EQ(0, seteuid(0));
    EXPECT_EQ(0, setegid(0));
  }

 private:
  // Stays false for an ordinary user, so the destructor does not try to become root, which would
  // fail there.
  bool dropped_ = false;
};

// Uses lstat so that a symbolic link is reported as itself and not as its target; the link test
// depends on this. A failed call marks the test as failed and returns a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
  return st;
}

// The new record replaces the old one with the file's owner, group and mode kept.
TEST_F(ExchangeTest, TheWriteBackKeepsOwnerGroupAndMode) {
  write_file("PCBOARD.SYS", standard_record());
  const std::string path = dir + "/PCBOARD.SYS";
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, chown(path.c_str(), 4321, 4322));
  }
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  write_exchange();
  const struct stat st = stat_of(path);
  EXPECT_EQ(0640u, st.st_mode & 07777);
  if (root) {
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_EQ(4322u, st.st_gid);
  }
  EXPECT_EQ('X', read_file("PCBOARD.SYS")[ExSysopNext]);
  EXPECT_EQ(std::vector<std::string>{"PCBOARD.SYS"}, files());
}

// PCBOARD.SYS as a symbolic link: the file it names is updated and the link stays.
TEST_F(ExchangeTest, ASymbolicLinkIsFollowed) {
  ASSERT_EQ(0, mkdir((dir + "/NODE1").c_str(), 0755));
  write_file("NODE1/pcboard.sys", standard_record());
  ASSERT_EQ(0, symlink("NODE1/pcboard.sys", (dir + "/PCBOARD.SYS").c_str()));
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  write_exchange();
  EXPECT_TRUE(S_ISLNK(stat_of(dir + "/PCBOARD.SYS").st_mode));
  EXPECT_EQ('X', read_file("NODE1/pcboard.sys")[ExSysopNext]);
  std::vector<std::string> names = files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"NODE1", "PCBOARD.SYS"}), names);
}

// A PCBOARD.SYS with a second name (a hard link) is written in place, so both names see the new record.
TEST_F(ExchangeTest, AHardLinkedFileIsWrittenInPlace) {
  write_file("PCBOARD.SYS", standard_record());
  ASSERT_EQ(0, link((dir + "/PCBOARD.SYS").c_str(), (dir + "/NODE1.SYS").c_str()));
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  write_exchange();
  EXPECT_EQ('X', read_file("PCBOARD.SYS")[ExSysopNext]);
  EXPECT_EQ(read_file("PCBOARD.SYS"), read_file("NODE1.SYS"));
}

// A PCBOARD.SYS the door may not write is the fatal error 112, and the host's file stays as it was.
TEST_F(ExchangeTest, APcboardSysTheDoorMayNotWriteIsFatalError112) {
  const std::string original = standard_record();
  write_file("PCBOARD.SYS", original);
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  const std::string path = dir + "/PCBOARD.SYS";
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  ASSERT_EQ(0, chmod(dir.c_str(), 0777));  // the directory takes new files: only the file is barred
  const struct stat before = stat_of(path);
  EXPECT_EXIT(
      {
        AsAnotherUser other;
        write_exchange();
      },
      ::testing::ExitedWithCode(99), "");
  EXPECT_EQ(original, read_file("PCBOARD.SYS"));
  const struct stat after = stat_of(path);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
  EXPECT_NE(std::string::npos, read_file("$door.err").find("[112] Can't open: PCBOARD.SYS"))
      << read_file("$door.err");
}

// A directory that takes no new files: the record is written in place, with no report of a scratch file.
TEST_F(ExchangeTest, ADirectoryThatTakesNoNewFilesIsWrittenInPlace) {
  write_file("PCBOARD.SYS", standard_record());
  read_exchange();
  call.exchange.bytes[ExSysopNext] = 'X';
  ASSERT_EQ(0, chmod((dir + "/PCBOARD.SYS").c_str(), 0666));
  ASSERT_EQ(0, chmod(dir.c_str(), 0555));
  {
    AsAnotherUser other;
    write_exchange();
  }
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  EXPECT_EQ('X', read_file("PCBOARD.SYS")[ExSysopNext]);
  EXPECT_EQ(std::vector<std::string>{"PCBOARD.SYS"}, files());
  EXPECT_EQ(std::string::npos, memory_console.output.find("DOS error")) << memory_console.output;
}

}  // namespace
