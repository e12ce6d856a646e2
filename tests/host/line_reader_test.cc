// The READBAS line reader: lines, comments, fields and the end marker, on
// real files with CR LF and bare LF ends, long lines, Ctrl-Z and junk.
#include "kit/host/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

// Small files are read through the one shared line_reader. The open helper writes LIST.TXT and
// opens it, and line, commented and field then each take the next piece from the same position, so
// the order of calls decides what each returns. Once nothing is left they give EndMark, which
// all_lines uses as its stop.
const std::string End(EndMark);

class LineReaderTest : public KitTest {
 protected:
  void TearDown() override {
    // This also runs after tests that closed the file themselves or never got one open, so
    // readbas_close has to accept having nothing to close.
    readbas_close();
    KitTest::TearDown();
  }
  void open(const std::string& bytes) {
    write_file("LIST.TXT", bytes);
    readbas_open("LIST.TXT");
    ASSERT_TRUE(line_reader.reader_ok);
  }
  // The size is one more than the longest text returned: line(5) gives at most 4 characters, and
  // the default at most 255.
  std::string line(std::uint16_t size = 256) {
    ShortString out;
    readbas_line(out, size);
    return std::string(text_of(out));
  }
  std::string commented(std::uint16_t size = 256) {
    ShortString out;
    readbas_commented_line(out, size);
    return std::string(text_of(out));
  }
  // Unlike the size of the line readers, max counts the characters themselves: field(10) can
  // return 10.
  std::string field(std::uint16_t max = 80) {
    ShortString out;
    readbas_field(out, max);
    return std::string(text_of(out));
  }
  // Every line up to the end marker (bounded, so a reader that never ends fails instead of hanging).
  std::vector<std::string> all_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) {
      std::string l = line();
      // The marker is compared as plain text, so a file line with the same content would end the
      // list too.
      if (l == End) return lines;
      lines.push_back(l);
    }
    ADD_FAILURE() << "no end marker";
    return lines;
  }
};

