// The kit's text-file driver: 128-byte write buffering, appending over a Ctrl-Z
// under the append lock, reading lines across refills, and fatal write errors.
#include "kit/dos/text_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kit/dos/dos_calls.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/kit_test.h"

namespace {

using TextFileTest = KitTest;

// The run-time error path ends the program (exit 99 through the fatal path, or an abort).
bool ended_by_error(int status) {
  // The death tests end in exit(0) when no error is raised, and that status matches neither half.
  return (WIFEXITED(status) && WEXITSTATUS(status) == 99) || WIFSIGNALED(status);
}

TEST_F(TextFileTest, WrittenTextReachesTheDiskOnlyWhenTheBufferFillsOrAtClose) {
  KitTextFile f;
  kit_text_assign(f, "OUT.TXT");
  ASSERT_TRUE(kit_text_rewrite(f));
  kit_text_write(f, std::string(127, 'a'));
  EXPECT_EQ(read_file("OUT.TXT").size(), 0u);
  // The 128th byte itself sends the block out; it does not wait for a further write.
  kit_text_write(f, "b");
  EXPECT_EQ(read_file("OUT.TXT"), std::string(127, 'a') + "b");
  // Three letters and the CR LF make 5 bytes, which stay in the buffer, so the file grows from 128
  // to 133 only at close.
  kit_text_write_line(f, "cde");
  EXPECT_EQ(read_file("OUT.TXT").size(), 128u);
  kit_text_close(f);
  EXPECT_EQ(read_file("OUT.TXT"), std::string(127, 'a') + "bcde\r\n");
  EXPECT_EQ(f.handle, -1);
}

TEST_F(TextFileTest, ACopiedFileVariableWritesThroughItsOwnBuffer) {
  KitTextFile first;
  kit_text_assign(first, "COPY.TXT");
  KitTextFile second = first;  // as a copy of the record holding it does: its buffer points into `first`
  ASSERT_TRUE(kit_text_rewrite(second));
  kit_text_write(second, "copied");
  // Opening has to point the copy at its own storage. With the copied pointer left in place, the
  // text would land in the buffer of `first`, whose first byte is checked next.
  EXPECT_EQ(second.buffer, second.own_buffer);
  EXPECT_EQ(first.own_buffer[0], 0);
  kit_text_close(second);
  EXPECT_EQ(read_file("COPY.TXT"), "copied");
}

TEST_F(TextFileTest, RewriteEmptiesAnExistingFile) {
  write_file("OUT.TXT", "old contents");
  KitTextFile f;
  kit_text_assign(f, "OUT.TXT");
  ASSERT_TRUE(kit_text_rewrite(f));
  // Shorter than the old text on purpose: without truncation the file would read "new contents".
  kit_text_write(f, "new");
  kit_text_close(f);
  EXPECT_EQ(read_file("OUT.TXT"), "new");
}

TEST_F(TextFileTest, AppendContinuesOverTheFirstCtrlZOfTheLastBlock) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string block(128, 'x');
  // In the fourth case the text has 7 bytes and the first Ctrl-Z is at offset 3, so NEW covers
  // offsets 3 to 5 and the last Ctrl-Z survives. In the fifth, NEW replaces the mark and both Z's.
  // In the last, the mark is at offset 0 of 132 bytes, outside the last 128, and counts as data.
  const Case cases[] = {
      {"", "NEW"},
      {"ABC\r\n", "ABC\r\nNEW"},
      {"ABC\x1a", "ABCNEW"},
      {"ABC\x1a\x1a\x1a\x1a", "ABCNEW\x1a"},  // padding beyond the new text stays an end mark
      {block + "ABC\x1aZZ", block + "ABCNEW"},
      {"\x1a" + block + "ABC", "\x1a" + block + "ABCNEW"},  // only the last block is searched
  };
  for (const Case& c : cases) {
    write_file("LOG.TXT", c.before);
    KitTextFile f;
    kit_text_assign(f, "LOG.TXT");
    ASSERT_TRUE(kit_text_append(f));
    kit_text_write(f, "NEW");
    kit_text_close(f);
    EXPECT_EQ(read_file("LOG.TXT"), c.after) << c.before.size();
  }
}

