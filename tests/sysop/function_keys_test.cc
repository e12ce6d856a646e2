// The sysop function keys: each key's action on the state it steers, the keys
// that end the call, the input file, the memory line and the shell.
#include "kit/sysop/function_keys.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/sysop/status_line.h"
#include "tests/sysop/sysop_fixture.h"

namespace {

// A flag is a two-character field of the exchange record: the cases below expect "-1" for on and "
// 0" for off.
std::string flag(int offset) { return std::string(record_text(call.exchange.bytes, offset, 2)); }
// The record word is read as unsigned, so the cast is what makes it a signed credit: a stored
// 65531 reads as -5, which the Down cases rely on.
std::int16_t credit() { return static_cast<std::int16_t>(record_word(call.exchange.bytes, ExCreditMinutes)); }
void minutes_left(std::int16_t m) {
  set_record_word(call.exchange.bytes, ExMinutesLeft, static_cast<std::uint16_t>(m));
}

class FunctionKeysTest : public SysopTest {};

// Each case starts from a fresh modem call (flags " 0", sysop_next blank, 60 minutes allowed), with two
// invalid answers counted and the help page on the status line: every key resets the count and every
// key except the three page keys leaves the normal page.
TEST_F(FunctionKeysTest, EveryKeyOnItsScanCode) {
  // before() changes the state once the loop has made a fresh call, and check() looks at it after
  // the key. Both are plain function pointers, so their lambdas can't capture anything: the log
  // comes in as an argument and the rest is read from the globals. A case that names no page
  // expects the normal one.
  struct Case {
    const char* what;
    std::uint8_t scan;
    void (*before)();
    void (*check)(const std::string& log);
    std::uint8_t page = NormalPage;
  };
  // Several keys are tried from more than one state, because their effect depends on what they
  // find. F3 turns "-1" into " 0", while F7 treats the odd value "X9" as off and gives "-1". The
  // step of Down changes between 4 and 5 minutes left: 5 gives a credit of -5, 4 gives -1. Alt-N
  // and Alt-X share one byte: each writes its letter over the other's and blanks its own on a
  // second press.
  const Case cases[] = {
      {"F2 on a local call does nothing", ScanF2,
       [] {
         run.local_connect = true;
         // A level of 50 gives the key something to destroy: here it has to survive, while the
         // next case sees the same 50 become 0.
         call.user.bytes[UsSecurityLevel] = 50;
       },
       [](const std::string& log) {
         EXPECT_EQ(call.user.bytes[UsSecurityLevel], 50);
         EXPECT_FALSE(run.logoff);
         EXPECT_EQ(log, "");
       }},
      {"F2 locks the caller out", ScanF2, [] { call.user.bytes[UsSecurityLevel] = 50; },
       [](const std::string& log) {
         // The lock-out shows in three places: the level drops to 0, the call ends, and the
         // message reaches the log as well as the caller. The F8 case differs in that its message
         // stays in the log.
         EXPECT_EQ(call.user.bytes[UsSecurityLevel], 0);
         EXPECT_TRUE(run.logoff);
         EXPECT_NE(log.find("      Automatic Lock-Out completed!"), std::string::npos);
         EXPECT_NE(memory_line.from_door.find("Automatic Lock-Out completed!"), std::string::npos);
       }},
      {"F3 printer on", ScanF3, [] {}, [](const std::string&) { EXPECT_EQ(flag(ExPrinter), "-1"); }},
      {"F3 printer off", ScanF3, [] { set_record_text(call.exchange.bytes, ExPrinter, 2, "-1"); },
       [](const std::string&) { EXPECT_EQ(flag(ExPrinter), " 0"); }},
      {"F4 page bell", ScanF4, [] {}, [](const std::string&) { EXPECT_EQ(flag(ExPageBell), "-1"); }},
      {"F7 alarm", ScanF7, [] { set_record_text(call.exchange.bytes, ExCallerAlarm, 2, "X9"); },
       [](const std::string&) { EXPECT_EQ(flag(ExCallerAlarm), "-1"); }},
      {"F9 display off", ScanF9, [] {}, [](const std::string&) { EXPECT_EQ(flag(ExDisplay), " 0"); }},
      {"F8 disconnects, logged but not shown", ScanF8, [] {},
       [](const std::string& log) {
         EXPECT_TRUE(run.logoff);
         EXPECT_NE(log.find("      Automatic Disconnect Completed!"), std::string::npos);
         EXPECT_EQ(memory_line.from_door.find("Disconnect"), std::string::npos);
       }},
      {"Up adds five minutes", ScanUp, [] {}, [](const std::string&) { EXPECT_EQ(credit(), 5); }},
      {"Down at 5 minutes takes 5", ScanDown, [] { minutes_left(5); },
       [](const std::string&) { EXPECT_EQ(credit(), -5); }},
      {"Down at 4 minutes takes 1", ScanDown, [] { minutes_left(4); },
       [](const std::string&) { EXPECT_EQ(credit(), -1); }},
      {"Alt-N on X gives N", ScanAltN, [] { call.exchange.bytes[ExSysopNext] = 'X'; },
       [](const std::string&) { EXPECT_EQ(call.exchange.bytes[ExSysopNext], 'N'); }},
      {"Alt-N on N gives blank", ScanAltN, [] { call.exchange.bytes[ExSysopNext] = 'N'; },
       [](const std::string&) { EXPECT_EQ(call.exchange.bytes[ExSysopNext], ' '); }},
      {"Alt-X on N gives X", ScanAltX, [] { call.exchange.bytes[ExSysopNext] = 'N'; },
       [](const std::string&) { EXPECT_EQ(call.exchange.bytes[ExSysopNext], 'X'); }},
      {"Alt-X on X gives blank", ScanAltX, [] { call.exchange.bytes[ExSysopNext] = 'X'; },
       [](const std::string&) { EXPECT_EQ(call.exchange.bytes[ExSysopNext], ' '); }},
      {"Alt-P on drops colour", ScanAltP,
       [] {
         // Colour is held twice, in call.graphics and in the record's graphics byte, and the key
         // has to clear both or the two would disagree.
         call.graphics = true;
         call.exchange.bytes[ExGraphicsMode] = 'Y';
       },
       [](const std::string&) {
         EXPECT_TRUE(caller_log_state.printer_echo_on);
         EXPECT_FALSE(call.graphics);
         EXPECT_EQ(call.exchange.bytes[ExGraphicsMode], 'N');
       }},
      {"Alt-P the second press: printing off, colour stays off", ScanAltP,
       [] {
         // Starts where the first press ended. The second press undoes the echo alone, so colour
         // doesn't toggle with it.
         caller_log_state.printer_echo_on = true;
         call.exchange.bytes[ExGraphicsMode] = 'N';
       },
       [](const std::string&) {
         EXPECT_FALSE(caller_log_state.printer_echo_on);
         EXPECT_FALSE(call.graphics);
         EXPECT_EQ(call.exchange.bytes[ExGraphicsMode], 'N');
       }},
      {"Shift-F1 replaces the type-ahead", ScanShiftF1,
       [] {
         savestr(call.host.sysop_macros[0], "HELLO");
         // The old type-ahead tells replacing from adding: the result has to be HELLO and a
         // return, not abcHELLO.
         set_text(output.type_ahead, "abc");
       },
       [](const std::string&) { EXPECT_EQ(text_of(output.type_ahead), "HELLO\r"); }},
      {"Shift-F10: macro 10, any byte but 227, cut to 128", ScanShiftF10,
       [] { savestr(call.host.sysop_macros[9], std::string("\0\x1b\xE3\xFF", 4) + std::string(130, 'm')); },
       [](const std::string&) {
         // The macro holds 4 + 130 = 134 bytes. Without byte 227 (0xE3) there are 133, and the cut
         // to 128 keeps the first 3 and 125 of the m's, which leaves no room for the return that
         // ended the shorter macro.
         EXPECT_EQ(text_of(output.type_ahead), std::string("\0\x1b\xFF", 3) + std::string(125, 'm'));
       }},
      {"Alt-M lists the nodes and the prompt shows itself again", ScanAltM,
       [] {
         // One 53-byte node record: 2 bytes of status, 2 of node number, 25 of name (10 for MARY
         // SMITH and 15 blanks) and 24 of blank city.
         std::string node = "A 1 " + std::string("MARY SMITH") + std::string(15, ' ') + std::string(24, ' ');
         std::ofstream("NODES", std::ios::binary) << node;
         savestr(call.host.node_status_path, "NODES");
         set_text(output.type_ahead, "abc");
       },
       [](const std::string&) {
         EXPECT_NE(memory_line.from_door.find("MARY SMITH"), std::string::npos);
         // The "abc" has to be gone and the line counter has to read Aborted: together they are
         // the state in which the interrupted prompt shows itself again.
         EXPECT_EQ(text_of(output.type_ahead), "");
         EXPECT_EQ(output.line_counter, Aborted);
       }},
      {"F1 has no action", ScanF1, [] {}, [](const std::string& log) { EXPECT_EQ(log, ""); }},
      {"F6 has no action", ScanF6, [] {}, [](const std::string& log) { EXPECT_EQ(log, ""); }},
      {"Alt-A has no action", ScanAltA, [] {}, [](const std::string& log) { EXPECT_EQ(log, ""); }},
      {"Ctrl-F1 has no action", 0x5E, [] { set_text(output.type_ahead, "abc"); },
       [](const std::string&) { EXPECT_EQ(text_of(output.type_ahead), "abc"); }},
      {"Home shows the help page", ScanHome, [] {}, [](const std::string&) {}, HelpPage},
      {"PgUp shows the conference page", ScanPgUp, [] {}, [](const std::string&) {}, ConferencePage},
      {"PgDn shows the caller page", ScanPgDn, [] {}, [](const std::string&) {}, CallerPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_call();
    // Both values differ from what most cases expect afterwards, so a key that leaves them alone
    // is noticed.
    input_guards.input_errors = 2;
    status_line_state.status_page = HelpPage;
    c.before();
    // A zero byte announces an extended key and the scan code follows. The length 1 is needed
    // because "\0" taken as a C string would be empty.
    memory_console.keys = std::string("\0", 1) + static_cast<char>(c.scan);
    put_text("");  // the output pipeline's poll finds the extended key
    EXPECT_TRUE(memory_console.keys.empty());
    EXPECT_EQ(input_guards.input_errors, 0);
    EXPECT_EQ(status_line_state.status_page, c.page);
    c.check(caller_log());
  }
}

TEST_F(FunctionKeysTest, AHelpPageLastsUntilTheNextRedraw) {
  sysop_key(ScanHome);
  EXPECT_EQ(status_line_state.status_page, HelpPage);
  // F1 has no action of its own, yet it brings the normal page back: the change comes from a key
  // being handled, not from what that key does.
  sysop_key(ScanF1);
  EXPECT_EQ(status_line_state.status_page, NormalPage);
}

TEST_F(FunctionKeysTest, AltITakesKeysFromAFileUntilItEnds) {
  write_file("KEYS.TXT", "yes\r");
  // The name is typed in lower case while the file on disk is in upper case, and it still has to
  // be found.
  memory_console.keys = "keys.txt\r";
  sysop_key(ScanAltI);
  ASSERT_TRUE(key_input.input_from_file);
  // The file name was an answer to this key's own question, so it must not stay behind as the
  // answer to the interrupted prompt.
  EXPECT_EQ(text_of(call.input_line), "");
  EXPECT_NE(memory_line.from_door.find("Input from what file:"), std::string::npos);
  std::string got;
  // Four reads take exactly the four bytes of the file. The console has no keys waiting meanwhile,
  // so each byte has to come from the file.
  for (int i = 0; i < 4; ++i) got += static_cast<char>(get_key());
  EXPECT_EQ(got, "yes\r");
  // Keys from the file count as local ones, not as the caller's.
  EXPECT_FALSE(key_input.key_from_caller);
  memory_console.keys = "n";
  EXPECT_EQ(get_key(), 'n');  // the file has ended: the keyboard again
  EXPECT_FALSE(key_input.input_from_file);
}

TEST_F(FunctionKeysTest, AltIStopsAFileOrFindsNone) {
  write_file("KEYS.TXT", "abc");
  // Sets up by hand the state that Alt-I leaves while a file is being read: assigned, opened and
  // flagged.
  kit_text_assign(key_input.input_file, "KEYS.TXT");
  ASSERT_TRUE(kit_text_reset(key_input.input_file));
  key_input.input_from_file = true;
  // No file name is queued on the console, because with a file active the key stops it instead of
  // asking for another. The handle of -1 below shows that the file was closed too.
  sysop_key(ScanAltI);
  EXPECT_FALSE(key_input.input_from_file);
  EXPECT_EQ(key_input.input_file.handle, -1);

  // A name that doesn't exist and a bare return both leave the input with the keyboard.
  for (const char* answer : {"MISSING.TXT\r", "\r"}) {
    memory_console.keys = answer;
    sysop_key(ScanAltI);
    EXPECT_FALSE(key_input.input_from_file) << answer;
  }
}

TEST_F(FunctionKeysTest, AltFOpensAndClosesTheCapture) {
  set_text(diagnostics.capture_file, "CAPTURE.OUT");
  sysop_key(ScanAltF);
  EXPECT_TRUE(diagnostics.debug_capture);
  // Written between the two presses, this has to be the whole content of the file: neither press
  // may add text of its own to the capture.
  put_text("seen");
  sysop_key(ScanAltF);
  EXPECT_FALSE(diagnostics.debug_capture);
  EXPECT_EQ(read_file("CAPTURE.OUT"), "seen");

  // The directory doesn't exist, so the file can't be created and the capture flag has to stay
  // off.
  set_text(diagnostics.capture_file, "NO\\SUCH\\DIR\\CAPTURE.OUT");
  sysop_key(ScanAltF);
  EXPECT_FALSE(diagnostics.debug_capture);
}

TEST_F(FunctionKeysTest, AltBWritesTheMemoryLineLocallyOnly) {
  memory_console.output.clear();
  sysop_key(ScanAltB);
  std::smatch m;
  // A, B, R and the number after the bracket must start with a digit from 1 to 9, so zero fails
  // there, while T, L and the last number may be 0. It is an ASSERT because the groups in m are
  // used below.
  ASSERT_TRUE(std::regex_search(
      memory_console.output, m,
      std::regex(R"(\[A([1-9]\d*)/B([1-9]\d*)/R([1-9]\d*)/T(\d+)/L(\d+)\]([1-9]\d*)/(\d+)\r\n)")))
      << memory_console.output;
  EXPECT_GE(std::stoll(m[3]), std::stoll(m[2]));  // the peak is never below the present
  EXPECT_EQ(memory_line.from_door.find("[A"), std::string::npos);
}

// The shell is a real program run through COMSPEC: a script that leaves a mark.
TEST_F(FunctionKeysTest, F5RunsTheShellAndTheCallGoesOn) {
  // The mark lands in the shell's current directory, so read_file finds it only if the shell was
  // started in the scratch directory. The closing cd moves the child process alone.
  write_file("shell.sh", "#!/bin/sh\necho ran > \"$PWD/ran.txt\"\ncd /\n");
  // A file written through a stream has no execute permission, and without it the script couldn't
  // be started as a program.
  ASSERT_EQ(chmod((dir + "/shell.sh").c_str(), 0755), 0);
  set_text(call.comspec, dir + "/shell.sh");
  set_text(call.start_dir, dir);
  set_text(run.program_name, "Zelvan");
  set_text(output.type_ahead, "xyz");
  sysop_key(ScanF5);
  EXPECT_EQ(read_file("ran.txt"), "ran\n");
  std::string log = caller_log();
  std::size_t out = log.find("      Sysop exited to DOS at 14:05");
  std::size_t back = log.find("      Sysop back from DOS at 14:05");
  ASSERT_NE(out, std::string::npos) << log;
  EXPECT_NE(back, std::string::npos) << log;
  // Both log lines carry the same time, so their order in the file is what shows that the exit was
  // logged before the return.
  EXPECT_LT(out, back);
  EXPECT_NE(memory_line.from_door.find("Sysop back from DOS at 14:05"), std::string::npos);
  EXPECT_NE(memory_console.output.find("Type EXIT to return to Zelvan\r\n"), std::string::npos);
  // The hint about EXIT is meant for the local screen, so the caller's line must not carry it,
  // though it does carry the message that the sysop is back.
  EXPECT_EQ(memory_line.from_door.find("Type EXIT"), std::string::npos);
  EXPECT_TRUE(memory_line.is_open);
  EXPECT_EQ(text_of(output.type_ahead), "");  // the interrupted prompt shows itself again
  EXPECT_EQ(output.line_counter, Aborted);
  EXPECT_FALSE(run.logoff);
}

TEST_F(FunctionKeysTest, F5WithAShellThatCannotStartCarriesOn) {
  // Three ways to fail: no path at all, a path that doesn't exist, and one that isn't a program.
  // Each time the return still has to be logged and the call has to go on.
  for (const char* comspec : {"", "/no/such/shell", "/etc/hostname"}) {
    SCOPED_TRACE(comspec);
    fresh_call();
    set_text(call.comspec, comspec);
    sysop_key(ScanF5);
    EXPECT_NE(caller_log().find("Sysop back from DOS at"), std::string::npos);
    EXPECT_FALSE(run.logoff);
  }
}

}  // namespace
