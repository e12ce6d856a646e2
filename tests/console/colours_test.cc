// Colour words and @X attribute codes as SGR sequences.
#include "kit/console/colours.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/host/call_state.h"
#include "platform/memory/memory_console.h"
#include "platform/screen.h"
#include "tests/support/kit_test.h"

namespace {

std::string str(const ShortString& s) { return std::string(text_of(s)); }
std::string sgr(const std::string& params) { return "\x1b[" + params + "m"; }

class ColourTest : public KitTest {};

TEST_F(ColourTest, SequenceOnlyForACallerWithColour) {
  call.graphics = true;
  EXPECT_EQ(str(colour_sequence("0;1;31")), sgr("0;1;31"));
  EXPECT_EQ(str(colours.current_colour), sgr("0;1;31"));

  call.graphics = false;
  EXPECT_EQ(str(colour_sequence("0;1;31")), "");
  EXPECT_EQ(colours.current_colour.length, 0);

  // The sequence never grows past 30 characters.
  call.graphics = true;
  EXPECT_EQ(colour_sequence(std::string(40, '1')).length, 30);
}

TEST_F(ColourTest, ColourWords) {
  call.graphics = true;
  ShortString (*const words[])() = {colour_red,     colour_green, colour_yellow, colour_blue,
                                    colour_magenta, colour_cyan,  colour_white,  colour_gray};
  const char* params[] = {"0;1;31", "0;1;32", "0;1;33", "0;1;34", "0;1;35", "0;1;36", "0;1;37", "0"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(str(words[i]()), sgr(params[i])) << i;
    EXPECT_EQ(str(colour_word(i + 1)), sgr(params[i])) << i;
  }
  EXPECT_EQ(str(colour_word(0)), sgr("0"));
  EXPECT_EQ(str(colour_word(9)), "");
  EXPECT_EQ(str(colour_word(-1)), "");

  // The host's default colour replaces entry 0, cut to 12 characters.
  set_default_colour_code("0;1;37");
  EXPECT_EQ(str(colour_word(0)), sgr("0;1;37"));
  set_default_colour_code("0;1;37;44;5;99");
  EXPECT_EQ(str(colour_word(0)), sgr("0;1;37;44;5;"));

  call.graphics = false;
  EXPECT_EQ(str(colour_red()), "");
}

TEST_F(ColourTest, AttributeCodes) {
  struct {
    const char* code;
    const char* params;  // null: the empty result
  } cases[] = {
      {"@X0E", "0;1;33"},   {"@X1F", "0;1;44"},      {"@X07", "0"},         {"@X47", "0;41"},
      {"@X8E", "0;1;33;5"}, {"@X70", "0;30;47"},     {"@XF0", "0;30;5;47"}, {"@X0F", "0;1"},
      {"@X08", "0;1;30"},   {"@XFE", "0;1;33;5;47"}, {"@X0G", nullptr},     {"@Xa1", nullptr},
      {"@X/1", nullptr},    {"@X", nullptr},         {"@X1", nullptr},
  };
  call.graphics = true;
  for (const auto& c : cases) {
    std::string want = c.params ? sgr(c.params) : "";
    EXPECT_EQ(str(attribute_sequence(c.code)), want) << c.code;
  }
  call.graphics = false;
  EXPECT_EQ(str(attribute_sequence("@X0E")), "");
}

TEST_F(ColourTest, SavedAttributeComesBackWithXFF) {
  call.graphics = true;
  // Before any @X00 the saved attribute is 0: black on black.
  EXPECT_EQ(str(attribute_sequence("@XFF")), sgr("0;30"));
  local_screen.saved_attribute = 0x1E;
  EXPECT_EQ(str(attribute_sequence("@XFF")), sgr("0;1;33;44"));

  // @X00 builds nothing, leaves the current colour alone and keeps the local screen's colour.
  colour_sequence("0;1;36");
  local_screen.text_attribute = 0x4F;
  EXPECT_EQ(str(attribute_sequence("@X00")), "");
  EXPECT_EQ(str(colours.current_colour), sgr("0;1;36"));
  EXPECT_EQ(local_screen.saved_attribute, 0x4F);
  EXPECT_EQ(str(attribute_sequence("@XFF")), sgr("0;1;41"));
}

// The local screen's colour left by a coloured text is what @X00 keeps and @XFF brings back
// (a text's codes are expanded before it is shown, so the colour kept is the one before it).
TEST_F(ColourTest, XffAfterAColouredScreenReturnsToTheColourKept) {
  call.graphics = true;
  call.exchange.bytes[ExDisplay] = '-';
  show_text("@X1Eone");
  show_text("@X00@X4Ctwo@XFFthree");
  EXPECT_EQ(memory_console_row(1), "onetwothree");
  EXPECT_EQ(screen_cell(screen, 0, 0).attr, 0x1E);
  EXPECT_EQ(screen_cell(screen, 0, 3).attr, 0x4C);
  EXPECT_EQ(screen_cell(screen, 0, 6).attr, 0x1E);
}

TEST_F(ColourTest, DefaultColourAndClearToEndOfLineAreSent) {
  call.exchange.bytes[ExDisplay] = '-';
  memory_console.output.clear();
  clear_to_eol();
  EXPECT_EQ(memory_console.output, "\x1b[K");  // also for a caller without colour
  call.graphics = true;
  memory_console.output.clear();
  default_colour();
  EXPECT_EQ(memory_console.output, sgr("0"));
}

}  // namespace
