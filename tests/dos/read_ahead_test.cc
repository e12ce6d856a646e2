// The read-ahead of a file opened with FileReadAhead: the same bytes, ends, positions and errors as
// reads straight from the file, across the 4 KB reads and the 64 KB read ahead, and nothing stale
// after a seek.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/kit_test.h"

namespace {

constexpr int FileBytes = 200000;  // three 64 KB pieces and a part

class ReadAheadTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    std::string bytes;
    for (int i = 0; i < FileBytes; ++i) bytes += static_cast<char>(i * 7 + i / 251);
    write_file("SCREEN", bytes);
  }
  int open_screen(int access) {
    int code = 0;
    int fd = file_open(dir + "/SCREEN", access, &code);
    EXPECT_GE(fd, 0) << code;
    return fd;
  }
};

// A read (count > 0) or a seek (method 0..2) and what it gave.
struct Step {
  int count;
  std::int64_t offset;
  int method;
};

// Each step's result on the file: the bytes read (or "fail N"), or the new position.
std::vector<std::string> run_steps(int fd, const std::vector<Step>& steps) {
  std::vector<std::string> got;
  for (const Step& s : steps) {
    int code = 0;
    if (s.count > 0) {
      std::string bytes(static_cast<std::size_t>(s.count), '\0');
      int n = file_read(fd, bytes.data(), s.count, &code);
      got.push_back(n < 0 ? "fail " + std::to_string(code) : bytes.substr(0, static_cast<std::size_t>(n)));
    } else {
      std::int64_t at = file_seek(fd, s.offset, s.method, &code);
      got.push_back("at " + std::to_string(at) + " code " + std::to_string(code));
    }
  }
  return got;
}

TEST_F(ReadAheadTest, GivesWhatStraightReadsGiveAcrossPiecesSeeksAndTheEnd) {
  // 48 whole reads, a short one, then the end twice.
  const std::vector<Step> whole_file_in_4k(FileBytes / 4096 + 3, Step{4096, 0, 0});
  const std::vector<std::vector<Step>> cases = {
      whole_file_in_4k,
      {{1000, 0, 0}, {70000, 0, 0}, {5, 0, 0}, {0, -3, 1}, {4096, 0, 0}, {0, 0, 1},  // a read past a piece
       {0, 65530, 0}, {12, 0, 0}, {4096, 0, 0}, {0, -10, 2}, {4096, 0, 0}, {4096, 0, 0}},
      {{4096, 0, 0}, {0, -5000, 1}, {4096, 0, 0}, {0, 5, 3}, {4096, 0, 0}, {0, 300000, 0}, {4096, 0, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    int straight = open_screen(0);
    int ahead = open_screen(FileReadAhead);
    EXPECT_EQ(run_steps(ahead, cases[i]), run_steps(straight, cases[i]));
    file_close(straight);
    file_close(ahead);
  }
}

TEST_F(ReadAheadTest, ReadsSixtyFourKilobytesACallAndASeekDropsWhatWasRead) {
  int fd = open_screen(FileReadAhead);
  char piece[4096];
  int code = 0;
  ASSERT_EQ(file_read(fd, piece, 4096, &code), 4096);
  // Another program changes the next bytes: the read ahead still gives the old ones, a seek the new.
  int writer = ::open((dir + "/SCREEN").c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(writer, std::string(8192, 'X').data(), 8192, 4096), 8192);
  ::close(writer);
  ASSERT_EQ(file_read(fd, piece, 4096, &code), 4096);
  EXPECT_NE(piece[0], 'X');
  EXPECT_EQ(file_seek(fd, 0, 1, &code), 8192);
  ASSERT_EQ(file_read(fd, piece, 4096, &code), 4096);
  EXPECT_EQ(std::string(piece, 4096), std::string(4096, 'X'));

  // The whole file in 4 KB reads: a read call for each 64 KB (four), and one for the end by each of
  // the last two reads (the short one and the one that gives 0), as straight reads have them.
  EXPECT_EQ(file_seek(fd, 0, 0, &code), 0);
  const long before = fault_calls(FaultPoint::FileRead);
  while (file_read(fd, piece, 4096, &code) > 0) {
  }
  EXPECT_EQ(fault_calls(FaultPoint::FileRead) - before, 6);
  file_close(fd);
}

// A read ahead that fails fails the DOS read that needed it, with the code a straight read gets,
// and the position stays where it was.
TEST_F(ReadAheadTest, AFailedReadAheadFailsTheReadThatNeededItWithTheSameCode) {
  for (int error : {EIO, EAGAIN, EISDIR}) {
    SCOPED_TRACE(error);
    int code = 0;
    char piece[4096];
    int straight = open_screen(0);
    fault_at(FaultPoint::FileRead, 1, error);
    ASSERT_EQ(file_read(straight, piece, 4096, &code), -1);
    const int straight_code = code;
    file_close(straight);

    int fd = open_screen(FileReadAhead);
    for (int n = 0; n < 16; ++n) ASSERT_EQ(file_read(fd, piece, 4096, &code), 4096);
    fault_at(FaultPoint::FileRead, 1, error);
    code = 0;
    EXPECT_EQ(file_read(fd, piece, 4096, &code), -1);
    EXPECT_EQ(code, straight_code);
    EXPECT_EQ(file_seek(fd, 0, 1, &code), 65536);
    ASSERT_EQ(file_read(fd, piece, 4096, &code), 4096);
    EXPECT_EQ(piece[0], static_cast<char>(65536 * 7 + 65536 / 251));
    file_close(fd);
  }
}

}  // namespace
