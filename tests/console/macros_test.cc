// Macro expansion: every name of the table, the scan order and its limits, the actions.
#include "kit/console/macros.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/colours.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

// Puts a text into a fixed-width field of a record, blank-padded.
void field(std::uint8_t* record, int offset, int width, std::string_view text) {
  set_record_text(record, offset, width, text);
}

// A caller with a full set of data behind every macro.
class MacroTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    std::uint8_t* ex = call.exchange.bytes;
    std::uint8_t* us = call.user.bytes;
    ex[ExDisplay] = '-';  // output reaches the in-memory console
    field(ex, ExPortSpeed, 5, "19200");
    field(ex, ExConnectSpeed, 5, "2400");
    set_record_word(ex, ExLoginMinute, 14 * 60 + 5 - 25);
    set_record_word(ex, ExMinutesAllowed, 1060);
    set_record_word(ex, ExDownloadK, 1024);
    set_record_word(ex, ExMinutesLeft, 1234);
    field(ex, ExLanguage, 4, "");
    field(us, UsCity, 24, "SPRINGFIELD, IL");
    field(us, UsDataPhone, 13, "555-1234");
    field(us, UsHomePhone, 13, "555-9876");
    field(us, UsLastDateOn, 6, "911127");
    field(us, UsLastTimeOn, 5, "13:45");
    field(us, UsExpirationDate, 6, "921231");
    set_record_word(us, UsTimesOn, 4321);
    set_record_word(us, UsFilesUploaded, 12);
    set_record_word(us, UsFilesDownloaded, 1234);
    us[UsPageLength] = 23;
    us[UsConfShown] = 3;
    // 2,048,000 bytes as MBF doubles: exponent 149, mantissa 1.953125.
    us[UsBytesToday + 7] = 0x95;
    us[UsBytesToday + 6] = 0x7A;
    us[UsTotalDownloaded + 7] = 0x95;
    us[UsTotalDownloaded + 6] = 0x7A;
    us[UsTotalUploaded + 7] = 0x8B;  // 1024 bytes
    set_text(call.first_name, "JOHN");
    set_text(call.full_name, "JOHN DOE");
    set_text(call.system_dir, "C:\\PCB");
    set_text(work_files.resume_file, "C:\\PCB\\$DOOR.RES");
    set_text(work_files.scratch_file, "C:\\PCB\\SCRATCH1");
    set_text(work_files.mail_file, "C:\\PCB\\MAIL1");
    set_text(call.home_dir, "C:\\DOORS");
    set_text(call.host.event_time, "04:30");
    savestr(call.host.sysop_name, "THE SYSOP   ");
    savestr(call.host.node_text, "7 ");
    savestr(call.host.board_name, "THE BOARD  ");
    call.security_level = 110;
    call.port_number = 2;
  }
  void TearDown() override {
    freestr(call.host.sysop_name);
    freestr(call.host.node_text);
    freestr(call.host.board_name);
    KitTest::TearDown();
  }

  // The text expanded with the message's arguments below.
  std::string expand(std::string_view text) const {
    ShortString s = short_text(text);
    expand_macros(s, arguments);
    return std::string(text_of(s));
  }

  // $8S$ is 1000.0.
  MacroArguments arguments{.word5 = 12345, .word6 = 65535, .long7 = -1234567, .single8 = {0, 0, 0x7A, 0x8A}};
};

struct MacroCase {
  const char* text;
  const char* plain;   // for a caller without colour
  const char* colour;  // for a caller with colour; null: the same as plain
};

