// Display files: the choice of the variant, the bytes a file becomes on the
// caller's line, paging inside a file, the closing text and result reports.
#include "kit/display/display_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/console/output.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/display/display_test.h"
#include "tests/fixtures/host_files.h"

namespace {

std::string str(const ShortString& s) { return std::string(text_of(s)); }

int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// `lines` numbered lines "Line N" with CR LF.
std::string numbered(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "Line " + std::to_string(n) + "\r\n";
  return text;
}

TEST_F(DisplayTest, ChoosesTheVariantThatFitsTheCaller) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // as they lie on disk
    bool graphics;
    std::uint16_t security;
    const char* language;
    const char* chosen;
  };
  const Case cases[] = {
      {"NEWS", {"NEWSG", "NEWS"}, true, 10, "", "NEWSG"},
      {"NEWS", {"NEWSG", "NEWS"}, false, 10, "", "NEWS"},
      {"news", {"newsg"}, true, 10, "", "newsG"},  // found without regard to case
      {"BULLETIN", {"005LETIN", "BULLETIN"}, false, 5, "", "005LETIN"},
      {"BULLETIN", {"BULLETIN"}, true, 5, "", "BULLETIN"},  // the "G" of a full base name is lost
      {"VEXMORE", {"010MOREG", "VEXMOREG", "010MORE", "VEXMORE"}, true, 10, "", "010MOREG"},
      {"VEXMORE", {"VEXMOREG", "010MORE", "VEXMORE"}, true, 10, "", "VEXMOREG"},
      {"VEXMORE", {"010MORE", "VEXMORE"}, true, 10, "", "010MORE"},
      {"VEXMORE", {"VEXMORE"}, true, 10, "", "VEXMORE"},
      {"MNU", {"010", "MNU"}, false, 10, "", "MNU"},  // too short for a security variant
      {"MNUX", {"010X"}, true, 10, "", "010X"},
      {"MNU", {"010G", "MNUG"}, true, 10, "", "MNUG"},    // MNUG is too short for one
      {"AB1X", {"010X", "AB1X"}, false, 10, "", "AB1X"},  // third character a digit
      {"WELCOME", {"WELCOMEG.SPA", "WELCOME.SPA", "WELCOME"}, true, 10, ".SPA", "WELCOMEG.SPA"},
      {"WELCOME", {"WELCOMEG.SPA", "WELCOME.SPA", "WELCOME"}, false, 10, ".SPA", "WELCOME.SPA"},
      {"WELCOME", {"WELCOME.SPA", "WELCOME"}, false, 10, "    ", "WELCOME"},  // blanks: no language
      {"MENU.TXT", {"MENU.TXT"}, true, 10, ".SPA", "MENU.TXT"},               // an extension takes no more
      {"SUB.D\\NEWS", {"SUB.D/NEWSG"}, true, 10, "", "SUB.D\\NEWSG"},
      {"NEWS", {"OTHER"}, true, 10, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.chosen);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'/*").c_str()), 0);
    mkdir((dir + "/SUB.D").c_str(), 0755);
    for (const char* f : c.files) write_file(f, "x\r\n");
    call.graphics = c.graphics;
    call.security_level = c.security;
    set_text(call.language, c.language);
    EXPECT_EQ(str(display_choose_file(c.name)), c.chosen);
  }
}

