// Text operations: trimming, case, padding, replacing, searching, commas, switches.
#include "kit/util/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the text operations on short strings, which hold at most 255 characters. Trimming,
// upper-casing and replacing change a ShortString in place, so those tests build one first and
// compare it afterwards; the others return a result that is compared directly. The tables lean on
// the edges: empty text, bytes above 127, widths out of range and results too long to hold.
struct InPlaceCase {
  const char* in;
  const char* out;
};

TEST(TextTest, TrimRightRemovesBlanksAndControlsOnly) {
  // Bytes below the blank are trimmed with it, \x01 and \x1f included. 0xA0 must be compared as
  // unsigned: as a signed char it is negative and would pass for a control.
  const InPlaceCase cases[] = {
      {"AB \t\r\n", "AB"}, {" \x01\x1f ", ""}, {"", ""},
      {" A", " A"},        {"A\xA0", "A\xA0"},  // a byte above 127 is no blank
  };
  for (const auto& c : cases) {
    ShortString s = short_text(c.in);
    trim_right(s);
    EXPECT_EQ(text_of(s), c.out) << "in: [" << c.in << "]";
  }
}

TEST(TextTest, TrimLeftRemovesBlanksAndControlsOnly) {
  // The 0xA0 in front stops the trimming at once, so the blank behind it stays.
  const InPlaceCase cases[] = {
      {"\t\r\n AB ", "AB "},
      {" \x01\x1f ", ""},
      {"", ""},
      {"\xA0 A", "\xA0 A"},
  };
  for (const auto& c : cases) {
    ShortString s = short_text(c.in);
    trim_left(s);
    EXPECT_EQ(text_of(s), c.out) << "in: [" << c.in << "]";
  }
}

TEST(TextTest, UpcaseChangesOnlyAtoZ) {
  // '{' and '`' are the direct neighbours of 'z' and 'a', so a range that is one too wide shows.
  // The bytes above 127 stay as they are.
  ShortString s = short_text("az{`@AZ09\x84\xE9 m");
  upcase_text(s);
  EXPECT_EQ(text_of(s), "AZ{`@AZ09\x84\xE9 M");
}

TEST(TextTest, PadToGivesExactlyTheWidthUpTo80) {
  const std::string long_text(100, 'x');
  // The width is held between 0 and 80: asking for 90 gives "AB" and 78 blanks, and a negative
  // width gives empty text. Longer text is cut to the width.
  struct Case {
    std::string in;
    int width;
    std::string out;
  } const cases[] = {
      {"AB", 5, "AB   "},
      {"ABCDEF", 3, "ABC"},
      {"AB", 90, "AB" + std::string(78, ' ')},
      {long_text, 85, std::string(80, 'x')},
      {"AB", 0, ""},
      {"AB", -4, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(pad_to(c.in, static_cast<std::int16_t>(c.width))), c.out) << c.in << " to " << c.width;
}

TEST(TextTest, ReplaceAllSearchesFromTheStartAtMostTenTimes) {
  // Each step replaces the first match in the whole text, new text included, which is why a limit
  // is needed: "x" to "xx" grows by one a step and stops at 11. Of fifteen a's, five are left
  // over. An empty old text changes nothing.
  struct Case {
    std::string in, old_text, new_text, out;
  } const cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {std::string(15, 'a'), "a", "b", std::string(10, 'b') + std::string(5, 'a')},
      {"x", "x", "xx", std::string(11, 'x')},  // the new text holds the old one: 10 steps, then stop
      {"abc", "", "Z", "abc"},
      {"abc", "q", "Z", "abc"},
      {"@USER@ hi", "@USER@", "", " hi"},
  };
  for (const auto& c : cases) {
    ShortString s = short_text(c.in);
    replace_all(s, c.old_text, c.new_text);
    EXPECT_EQ(text_of(s), c.out) << c.in << " / " << c.old_text << " / " << c.new_text;
  }
}

TEST(TextTest, ReplaceAllCutsAt255AndTakesArgumentsFromTheTextItself) {
  ShortString s = short_text(std::string(250, '.') + "ab");
  replace_all(s, "ab", std::string(20, 'N'));
  // 250 dots leave room for only 5 of the 20 new characters.
  EXPECT_EQ(s.length, 255);
  EXPECT_EQ(text_of(s), std::string(250, '.') + std::string(5, 'N'));
  // The text after a replacement is what gets cut.
  ShortString middle = short_text(std::string(200, '.') + "ab" + std::string(50, 'z'));
  // 200 + 20 + 50 would be 270, so the last 15 z's are dropped and the new text stays whole.
  replace_all(middle, "ab", std::string(20, 'N'));
  EXPECT_EQ(text_of(middle), std::string(200, '.') + std::string(20, 'N') + std::string(35, 'z'));

  ShortString same = short_text("SELF");
  // The text to look for comes from the very string being changed, so it must still be usable
  // while that string is rewritten.
  replace_all(same, text_of(same), "X");
  EXPECT_EQ(text_of(same), "X");
}

TEST(TextTest, CharPosCountsFromOne) {
  EXPECT_EQ(char_pos('b', "abcb"), 2);
  EXPECT_EQ(char_pos('z', "abc"), 0);
  EXPECT_EQ(char_pos('a', ""), 0);
}

TEST(TextTest, InsertCommasGroupsThousandsBeforeAnyK) {
  // Groups are counted from the last digit, leaving the k out: "100k" has three digits and gets no
  // comma, "1000k" gets one.
  const InPlaceCase cases[] = {
      {"1234567", "1,234,567"}, {"12345k", "12,345k"}, {"999", "999"}, {"1000", "1,000"},
      {"100k", "100k"},         {"1000k", "1,000k"},   {"", ""},       {"k", "k"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(insert_commas(c.in)), c.out) << c.in;
}

TEST(TextTest, VisibleControlsWritesEachControlByteAsACaretPair) {
  struct Case {
    std::string_view in, out;
  };
  // The caret pair shows the byte with bit 0x40 flipped: 0x1B becomes '[', 0 becomes '@' and 0x7F
  // becomes '?'. The first case gives its length, or the zero byte would end the text after the A.
  const Case cases[] = {
      {{"A\0B", 3}, "A^@B"}, {"\x1b[2J\x0c", "^[[2J^L"}, {"\x1f\x7f", "^_^?"},
      {"\xb3 ~^$@", "\xb3 ~^$@"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(visible_controls(c.in)), c.out) << c.out;
  // 200 controls would need 400 characters, so the result is cut at the limit of 255.
  EXPECT_EQ(visible_controls(std::string(200, '\x1b')).length, 255);
}

TEST(TextTest, BitsSetLooksAtTheLowBytesOnly) {
  EXPECT_TRUE(bits_set(0x01, 0x03));
  EXPECT_TRUE(bits_set(0x80, 0xFF));
  // The two values share a bit, but above the low byte, so it does not count. Within the low byte
  // one common bit is enough, as 0x01 with 0x03 shows.
  EXPECT_FALSE(bits_set(0x0100, 0x0100));
  EXPECT_FALSE(bits_set(0x00, 0xFF));
  EXPECT_FALSE(bits_set(0x0F, 0xF0));
}

}  // namespace