TEST_F(TextFileTest, AppendCreatesAMissingFileAndHoldsTheLockUntilClose) {
  KitTextFile f;
  kit_text_assign(f, "NEW.LOG");
  ASSERT_TRUE(kit_text_append(f));
  kit_text_write(f, "line\r\n");

  // Another node's descriptor sees a write lock on the file while it is open.
  int other = open((dir + "/NEW.LOG").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  struct flock probe {};
  // A write probe conflicts with a read lock as well as a write lock, so any answer but F_UNLCK
  // means the file is held. The zero length left by the initializer reaches to the end of the
  // file.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_NE(probe.l_type, F_UNLCK);

  kit_text_close(f);
  // The first query overwrote the probe with the lock it found, so it is cleared before it is used
  // again; this kind of query also requires a zero l_pid.
  probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_UNLCK);
  close(other);
  EXPECT_EQ(read_file("NEW.LOG"), "line\r\n");
}

TEST_F(TextFileTest, ReadsLinesWithEveryLineEndAcrossRefills) {
  std::string long_line(300, 'L');
  // The four short lines take 21 bytes, so the long one covers offsets 21 to 320 and crosses two
  // 128-byte boundaries.
  write_file("IN.TXT", "one\r\ntwo\nthree\rfour\r\n" + long_line + "\r\nlast\x1a" + "after the end mark");
  KitTextFile f;
  kit_text_assign(f, "IN.TXT");
  ASSERT_TRUE(kit_text_reset(f));
  ShortString line;
  const char* expected[] = {"one", "two", "three", "four"};
  for (const char* e : expected) {
    ASSERT_TRUE(kit_text_read_line(f, line));
    EXPECT_EQ(line, e);
  }
  ASSERT_TRUE(kit_text_read_line(f, line, 10));  // the rest of a longer line is skipped
  EXPECT_EQ(line, "LLLLLLLLLL");
  // The last line has no line end: the Ctrl-Z closes it, and the bytes behind the mark are never
  // given out.
  ASSERT_TRUE(kit_text_read_line(f, line));
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(kit_text_eof(f));
  EXPECT_FALSE(kit_text_read_line(f, line));
  kit_text_close(f);
}

TEST_F(TextFileTest, ReadsBytesToTheEndOfTheData) {
  std::string data;
  // 300 bytes are two blocks of 128 and a part of 44, so the byte reads also cross refills and end
  // inside a block.
  for (int i = 0; i < 300; ++i) data += static_cast<char>('A' + i % 26);
  write_file("KEYS.TXT", data);
  KitTextFile f;
  kit_text_assign(f, "KEYS.TXT");
  ASSERT_TRUE(kit_text_reset(f));
  std::string got;
  // The result stays an int until it is tested, since -1 marks the end.
  for (int c = kit_text_read_byte(f); c >= 0; c = kit_text_read_byte(f)) got += static_cast<char>(c);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(kit_text_eof(f));
  kit_text_close(f);
}

TEST_F(TextFileTest, AFailedOpenGivesNoHandleAndAnIoResult) {
  KitTextFile f;
  kit_text_assign(f, "MISSING.TXT");
  EXPECT_FALSE(kit_text_reset(f));
  EXPECT_NE(f.io_result, 0);
  EXPECT_EQ(f.handle, -1);
  // After a failed open the variable can still be passed to the other calls: reading gives the end
  // at once, and write and close do no harm.
  EXPECT_EQ(kit_text_read_byte(f), -1);
  EXPECT_TRUE(kit_text_eof(f));
  kit_text_write(f, "ignored");  // not open for writing: nothing happens
  kit_text_close(f);
  EXPECT_EQ(dos.current_name, "MISSING.TXT");
}

TEST_F(TextFileTest, AFailedWriteEndsInTheRunTimeErrorPath) {
  KitTextFile f;
  kit_text_assign(f, "OUT.TXT");
  ASSERT_TRUE(kit_text_rewrite(f));
  // These 8 bytes must still be in the buffer when the child closes the file, or the close would
  // have nothing to write and no error to meet.
  kit_text_write(f, "buffered");
  // Each block runs in a child process, so the armed fault and the child's changes to f never
  // reach the parent.
  EXPECT_EXIT(
      {
        fault_at(FaultPoint::FileOperation, 1, DosAccessDenied);
        kit_text_close(f);
        std::exit(0);
      },
      ended_by_error, "");
  EXPECT_EXIT(
      {
        fault_at(FaultPoint::FileOperation, 1, DosAccessDenied);
        kit_text_write(f, std::string(200, 'x'));
        std::exit(0);
      },
      ended_by_error, "");
  // The parent's buffer is untouched by the children, and its own close writes the text once.
  kit_text_close(f);
  EXPECT_EQ(read_file("OUT.TXT"), "buffered");
}

}  // namespace