TEST_F(DisplayTest, FileBytesBecomeTheCallersText) {
  struct Case {
    const char* what;
    std::string file;
    std::string sent;
  };
  const Case cases[] = {
      {"CR LF", "A\r\nB\r\n", "A\r\nB\r\n"},
      {"bare LF, no last LF", "A\nB", "A\r\nB"},
      {"no line end at all", "only", "only"},
      {"empty file", "", ""},
      {"Ctrl-Z ends the file", "one\r\ntwo\x1Athree\r\n", "one\r\ntwo"},
      {"NUL and high bytes pass", std::string("a\0b\xff\x80\r\n", 7), std::string("a\0b\xff\x80\r\n", 7)},
      {"macros expanded", "Hi $FIRST$\r\n", "Hi JOHN\r\n"},
      {"@X code vanishes without colour", "Hi @X1Fthere\r\n", "Hi there\r\n"},
      {"@X with non-hex digits", "Bad @XZZcode\r\n", "Bad code\r\n"},
      {"@X at the end is text", "$NOMACS$\r\nEnd @X\r\nEnd @X1\r\n", "\r\nEnd @X\r\nEnd @X1\r\n"},
      {"$NOMACS$ toggles", "$NOMACS$\r\n$FIRST$\r\n$NOMACS$\r\n$FIRST$\r\n", "\r\n$FIRST$\r\n\r\nJOHN\r\n"},
      {"a code that leaves nothing joins an '@' before it to what follows", "$NOMACS$\r\n@@X1FX1Fx\r\n",
       "\r\nx\r\n"},
      {"a code reaching past 250 characters is cut as text", "$NOMACS$\r\n" + std::string(248, 'x') + "@X1F\r\n",
       "\r\n" + std::string(248, 'x') + "@X1F\r\n"},
      {"a code just within 250 characters", std::string(240, 'x') + "@X1F\r\n", std::string(240, 'x') + "\r\n"},
      {"a 600-character line", std::string(600, 'w') + "\r\n", std::string(600, 'w') + "\r\n"},
      {"a 100 KB line", std::string(100000, 'k') + "\r\nend\r\n", std::string(100000, 'k') + "\r\nend\r\n"},
  };
  call.user.bytes[UsPageLength] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(c.file), c.sent);
  }
}

TEST_F(DisplayTest, ColourCodesAreConvertedAsRead) {
  call.graphics = true;
  const std::string got = shown("$NOMACS$\r\nHi @X1Fthere @X\r\n");
  EXPECT_NE(got.find("Hi \x1b[0;1;44mthere @X\r\n"), std::string::npos) << got;
}

// @X00 notes the local screen's colour and a later @XFF brings it back; an @XFF before the
// @X00 of its line uses the colour noted before, also on a line too long to take at once.
TEST_F(DisplayTest, AnXffBeforeTheX00OfItsLineKeepsTheColourNotedBefore) {
  call.graphics = true;
  const std::string alone = shown("@XFF\r\n");
  const std::string got = shown("@XFF@X00" + std::string(300, 'w') + "\r\n");
  EXPECT_EQ(got.substr(0, alone.size() - 2), alone.substr(0, alone.size() - 2)) << got;
}

// With a buffer of 25 bytes every code and macro of the file lies across a buffer's edge somewhere.
TEST_F(DisplayTest, CodesAndMacrosAcrossTheBuffersEdge) {
  dos_set_maxavail(100);
  call.user.bytes[UsPageLength] = 0;
  call.graphics = true;
  std::string file, sent;
  for (int shift = 0; shift < 25; ++shift) {
    file += std::string(static_cast<std::size_t>(shift), '.') + "$FIRST$@X1F!\r\n";
    sent += std::string(static_cast<std::size_t>(shift), '.') + "JOHN\x1b[0;1;44m!\r\n";
  }
  const std::string got = shown(file);
  EXPECT_NE(got.find(sent), std::string::npos) << got;
}

TEST_F(DisplayTest, NoRoomForTheBufferIsReportedAndNothingShown) {
  dos_set_maxavail(3);
  EXPECT_EQ(shown("secret text\r\n"), "Can't allocate DISPLAY_FILE buffer!\r\n");
  dos_set_maxavail(4);
  EXPECT_EQ(shown("one byte at a time\r\n"), "one byte at a time\r\n");
}

// A display that never ends (a device, a FIFO nobody writes) cannot outlive the call: no file either.
TEST_F(DisplayTest, NothingIsShownForAnEmptyNameAMissingFileADirectoryADeviceOrAFifo) {
  caller();
  display_file("", 1);
  display_file("NOSUCH", 1);
  mkdir((dir + "/FOLDER").c_str(), 0755);
  display_file("FOLDER", 1);
  display_file("/dev/zero", 1);
  ASSERT_EQ(0, mkfifo((dir + "/PIPE").c_str(), 0644));
  display_file("PIPE", 1);
  ASSERT_EQ(0, symlink("/dev/zero", (dir + "/ZERO").c_str()));
  display_file("ZERO", 1);
  work_files.resume_file = short_text("FOLDER");
  show_results();
  EXPECT_EQ(caller(), "");  // not even the report's bell: a directory is no report
}