// A dot or bracket right after a name makes leftover padding visible. Names that are not known,
// such as "$FOO$" or the lower-case "$first$", must come back unchanged. A colour code needs two
// upper-case hex digits after "@X"; otherwise its X turns to lower case, so the next pass no
// longer finds it: "@X0e" becomes "@x0e". For a caller without colour a valid code simply
// disappears.
constexpr MacroCase MacroCases[] = {
    {"$DISP-X", "$DISP-X", nullptr},
    {"[$5W$]", "[12,345]", nullptr},
    {"$6W$", "65,535", nullptr},
    {"$7L$", "-1,234,567", nullptr},
    {"$8S$", "1,000", nullptr},
    {"$C$|$B$|@BPS@", "2400|19200|2400", nullptr},
    {"$N$", "2", nullptr},
    {"$R$", "C:\\PCB\\$DOOR.RES", nullptr},
    {"$@$", "@C:\\PCB\\$DOOR.NAM", nullptr},
    {"$FIRST$ $FIRST$", "JOHN JOHN", nullptr},
    {"$SCRATCH$ $MAIL$", "C:\\PCB\\SCRATCH1 C:\\PCB\\MAIL1", nullptr},
    {"$SYSOP$.", "THE SYSOP.", nullptr},
    {"$NAME$ @USER@ @FIRST@", "JOHN DOE JOHN DOE JOHN", nullptr},
    {"$CONF$ $CONFNUM$", "3 0", nullptr},
    {"$TIME$ @TIMELEFT@", "1,234 1,234", nullptr},
    {"$NODE$.", "7.", nullptr},
    {"@BOARDNAME@.", "THE BOARD.", nullptr},
    {"@BYTELIMIT@", "1,024k", nullptr},
    {"@CITY@.", "SPRINGFIELD, IL.", nullptr},
    {"@DATAPHONE@ @HOMEPHONE@.", "555-1234 555-9876.", nullptr},
    {"@DAYBYTES@ @DLBYTES@ @UPBYTES@", "2,000k 2,000k 1k", nullptr},
    {"@DLFILES@ @UPFILES@ @NUMTIMESON@", "1,234 12 4,321", nullptr},
    {"@EXPDATE@ @LASTDATEON@ @LASTTIMEON@", "12-31-92 11-27-91 13:45", nullptr},
    {"[@INCONF@]", "[]", nullptr},
    {"@NUMCALLS@ $LASTMSGNO$ $MSGCOUNT$", "-1 0 0", nullptr},
    {"@SECURITY@", "110", nullptr},
    {"@SYSDATE@ @SYSTIME@", "11-28-91 14:05", nullptr},
    {"@TIMELIMIT@ @TIMEUSED@", "1,060 25", nullptr},
    {"$YES$/$NO$", "YES/NO", nullptr},
    {"@EVENT@", "04:30", nullptr},
    {"$RED$R", "R", "\x1b[0;1;31mR"},
    {"$GREEN$G", "G", "\x1b[0;1;32mG"},
    {"$YELLOW$Y", "Y", "\x1b[0;1;33mY"},
    {"$BLUE$B", "B", "\x1b[0;1;34mB"},
    {"$MAGENTA$M", "M", "\x1b[0;1;35mM"},
    {"$CYAN$C", "C", "\x1b[0;1;36mC"},
    {"$WHITE$W", "W", "\x1b[0;1;37mW"},
    {"$GRAY$G", "G", "\x1b[0mG"},
    {"$DEFAULT$D", "D", "\x1b[0mD"},
    {"$CLREOL$", "\x1b[K", nullptr},
    {"$PLAY$", "C:\\DOORS", nullptr},
    {"$RED$Hi@X0E!", "Hi!", "\x1b[0;1;31mHi\x1b[0;1;33m!"},
    {"@X0E@X1F.", ".", "\x1b[0;1;33m\x1b[0;1;44m."},
    {"@XZZ @X0e", "@xZZ @x0e", nullptr},
    {"end @X", "end @x", nullptr},
    {"end @X1", "end @x1", nullptr},
    {"$IFMEMBER-0$ $IFMEMBER-3$.", "YES NO .", nullptr},
    {"$FOO$ $first$ @", "$FOO$ $first$ @", nullptr},
};

TEST_F(MacroTest, EveryNameForCallersWithAndWithoutColour) {
  for (bool graphics : {false, true}) {
    call.graphics = graphics;
    for (const MacroCase& c : MacroCases) {
      const char* want = graphics && c.colour != nullptr ? c.colour : c.plain;
      EXPECT_EQ(expand(c.text), want) << c.text << (graphics ? " with colour" : " without colour");
    }
  }
}

TEST_F(MacroTest, NumbersKeepTheirSignAndAllTheirDigits) {
  struct {
    std::int32_t long7;
    std::int16_t minutes_left;
    std::uint8_t single_sign;
    const char* want;
  } cases[] = {
      {123456789, 5, 0x7A, "123,456,789 5 1,000"},
      {-123, -100, 0xFA, "-123 -100 -1,000"},
      {-2147483647 - 1, -32768, 0xFA, "-2,147,483,648 -32,768 -1,000"},
  };
  for (const auto& c : cases) {
    arguments.long7 = c.long7;
    set_record_word(call.exchange.bytes, ExMinutesLeft, static_cast<std::uint16_t>(c.minutes_left));
    arguments.single8[2] = c.single_sign;
    EXPECT_EQ(expand("$7L$ $TIME$ $8S$"), c.want);
  }
}