TEST_F(LineReaderTest, ReadsLinesAndThenTheEndMarker) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  // A last line without an end still counts, an empty line is kept as an empty text, and a Ctrl-Z
  // hides everything after it, even when it comes first.
  const Case cases[] = {
      {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"ONE\nTWO\n", {"ONE", "TWO"}},
      {"ONE\r\n\r\nTHREE", {"ONE", "", "THREE"}},
      {"ABC\x1A", {"ABC"}},
      {"\x1A\r\nAFTER\r\n", {}},
      {"ONE\r\n\x1AHIDDEN\r\n", {"ONE"}},
      {"TAB\tAND\x01CTRL\r\n", {"TAB\tAND\x01CTRL"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    open(c.file);
    EXPECT_EQ(c.lines, all_lines()) << c.file;
    EXPECT_EQ(End, line()) << "the end stays the end";
    EXPECT_TRUE(readbas_eof());
    // Without this the next case would open its file over one still open and cause the ?READBAS
    // warning.
    readbas_close();
  }
}

TEST_F(LineReaderTest, ALongLineLosesOneCharacterAndGoesOnInTheNextRead) {
  std::string long_line;
  for (int i = 0; i < 300; ++i) long_line += static_cast<char>('A' + i % 26);
  open(long_line + "\r\nNEXT\r\n");
  // The first read returns characters 0 to 254, character 255 is dropped, and the second read
  // returns the remaining 44, from 256 to 299.
  EXPECT_EQ(long_line.substr(0, 255), line(256));
  EXPECT_EQ(long_line.substr(256), line(256));
  EXPECT_EQ("NEXT", line(256));
  // Two file lines took three reads. The value 4 fits a count that starts at 1 and grows with each
  // read, so a split line counts twice.
  EXPECT_EQ(4, line_reader.reader_line_number);
}

TEST_F(LineReaderTest, TheSizeCutsTheLineButTheWholeLineIsTaken) {
  open("ABCDEFGH\r\nNEXT\r\n");
  // Here "EFGH" is thrown away and the next read starts at NEXT. A small size shortens the
  // returned text, while a line too long for a full-size read is split.
  EXPECT_EQ("ABCD", line(5));
  EXPECT_EQ("NEXT", line(5));
}

TEST_F(LineReaderTest, LinesAcrossManyBufferFillsArriveWhole) {
  std::string file;
  std::vector<std::string> expected;
  for (int i = 0; i < 400; ++i) {
    // Each line is its own number and 97 equal letters, about 40,000 bytes in all, so a piece lost
    // or repeated at a refill shows. The mixed line ends shift the lines against the buffer.
    std::string l = std::to_string(i) + std::string(97, static_cast<char>('a' + i % 26));
    expected.push_back(l);
    file += l + (i % 2 ? "\r\n" : "\n");
  }
  open(file);
  EXPECT_EQ(expected, all_lines());
}

TEST_F(LineReaderTest, CommentsAndTheBlanksAroundThemAreRemoved) {
  // Leading blanks always go, but trailing ones go only when a comment is cut off. A line that is
  // all comment is returned as an empty text and not skipped.
  open("  C:\\PCB\\USERS   # the user file\r\n  KEEP TRAILING  \r\n# only a comment\r\n");
  EXPECT_EQ("C:\\PCB\\USERS", commented());
  EXPECT_EQ("KEEP TRAILING  ", commented());
  EXPECT_EQ("", commented());
  EXPECT_EQ(End, commented());
}

TEST_F(LineReaderTest, TheCommentCharacterCanChange) {
  // Set before the open and still in force after it: opening a file does not bring back '#'.
  line_reader.comment_char = ';';
  open("VALUE ; remark # not a comment\r\n");
  EXPECT_EQ("VALUE", commented());
}

// Flags, numbers and stored texts are read whole: a '#' is part of the value, not a comment.
TEST_F(LineReaderTest, FlagsNumbersAndStoredTexts) {
  open(
      " 0\r\n-1\r\nYes\r\nyes\r\n\r\n# -1\r\n  42\r\n42 \r\n-7\r\n99999\r\nx1\r\n30 # minutes\r\n"
      "The #1 BBS\r\n  C:\\PCB#1\\CALLER  \r\n");
  bool flag = true;
  // A capital 'Y' counts as true and a small one does not. "# -1" is false because the '#' is the
  // first character of the value.
  for (bool expected : {false, true, true, false, false, false}) {
    readbas_flag(flag);
    EXPECT_EQ(expected, flag);
  }
  std::int16_t n = -1;
  // Blanks may stand before a number but nothing may follow it: "42 " and "30 # minutes" give 0,
  // as does 99999, which is beyond 16 bits.
  for (std::int16_t expected : {42, 0, -7, 0, 0, 0}) {
    readbas_int(n);
    EXPECT_EQ(expected, n);
  }
  StoredText text = nullptr;
  // The text starts out filled, so the read must replace a stored text and not just fill an empty
  // one.
  savestr(text, "old");
  readbas_heap_text(text);
  EXPECT_EQ("The #1 BBS", stored_view(text));
  readbas_heap_text(text);
  EXPECT_EQ("  C:\\PCB#1\\CALLER  ", stored_view(text));
  // At the end: numbers 0, flags false, texts the end marker.
  readbas_int(n);
  readbas_flag(flag);
  readbas_heap_text(text);
  EXPECT_EQ(0, n);
  EXPECT_FALSE(flag);
  EXPECT_EQ(End, stored_view(text));
  // This text is a local variable that TearDown does not know of, so the test frees it.
  freestr(text);
}

TEST_F(LineReaderTest, SkipLeavesTheLastLineInTheWorkLine) {
  open("1\r\n2\r\n  COM2  # port\r\n4\r\n");
  readbas_skip(3);
  EXPECT_EQ("COM2", std::string(text_of(call.work_line)));
  EXPECT_EQ("4", line());
}

TEST_F(LineReaderTest, FieldsSplitAtCommasAndLineEnds) {
  // A field over its limit is cut and its rest dropped. Blanks before a field go, those after it
  // stay. The comma at the line end and the comment line together give one empty field.
  open("ABCDEFGHIJKLMN,  B C ,\r\n# a comment line, with a comma\r\nLAST\nLF,ENDS\n");
  EXPECT_EQ("ABCDEFGHIJ", field(10));
  EXPECT_EQ("B C ", field());
  EXPECT_EQ("", field());
  EXPECT_EQ("LAST", field());
  EXPECT_EQ("LF", field());
  EXPECT_EQ("ENDS", field());
  EXPECT_EQ(End, field());
}

TEST_F(LineReaderTest, DirectoryAndNumberFields) {
  // A closing backslash is dropped and letters become capitals, so both spellings compare equal. A
  // number field takes leading digits, so "12 files" is 12 where readbas_int would give 0.
  open("C:\\DL\\,c:\\dl,12 files,none\r\n");
  ShortString dir_field;
  readbas_dir_field(dir_field);
  EXPECT_EQ("C:\\DL", std::string(text_of(dir_field)));
  readbas_dir_field(dir_field);
  EXPECT_EQ("C:\\DL", std::string(text_of(dir_field)));
  std::int16_t n = -1;
  readbas_number_field(n);
  EXPECT_EQ(12, n);
  readbas_number_field(n);
  EXPECT_EQ(0, n);
}

TEST_F(LineReaderTest, AMissingOrUnnamedFileIsNotOpened) {
  readbas_open("NOSUCH.TXT");
  EXPECT_FALSE(line_reader.reader_ok);
  EXPECT_TRUE(readbas_eof());
  // After a failed open the readers act as at the end of a file, so a caller that reads anyway
  // gets the marker.
  EXPECT_EQ(End, line());
  readbas_open("");
  EXPECT_FALSE(line_reader.reader_ok);
}

TEST_F(LineReaderTest, OpeningASecondFileWarnsAndReadsTheSecond) {
  call.exchange.bytes[0] = '-';  // the display flag: output also reaches the local screen
  write_file("FIRST.TXT", "FIRST\r\n");
  // FIRST.TXT is left open on purpose, as the warning must name both files.
  readbas_open("FIRST.TXT");
  open("SECOND\r\n");
  EXPECT_NE(std::string::npos, memory_console.output.find("?READBAS: openfile LIST.TXT during FIRST.TXT!"))
      << memory_console.output;
  EXPECT_EQ("SECOND", line());
}

TEST_F(LineReaderTest, JunkNeverOverrunsOrLoops) {
  std::mt19937 random(1991);
  for (int round = 0; round < 20; ++round) {
    std::string junk(20000, '\0');
    for (char& c : junk) c = static_cast<char>(random() % 256 == 0x1A ? 'z' : random() % 256);
    open(junk);
    // The three readers take turns on one position, so each starts wherever the one before
    // stopped.
    for (int i = 0; i < 200 && !readbas_eof(); ++i) {
      EXPECT_LE(line(100).size(), 99u);
      EXPECT_LE(field(10).size(), 10u);
      EXPECT_LE(commented(20).size(), 19u);
    }
    EXPECT_TRUE(readbas_eof());
    readbas_close();
  }
}

}  // namespace