// The sysop edits or removes the file while a caller sits at a More prompt inside it.
std::string changed_file;
bool remove_it = false;
void change_file_at_the_prompt(std::string_view bytes) {
  if (bytes.find("More:") == std::string_view::npos) return;
  if (remove_it) {
    unlink(changed_file.c_str());
  } else {
    truncate(changed_file.c_str(), 10);
  }
}

TEST_F(DisplayTest, FileThatShrinksOrVanishesWhileShown) {
  dos_set_maxavail(100);  // 25 bytes read at a time: the rest of the file is read after the prompt
  changed_file = dir + "/SCREEN";
  memory_line.on_write = change_file_at_the_prompt;
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "shrunk");
    remove_it = removed;
    output.line_counter = 1;
    // Longer than the 64 KB a display file is read ahead by (88 KB), and shown non-stop after the
    // prompt: the bytes read ahead before the change are shown as they were read.
    memory_console.keys = "NS\r";
    const std::string got = shown(numbered(8000));
    EXPECT_NE(got.find("More:"), std::string::npos) << got;
    // A removed file is still read through its open handle; a shrunk one ends where it now ends.
    EXPECT_EQ(got.find("Line 8000\r\n") != std::string::npos, removed) << got.substr(got.size() - 200);
  }
  memory_line.on_write = nullptr;
}

TEST_F(DisplayTest, StoppedOutputShowsNothing) {
  output.line_counter = Stopped;
  EXPECT_EQ(shown("text\r\n"), "");
  output.line_counter = 1;
  run.logoff = true;
  EXPECT_EQ(shown("text\r\n"), "");
}