TEST_F(MacroTest, DownloadAllowance) {
  // 1024k allowed, 2000k already taken today: nothing left.
  EXPECT_EQ(expand("@BYTELIMIT@ @BYTESLEFT@"), "1,024k 0k");
  for (int i = 0; i < 8; ++i) call.user.bytes[UsBytesToday + i] = 0;
  EXPECT_EQ(expand("@BYTELIMIT@ @BYTESLEFT@"), "1,024k 1,024k");
  set_record_word(call.exchange.bytes, ExDownloadK, 32767);
  EXPECT_EQ(expand("@BYTELIMIT@ @BYTESLEFT@"), "Unlimited Unlimited");
}

TEST_F(MacroTest, HostDefaultColour) {
  call.graphics = true;
  set_text(colours.colour_default, "0;1;37");
  EXPECT_EQ(expand("$DEFAULT$"), "\x1b[0;1;37m");
}

TEST_F(MacroTest, NamesWithoutAStoredValueStayInPlace) {
  freestr(call.host.sysop_name);
  freestr(call.host.node_text);
  freestr(call.host.board_name);
  EXPECT_EQ(expand("$SYSOP$ $NODE$ @BOARDNAME@ @USER@"), "$SYSOP$ $NODE$ @BOARDNAME@ JOHN DOE");
}

TEST_F(MacroTest, ValuesAreScannedAgainUntilThePassLimit) {
  // A name inside a caller's data is expanded on the next pass.
  set_text(call.full_name, "$FIRST$");
  EXPECT_EQ(expand("@USER@"), "JOHN");

  // A name left in place uses up the twenty passes; a later value is then not scanned again.
  freestr(call.host.sysop_name);
  EXPECT_EQ(expand("$SYSOP$ @USER@"), "$SYSOP$ $FIRST$");

  // A value holding its own name: ten replacements a step, twenty passes.
  set_text(call.first_name, "A$FIRST$");
  EXPECT_EQ(expand("$FIRST$"), std::string(200, 'A') + "$FIRST$");
}

