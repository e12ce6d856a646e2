// Copying and moving files: whole copies of every size, the full disk and the
// failed read leaving no partial copy, the rename and its copy fallback.
#include "kit/display/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

class FileCopyTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    call.exchange.bytes[ExDisplay] = '-';
    savestr(caller_log_state.caller_log_path, "CALLER");
  }
  bool exists(const std::string& name) { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  static std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
  }
};

TEST_F(FileCopyTest, CopiesEverySizeWhole) {
  for (std::size_t size : {0u, 1u, 32767u, 32768u, 65536u, 70001u}) {
    write_file("SRC.BIN", bytes(size));
    EXPECT_TRUE(copy_file("SRC.BIN", "DST.BIN")) << size;
    EXPECT_EQ(read_file("DST.BIN"), bytes(size)) << size;
  }
  EXPECT_FALSE(copy_file("NONE.BIN", "NEW.BIN"));
  EXPECT_FALSE(exists("NEW.BIN"));
}

TEST_F(FileCopyTest, AFullDiskOrAFailedReadLeavesNoCopy) {
  struct Case {
    int failing_call;  // open 1, create 2, then read and write in turn
    int dos_error;
    bool disk_full_line;
  };
  const Case cases[] = {
      {4, DosDiskFull, true},       // the first write puts nothing down
      {6, DosDiskFull, true},       // the second write, after a whole block was copied
      {5, DosInvalidHandle, false},  // the second read fails: reported by the DOS layer only
  };
  for (const Case& c : cases) {
    write_file("SRC.BIN", bytes(70000));
    unlink((dir + "/CALLER").c_str());
    memory_console.output.clear();
    fault_at(FaultPoint::FileOperation, c.failing_call, c.dos_error);
    EXPECT_FALSE(copy_file("SRC.BIN", "DST.BIN")) << c.failing_call;
    EXPECT_FALSE(exists("DST.BIN")) << c.failing_call;
    bool logged = read_file("CALLER").find("      Sorry, no disk space for DST.BIN") != std::string::npos;
    EXPECT_EQ(logged, c.disk_full_line) << c.failing_call << read_file("CALLER");
    EXPECT_EQ(memory_console.output.find("Sorry, no disk space for DST.BIN") != std::string::npos, c.disk_full_line);
  }
}

TEST_F(FileCopyTest, MovingByRenameGivesTheFileTheCurrentTime) {
  write_file("EVENT.SYS", "rem event\r\n");
  struct utimbuf old_time = {946684800, 946684800};  // 2000-01-01
  ASSERT_EQ(utime((dir + "/EVENT.SYS").c_str(), &old_time), 0);
  move_file("EVENT.SYS", "EVENT.BAT");
  EXPECT_FALSE(exists("EVENT.SYS"));
  EXPECT_EQ(read_file("EVENT.BAT"), "rem event\r\n");
  struct stat st = {};
  ASSERT_EQ(stat((dir + "/EVENT.BAT").c_str(), &st), 0);
  EXPECT_GE(st.st_mtime, std::time(nullptr) - 60);

  write_file("EMPTY.SYS", "");  // nothing to write back: moved all the same
  move_file("EMPTY.SYS", "EMPTY.BAT");
  EXPECT_TRUE(exists("EMPTY.BAT"));
  EXPECT_FALSE(exists("EMPTY.SYS"));
}

TEST_F(FileCopyTest, AMoveThatCannotRenameCopies) {
  // Onto an existing file (a rename never replaces one), and onto another file system.
  write_file("EVENT.SYS", "new event\r\n");
  write_file("EVENT.BAT", "old event\r\n");
  move_file("EVENT.SYS", "EVENT.BAT");
  EXPECT_EQ(read_file("EVENT.BAT"), "new event\r\n");
  EXPECT_FALSE(exists("EVENT.SYS"));

  char shm[] = "/dev/shm/zelvan-move.XXXXXX";
  ASSERT_NE(mkdtemp(shm), nullptr);
  write_file("FAR.SYS", "far event\r\n");
  std::string target = std::string(shm) + "/FAR.BAT";
  move_file("FAR.SYS", target);
  EXPECT_FALSE(exists("FAR.SYS"));
  struct stat st = {};
  EXPECT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 11);
  unlink(target.c_str());
  rmdir(shm);
}

TEST_F(FileCopyTest, AFailedCopyKeepsTheSource) {
  write_file("EVENT.SYS", "new event\r\n");
  write_file("EVENT.BAT", "old event\r\n");
  fault_at(FaultPoint::FileOperation, 5, DosDiskFull);  // rename, open, create, read, then the write
  move_file("EVENT.SYS", "EVENT.BAT");
  EXPECT_EQ(read_file("EVENT.SYS"), "new event\r\n");
  EXPECT_FALSE(exists("EVENT.BAT"));
}

}  // namespace