TEST_F(DisplayTest, MorePromptInsideTheFile) {
  struct Case {
    const char* keys;
    int lines_shown;  // of 60
    int prompts;
    bool stopped;  // the stop lasts until the next answer
  };
  const Case cases[] = {
      {"\r\r", 60, 2, false},  // Enter: a page each time
      {"N\r", 23, 1, true},
      {"NS\r", 60, 1, false},
      {"D\r", 23, 1, true},  // any other answer stops and waits as the next command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    output.line_counter = 1;
    memory_console.keys = c.keys;
    const std::string got = shown(numbered(60));
    EXPECT_EQ(count_of(got, "More:"), c.prompts) << got;
    EXPECT_NE(got.find("Line " + std::to_string(c.lines_shown) + "\r\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("Line " + std::to_string(c.lines_shown + 1) + "\r\n"), std::string::npos) << got;
    EXPECT_EQ(output.line_counter >= Stopped && output.line_counter < Aborted, c.stopped)
        << output.line_counter;
  }
  EXPECT_EQ(str(call.input_line), "D");
}

TEST_F(DisplayTest, CtrlKEndsOnlyThisFile) {
  call.user.bytes[UsPageLength] = 0;
  write_file("FIRST", numbered(50));
  write_file("SECOND", "Second file\r\n");
  memory_console.keys = "\x0b";
  caller();
  show_display("FIRST");
  EXPECT_EQ(output.line_counter, 1);
  show_display("SECOND");
  const std::string got = caller();
  EXPECT_NE(got.find("^K\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("Line 50"), std::string::npos) << got;
  EXPECT_NE(got.find("Second file\r\n"), std::string::npos) << got;
}

TEST_F(DisplayTest, ClosingTextIsShownWhileTheCallEnds) {
  run.logoff = true;
  output.line_counter = -10000;
  EXPECT_EQ(shown(";Thanks $FIRST$\r\n$NOMACS$\r\n;$FIRST$\r\n", DisplayClosing),
            " Thanks JOHN\r\n$NOMACS$\r\n JOHN\r\n");
  memory_console.keys = "\x0b";  // the caller's Ctrl-K still ends it
  EXPECT_EQ(shown(numbered(3), DisplayClosing), "^K\r\n\r\n");
}

class ResultReport : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    call.home_dir = short_text(dir);
    work_files.resume_file = short_text("$DOOR.RES");
    mkdir((dir + "/SUB").c_str(), 0755);
    for (const char* f : {"BAD.ZIP", "SUB/KEEP.ZIP", "OTHER.ZIP"}) write_file(f, "zip");
  }
};

TEST_F(ResultReport, DeletesARefusedFileOfTheHomeDirectoryAndShowsNoDirectory) {
  write_file("$DOOR.RES",
             dir + "/BAD.ZIP infected\r\n" + dir + "/SUB/KEEP.ZIP is fine\r\n" +
                 "C:\\DOORS\\OTHER.ZIP ok\r\nSUB\\X.ZIP  checked at 12:30 by $FIRST$\r\nin $PLAY$\r\nlast " +
                 dir + "/OTHER.ZIP");
  caller();
  show_results();
  const std::string got = caller();
  EXPECT_EQ(
      got,
      "\x07Invalid file (BAD.ZIP) deleted!\r\nBAD.ZIP infected \r\nKEEP.ZIP is fine \r\nOTHER.ZIP ok \r\n"
      "X.ZIP  checked at 12:30 by JOHN \r\nin " +
          dir.substr(dir.rfind('/') + 1) + " \r\nlast OTHER.ZIP \r\n\r\n");
  EXPECT_EQ(read_file("BAD.ZIP"), "");
  EXPECT_EQ(read_file("SUB/KEEP.ZIP"), "zip");
  EXPECT_EQ(read_file("OTHER.ZIP"), "zip");  // named with the home directory, but not first on its line
  EXPECT_EQ(read_file("$DOOR.RES"), "");     // shown once
}

TEST_F(ResultReport, HomeDirectoryNamedTheDosWay) {
  settings.dos_drive['C' - 'A'] = dir;
  call.home_dir = short_text("C:\\DOORS");
  mkdir((dir + "/DOORS").c_str(), 0755);
  write_file("DOORS/BAD.ZIP", "zip");
  savestr(caller_log_state.caller_log_path, "CALLER");
  EXPECT_EQ(shown("C:\\DOORS\\BAD.ZIP infected\r\n", DisplayResults),
            "Invalid file (BAD.ZIP) deleted!\r\nBAD.ZIP infected \r\n");
  EXPECT_FALSE(file_exists("C:\\DOORS\\BAD.ZIP"));
  EXPECT_EQ(read_file("CALLER"), fixture::kit_log_line("Invalid file (BAD.ZIP) deleted!"));
  freestr(caller_log_state.caller_log_path);
}

// A name longer than a DOS path, whose first 50 characters would end in the home directory, is left alone.
TEST_F(ResultReport, OverlongNameIsNotTakenForAFileOfTheHomeDirectory) {
  const std::string deep = std::string(60, 'd');
  mkdir((dir + "/" + deep).c_str(), 0755);
  write_file(deep + "/X", "zip");
  call.home_dir = short_text(dir);
  ASSERT_LT(dir.size() + 1, 50u);
  EXPECT_EQ(shown(dir + "/" + deep + "/X bad\r\n", DisplayResults), "X bad \r\n");
  EXPECT_EQ(read_file(deep + "/X"), "zip");
}

// A report line of over 600 characters reaches the caller as the one line it is: its pieces follow
// one another without a line break or a blank between them, and no piece shows a directory, however
// the pieces cut the words.
TEST_F(ResultReport, ALongLineStaysOneLineWithoutDirectories) {
  std::string line, expected;
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(100 + i);
    line += (i ? " " : "") + std::string("C:\\SCAN\\") + std::string(i % 7, 'D') + "\\F" + n + ".ZIP clean";
    expected += (i ? " " : "") + std::string("F") + n + ".ZIP clean";
  }
  ASSERT_GT(line.size(), 600u);
  EXPECT_EQ(shown(line + "\r\nnext C:\\X\\Y.ZIP\r\n", DisplayResults), expected + " \r\nnext Y.ZIP \r\n");
}

}  // namespace