TEST_F(MacroTest, NamesThatTouchComeOutAsThePassesMakeThem) {
  // A pass replaces the lowest name first, everywhere, and cuts at 255 characters each time:
  // marks beside a replaced name can begin a new name, and a value can push others out.
  const std::string dots(240, '.');
  // "$YES$" goes before "$NO$". In "$NO$YES$" it therefore takes the shared mark and "$NO" can no
  // longer match. In "$$NO$$NO$" the first replacement leaves "$NO$NO$", whose first four
  // characters match again, giving "NONO$". The dotted row is exactly 255 long; "JOHN DOE" adds
  // two characters, the cut drops "O$", and "$N" is left over.
  const struct {
    std::string text;
    std::string expanded;
  } cases[] = {
      {"Hi $FIRST$, @USER@!", "Hi JOHN, JOHN DOE!"},
      {"$NO$$YES$$YES$", "$NOYESYES$"},  // "$YES$" formed again across the closing '$' of "$NO$"
      {"$$NO$$NO$", "NONO$"},
      {"$NO$YES$", "$NOYES"},  // the two share a '$'
      {dots + "@USER@$YES$$NO$", dots + "JOHN DOEYES$N"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.expanded) << c.text;
}

TEST_F(MacroTest, ArgumentTextsComeLastAndAreNeverScanned) {
  arguments.text2 = "$5W$ $3$";
  arguments.text3 = "@USER@";
  arguments.text4 = "$4$";
  EXPECT_EQ(expand("$2$|$3$|$4$|$5W$"), "$5W$ $3$|@USER@|$4$|12,345");
  // At most ten replacements of one argument name.
  std::string many;
  for (int i = 0; i < 12; ++i) many += "$4$";
  EXPECT_EQ(expand(many), "$4$$4$$4$$4$$4$$4$$4$$4$$4$$4$$4$$4$");
  arguments.text4 = "x";
  EXPECT_EQ(expand(many), "xxxxxxxxxx$4$$4$");
  // A message without arguments: its texts are empty and its numbers 0, whatever came before.
  arguments = NoArguments;
  EXPECT_EQ(expand("[$2$|$3$|$4$|$5W$|$6W$|$7L$|$8S$]"), "[|||0|0|0|0]");
}

TEST_F(MacroTest, ResultIsCutAt255) {
  std::string text = std::string(249, '.') + "$NAME$";
  EXPECT_EQ(expand(text), std::string(249, '.') + "JOHN D");
  const std::string longest(MacroArgumentCapacity + 1, 'x');
  arguments.text2 = longest;
  EXPECT_EQ(expand("$2$$2$$2$").size(), 255u);
  EXPECT_EQ(expand("$2$"), longest.substr(0, MacroArgumentCapacity));
}

TEST_F(MacroTest, DebugRunWithALanguageKeepsBracedTexts) {
  diagnostics.debug_capture = true;
  field(call.exchange.bytes, ExLanguage, 4, "DE");
  EXPECT_EQ(expand("{$FIRST$}"), "{$FIRST$}");
  EXPECT_EQ(expand("x{$FIRST$}"), "x{JOHN}");
  field(call.exchange.bytes, ExLanguage, 4, "");
  EXPECT_EQ(expand("{$FIRST$}"), "{JOHN}");
}

TEST_F(MacroTest, HostileTextsEndWithinTheLimits) {
  const std::string texts[] = {
      std::string(255, '$'), std::string(255, '@'),       std::string(127, '@') + std::string(128, 'X'),
      "$IFMEMBER-",          "$IFMEMBER-99999999999999$", std::string(60, '@') + "X",
  };
  // Runs of marks and unfinished names are the worst case for the scan; getting past the call
  // shows that its loops end.
  for (const std::string& t : texts) {
    std::string got = expand(t);
    EXPECT_LE(got.size(), 255u);
  }
  // Without a number or closing mark the result is the same as for conference 0. A number too
  // large for an integer must count as not a member, giving "NO " with its blank.
  EXPECT_EQ(expand("$IFMEMBER-"), "YES");
  EXPECT_EQ(expand("$IFMEMBER-99999999999999$!"), "NO !");
  // Invalid codes are marked one a pass: twenty of them, the rest left as they were.
  std::string codes;
  for (int i = 0; i < 25; ++i) codes += "@XZZ";
  std::string want;
  for (int i = 0; i < 25; ++i) want += i < 20 ? "@xZZ" : "@XZZ";
  EXPECT_EQ(expand(codes), want);
}

TEST_F(MacroTest, ActionsRunWhileTheTextIsExpanded) {
  output.line_counter = 7;
  EXPECT_EQ(expand("@CLS@Menu"), "\x1b[2J\fMenu");
  EXPECT_EQ(output.line_counter, 1);

  EXPECT_EQ(expand("a$NONSTOP$b"), "ab");
  EXPECT_EQ(output.line_counter, NonStop);

  local_screen.cursor_moved = true;
  EXPECT_EQ(expand("@MORE@"), "");
  EXPECT_EQ(output.line_counter, 24);
  EXPECT_FALSE(local_screen.cursor_moved);

  // A caller's city holding an action runs it too.
  set_record_text(call.user.bytes, UsCity, 24, "$NONSTOP$X");
  output.line_counter = 3;
  EXPECT_EQ(expand("@CITY@"), "X");
  EXPECT_EQ(output.line_counter, NonStop);
}

TEST_F(MacroTest, BeepRingsTheBell) {
  memory_console.output.clear();
  // The bell goes straight to the console during expansion and leaves nothing in the text, so a
  // caller that expands a text and never shows it still rings.
  EXPECT_EQ(expand("@BEEP@x"), "x");
  EXPECT_EQ(memory_console.output, "\a");
}

TEST_F(MacroTest, WaitAsksForEnterBeforeTheTextIsShown) {
  // The key has to be queued before the call, because expansion itself waits for it. The empty
  // queue afterwards shows that Enter was consumed.
  memory_console.keys = "\r";
  memory_console.output.clear();
  EXPECT_EQ(expand("@WAIT@Next"), "Next");
  EXPECT_NE(memory_console.output.find("Press (Enter) to continue:"), std::string::npos);
  EXPECT_TRUE(memory_console.keys.empty());
}

}  // namespace
