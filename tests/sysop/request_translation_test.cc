// Request translation: the table's levels and words, the three replacement
// forms, the caller's language table and the capture's trace line.
#include "kit/sysop/request_translation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/failure.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

// Each line holds a level, a word and its replacement. The 1000 L's check that an overlong line
// doesn't upset the lines after it. The NUL line is built with its length, 17, because a C string
// would end at the NUL. The two G lines show that the first match wins, and the M line uses commas
// as separators.
const std::string Table = std::string("; the sysop's words\r\n") + std::string(1000, 'L') + "\r\n" +
                          std::string("0 NUL\0WORD NULL\r\n", 17) +
                          "10 D DISP- SHOWME.TXT\r\n"
                          "0 G GOODBYE ; the first G\r\n"
                          "0 G HELLO\r\n"
                          "0 E ; only a comment\r\n"
                          "0,M,DISP- SHOWME.TXT MORE WORDS\r\n"
                          "0 X EXEC- PROG\r\n"
                          "0 Y EXEC- PROG @SECURITY@ $FIRST$\r\n"
                          "LEVEL Z ZULU\r\n"
                          "70000 H HIGH\r\n"
                          "65536 W WRAPPED\r\n";

class TranslateTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    local_call();
    call.user.bytes[UsExpertMode] = 'Y';
    write_file("VEXXMORE", Table);
    write_file("SHOWME.TXT", "the requested screen\r\n");
    write_file("FSEC.LST", "");
    savestr(call.host.download_security_path, "FSEC.LST");
    memory_console.output.clear();
  }
  std::string translate(std::string_view answer) {
    // input_line is both the question and the result: translate_request rewrites it in place.
    set_text(call.input_line, answer);
    translate_request(TranslationTable);
    return std::string(text_of(call.input_line));
  }
  bool shown() { return memory_console.output.find("the requested screen") != std::string::npos; }
};

TEST_F(TranslateTest, TheFirstFittingLineDecides) {
  struct Case {
    std::uint16_t level;
    const char* answer;
    const char* result;
    bool displayed;
  };
  // D needs level 10, so at 5 it comes back unchanged. Words after the translated one are kept: G
  // NOW becomes GOODBYE NOW, and E, whose replacement is only a comment, leaves REST. M shows its
  // file and puts the remaining words in its place. A level above 16 bits counts as 65535: 65536
  // wrapped to 0 would let 65534 match W.
  const Case cases[] = {
      {10, "D", "", true},
      {5, "D", "D", false},
      {0, "G NOW", "GOODBYE NOW", false},
      {0, "E REST", "REST", false},
      {0, "M X", "MORE WORDS X", true},
      {0, "Q", "Q", false},
      {0, "Z", "ZULU", false},  // a level without digits is 0
      {0, "NUL", "WORD NULL", false},  // a NUL separates words as a blank does
      {65534, "H", "H", false},
      {65534, "W", "W", false},  // beyond 16 bits: never wraps round to 0
      {65535, "W", "WRAPPED", false},
      {0, "", "", false},
  };
  for (const Case& c : cases) {
    memory_console.output.clear();
    call.security_level = c.level;
    EXPECT_EQ(translate(c.answer), c.result) << c.level << " " << c.answer;
    EXPECT_EQ(shown(), c.displayed) << c.answer;
  }
}

TEST_F(TranslateTest, OnlyTheLanguageTableIsSearched) {
  write_file("VEXXMORE.FR", "0 G BONJOUR\r\n");
  set_text(call.language, ".FR");
  EXPECT_EQ(translate("G"), "BONJOUR");
  // Z is in the plain table but not in the French one, so it stays as typed. For .DE there is no
  // file, and the plain table is used again.
  EXPECT_EQ(translate("Z"), "Z");
  set_text(call.language, ".DE");
  EXPECT_EQ(translate("G"), "GOODBYE");
}

TEST_F(TranslateTest, AnswersOfTheMorePromptsAreTranslated) {
  // Typed in lower case, the answer still matches G, and NOW comes back in upper case too.
  memory_console.keys = "g now\r";
  wait_for_enter();
  EXPECT_EQ(std::string(text_of(call.input_line)), "GOODBYE NOW");
}

TEST_F(TranslateTest, TheCaptureTracesTranslationsWhenOn) {
  set_text(diagnostics.capture_file, "CAPTURE.OUT");
  // Naming a capture file isn't enough: until capture_open runs, a translation leaves nothing in
  // it.
  translate("G NOW");
  EXPECT_EQ(read_file("CAPTURE.OUT"), "");
  capture_open();
  ASSERT_TRUE(diagnostics.debug_capture);
  translate("G NOW");
  translate("Q NOW");
  capture_close();
  const std::string capture = read_file("CAPTURE.OUT");
  EXPECT_NE(capture.find("[xlat: from=G to=GOODBYE NOW]\r\n"), std::string::npos) << capture;
  // Q has no line in the table, and a request that isn't translated leaves no trace.
  EXPECT_EQ(capture.find("from=Q"), std::string::npos);
}

TEST_F(TranslateTest, AnExecRequestRunsTheCommandWithTheWordsAsArguments) {
  // The script prints one argument per line, so the test sees where the command was split and not
  // just its text.
  write_file("SHELL.SH", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n");
  chmod((dir + "/SHELL.SH").c_str(), 0755);
  set_text(call.comspec, dir + "/SHELL.SH");
  EXPECT_EQ(translate("X FILE1 >OUT"), "/");
  EXPECT_EQ(read_file("ARGS.TXT"), "/c\nPROG\nFILE1\nOUT\n");
  EXPECT_EQ(translate("X A<B|C;D `E` $(F) G*"), "/");
  // The characters < > and | are taken out without parting the word, so A<B|C;D arrives as ABC;D.
  // The semicolon, backquotes, $(F) and the star reach the program as plain characters.
  EXPECT_EQ(read_file("ARGS.TXT"), "/c\nPROG\nABC;D\n`E`\n$(F)\nG*\n");
}

// Only the sysop's text is expanded: what the caller typed after the word is handed over as typed
// (a control byte parts words as a blank does), never as macros, colour codes or their actions.
TEST_F(TranslateTest, TheCallersWordsAfterAnExecWordAreTakenAsTyped) {
  write_file("SHELL.SH", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n");
  chmod((dir + "/SHELL.SH").c_str(), 0755);
  set_text(call.comspec, dir + "/SHELL.SH");
  call.security_level = 20;
  set_text(call.first_name, "JOHN");
  // Gives $SYSOP$ a value that would be easy to see if the caller's copy of the macro were
  // expanded.
  savestr(call.host.sysop_name, "SYSOPNAME");
  struct Case {
    std::string words;
    std::string arguments;
  };
  // An ESC or a run of form feeds and blanks parts words once, so "A\x1b[2JB" gives A and [2JB,
  // with no empty argument in between.
  const Case cases[] = {
      {"$SYSOP$ $PLAY$ @HOMEPHONE@ $FIRST$", "$SYSOP$\n$PLAY$\n@HOMEPHONE@\n$FIRST$\n"},
      {"@CLS@ @BEEP@ $NONSTOP$ @X1F $RED$ $2$ $5W$", "@CLS@\n@BEEP@\n$NONSTOP$\n@X1F\n$RED$\n$2$\n$5W$\n"},
      {"$ @ $$ @@ @X", "$\n@\n$$\n@@\n@X\n"},
      {"A\x1b[2JB \x0c\x0c C", "A\n[2JB\nC\n"},
      {std::string("D\0E", 3), "D\nE\n"},
      {"a;b & && `id` $(id) ${x} *.* ? [x] ~ 'q' \"d\" \\ # ! =",
       "a;b\n&\n&&\n`id`\n$(id)\n${x}\n*.*\n?\n[x]\n~\n'q'\n\"d\"\n\\\n#\n!\n=\n"},
      {"F<G>H|I >J", "FGHI\nJ\n"},
  };
  for (const Case& c : cases) {
    memory_console.output.clear();
    output.line_counter = 1;
    EXPECT_EQ(translate("Y " + c.words), "/");
    // The 20 and JOHN come from @SECURITY@ and $FIRST$ on the sysop's table line. The same $FIRST$
    // typed by the caller arrives unexpanded after them.
    EXPECT_EQ(read_file("ARGS.TXT"), "/c\nPROG\n20\nJOHN\n" + c.arguments) << c.words;
    // A bell or a form feed on the screen would mean that a caller's code had been acted on.
    EXPECT_EQ(memory_console.output.find_first_of("\a\f"), std::string::npos) << c.words;
  }
}

// A command too long to run (the sysop's macros made it longer) is logged as it would have run, its
// control bytes written visibly and the caller's words neither expanded on the screen nor in the log.
TEST_F(TranslateTest, ATooLongCommandIsLoggedVisibly) {
  // The log gets a file here because the test reads back what was written to it.
  savestr(caller_log_state.caller_log_path, "CALLER");
  set_text(call.first_name, "BARTHOLOMEW-JOHN");
  call.security_level = 20;
  memory_console.output.clear();
  // The control bytes are written in octal because "\x1bB" would take the B as a further hex
  // digit. The 100 W's make the line too long.
  translate("Y @CLS@ $FIRST$ A\033B\014" + std::string(100, 'W'));
  const std::string log = read_file("CALLER");
  EXPECT_NE(log.find("      WARNING: COMMAND LINE TOO LONG!"), std::string::npos) << log;
  // The sysop's macros are expanded, the caller's @CLS@ and $FIRST$ are not, and the control bytes
  // appear in caret form: ESC as ^[ and form feed as ^L.
  EXPECT_NE(log.find("      /c  PROG 20 BARTHOLOMEW-JOHN @CLS@ $FIRST$ A^[B^LWWW"), std::string::npos) << log;
  EXPECT_EQ(log.find_first_of("\x1b\x0c"), std::string::npos) << log;
  const std::string& out = memory_console.output;
  EXPECT_NE(out.find("/c  PROG 20 BARTHOLOMEW-JOHN @CLS@ $FIRST$ A^[B^LWWW"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << out;
  EXPECT_EQ(out.find('\f'), std::string::npos) << out;
}

}  // namespace
