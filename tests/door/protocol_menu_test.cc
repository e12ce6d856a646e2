// The protocol menu and the transfer on a local call: the menu and its letters,
// the last question, the command tail the driver gets, the result line, the
// three outcomes with their logs, and the caller's download counters. The
// driver's run is a stand-in that writes a real result file where DSZLOG says.
#include "door/protocol_menu.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "door/door_state.h"
#include "door/transfer_log.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/startup/startup.h"
#include "kit/sysop/status_line.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "tests/door/call_fixture.h"

namespace {

// What the stand-in driver was given and what it leaves behind.
struct StandIn {
  int runs = 0;
  std::string program;
  std::string tail;
  std::uint16_t result = 0;
  std::optional<std::string> result_file;  // written where DSZLOG says when set
  void (*after)() = nullptr;               // called as the run ends
};
// Global because the run hook is a plain function pointer and cannot carry state of its own. It
// outlives a test, so the fixture resets it in SetUp.
StandIn driver;

std::uint16_t stand_in_run(std::string_view program, std::string_view tail) {
  ++driver.runs;
  driver.program = program;
  driver.tail = tail;
  if (driver.result_file) {
    std::ofstream out(settings.dszlog, std::ios::binary);
    out << *driver.result_file;
  }
  if (driver.after != nullptr) driver.after();
  return driver.result;
}

// The result line of the worked example: 1823 cps at characters 19-23, 0 errors at 28-31.
constexpr const char* ExampleResult = "Z  60000  2400 bps 1823 cps   0 errors     0 1024 FILE.ZIP -1\r\n";

// The output without its colour sequences.
std::string plain(const std::string& out) {
  // Copies everything except sequences of ESC, "[", parameters and a final letter, so that
  // expected texts can be compared without regard to colour changes in the middle of a line.
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      // Leaves i on the final letter, which the loop's own increment then skips. With
      // "\x1b[1;33mZ" the search stops at "m" and the next character copied is "Z".
      i = out.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      // A sequence cut off by the end of the output has no final letter; the rest is dropped.
      if (i == std::string::npos) break;
      continue;
    }
    text += out[i];
  }
  return text;
}

class ProtocolMenu : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    driver = StandIn{};
    set_driver_run(stand_in_run);
    // A command processor and the protocols' batch files that the door finds, for the stand-in to run.
    sys_dir.write("WORK/COMMAND", "#!/bin/sh\n");
    comspec = sys_dir.path("WORK/COMMAND");
    ASSERT_EQ(chmod(comspec.c_str(), 0755), 0);
    for (char letter : std::string("XOFYGZ")) sys_dir.write(std::string("WORK/ZELVAN") + letter + ".BAT", "exit 0\n");
    settings.comspec = comspec;
    dszlog = sys_dir.path("WORK/RESULT.LOG");
    settings.dszlog = dszlog;
  }
  void TearDown() override {
    set_driver_run(nullptr);
    CallTest::TearDown();
  }
  // A local call of the standard system, the exchange record then set as a modem call's.
  void start(const char* error_corrected = "-1") {
    lay_out_and_init({"LOCAL"});
    kit_start();
    window_rows(local_screen.text_rows);  // the text rows above the sysop's two status rows
    set_record_text(call.exchange.bytes, ExErrorCorrected, 2, error_corrected);
    set_record_text(call.exchange.bytes, ExConnectSpeed, 5, "2400 ");
    set_record_text(call.exchange.bytes, ExPortSpeed, 5, "9600 ");
    call.exchange.bytes[ExComPort] = '2';
    set_text(door.download_dir, "C:\\FILES");
    set_text(door.offer_file, "ZELVAN.ZIP");
    set_text(door.transfer_log_file, "C:\\DOOR\\XFER.LOG");
    set_text(door.downloader_list_file, "C:\\DOOR\\DLLIST.TXT");
    set_text(door.real_name, "FIRST LAST");
    set_text(door.city, "TOWN");
  }
  // Runs the menu and the transfer with the local keys typed.
  void transfer(const std::string& keys) {
    memory_console.output.clear();
    memory_console.keys = keys;
    protocol_menu_and_transfer();
  }
  std::string shown() const { return plain(memory_console.output); }
  bool logged(std::string_view text) {
    return caller_log().find(fixture::kit_log_line(text)) != std::string::npos;
  }
  std::string dszlog;
  std::string comspec;
};

TEST_F(ProtocolMenu, MenuOffersTheStreamingProtocolsOnlyOnAnErrorCorrectedLine) {
  // X and O are offered on either kind of line, so both cases begin with the same text.
  const std::string common_head =
      "\r\nSelect a transfer protocol to use:\r\n\r\n"
      "   <X> XModem CRC\r\n   <O> 1K-Xmodem\r\n";
  struct Case {
    const char* error_corrected;
    const char* keys;  // F first: accepted or refused
    std::string menu;
    int menus_shown;
  } cases[] = {
      {"-1", "F\rA\r",
       common_head + "   <F> 1K-XModem /G\r\n   <Y> YModem\r\n   <G> YModem /G\r\n   <Z> ZModem (DSZ)\r\n" +
           "   <N> None (Abort Transfer)\r\n\r\n",
       1},
      {" 0", "F\rg\r\rq\rX\rA\r",
       common_head + "   <Y> YModem\r\n   <Z> ZModem (DSZ)\r\n   <N> None (Abort Transfer)\r\n\r\n", 5},
  };
  // In the first case F is taken at once and A then aborts at the last question, so one prompt
  // appears. In the second F, g, an empty answer and q are each refused before X is accepted,
  // which makes five.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_corrected);
    start(c.error_corrected);
    transfer(c.keys);
    std::string out = shown();
    // Position 0 means nothing precedes the menu; the whole block is compared, so an extra or
    // missing protocol line fails too.
    EXPECT_EQ(out.find(c.menu), 0u) << out;
    std::size_t menus = 0;
    for (std::size_t at = out.find("Protocol Choice? "); at != std::string::npos;
         at = out.find("Protocol Choice? ", at + 1)) {
      ++menus;
    }
    EXPECT_EQ(menus, static_cast<std::size_t>(c.menus_shown)) << out;
    EXPECT_NE(out.find("Protocol Type:  "), std::string::npos);
    // A at the last question comes before the driver is started, and the visit returns to the
    // offer.
    EXPECT_EQ(driver.runs, 0);
    EXPECT_TRUE(door.offer_again);
  }
}

TEST_F(ProtocolMenu, LastQuestion) {
  struct Case {
    bool from_host;
    const char* answer;
    bool goodbye;
    bool runs;
  } cases[] = {
      {true, "G", true, true},  {true, "a", false, false}, {true, "", false, true},
      {false, "g", true, true},  // a guest is not offered G, yet the answer counts
      {false, "A", false, false}, {false, "x", false, true},
  };
  // G says goodbye and still transfers, A gives up, and any other answer, even an empty one,
  // continues. Lower case counts the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from_host ? "caller " : "guest ") + c.answer);
    start();
    door.name_from_host = c.from_host;
    door.goodbye = false;
    driver = StandIn{};
    // A good result makes the outcome a success, which asks for no further Enter; the typed keys
    // hold none.
    driver.result_file = ExampleResult;
    transfer(std::string("Z\r") + c.answer + "\r");
    std::string out = shown();
    // The caller's question also contains the guest's words. The line break in front of the
    // guest's text is what proves that the (G)oodbye part was left out.
    const char* question = c.from_host ? "(G)oodbye after Download, (A)bort Download, (Enter)=continue? "
                                       : "\r\n(A)bort Download, (Enter)=continue? ";
    EXPECT_NE(out.find(question), std::string::npos) << out;
    EXPECT_EQ(door.goodbye, c.goodbye);
    EXPECT_EQ(driver.runs, c.runs ? 1 : 0);
    EXPECT_EQ(door.offer_again, !c.runs);
    if (c.runs) {
      EXPECT_NE(out.find("Start your transfer of ZELVAN.ZIP now....\r\n\r\n(Ctrl-K) aborts transfer\r\n"),
                std::string::npos)
          << out;
    }
  }
}

TEST_F(ProtocolMenu, CommandTail) {
  struct Case {
    char com_port;
    const char* port_speed;
    const char* connect_speed;
    const char* letter;
    const char* tail;
  } cases[] = {
      {'2', "9600 ", "2400 ", "z", "/C ZELVANZ.BAT 2 9600  C:\\FILES\\ZELVAN.ZIP 2400  9600 "},
      {' ', "38400", "Local", "X", "/C ZELVANX.BAT 0 38400 C:\\FILES\\ZELVAN.ZIP Local 38400"},
      {'1', "     ", "14400", "o", "/C ZELVANO.BAT 1       C:\\FILES\\ZELVAN.ZIP 14400      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    start();
    call.exchange.bytes[ExComPort] = static_cast<std::uint8_t>(c.com_port);
    set_record_text(call.exchange.bytes, ExPortSpeed, 5, c.port_speed);
    set_record_text(call.exchange.bytes, ExConnectSpeed, 5, c.connect_speed);
    driver.result_file = ExampleResult;
    transfer(std::string(c.letter) + "\r\r");
    EXPECT_EQ(driver.program, comspec);
    EXPECT_EQ(driver.tail, c.tail);
  }
}

// Fields are cut by character position, counted from 1, and then trimmed; nothing checks that they
// hold digits. In the example, characters 19-23 are " 1823" and give "1823". A line that ends
// before a field gives an empty text, and a line of plain words gives whatever stands there, such
// as "ote e".
TEST(TransferResult, FieldsOfTheResultLine) {
  struct Case {
    const char* line;
    const char* cps;
    const char* errors;
  } cases[] = {
      {ExampleResult, "1823", "0"},
      {"Z  60000  2400 bps11823 cps1234 errors", "11823", "1234"},
      {"Z  60000  2400 bps  182", "182", ""},  // the line ends inside the rate
      {"Z  60000", "", ""},
      {"", "", ""},
      {"aborted by the remote end, no figures at all", "ote e", "no f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(text_of(transfer_result_field(c.line, 19, 23)), c.cps);
    EXPECT_EQ(text_of(transfer_result_field(c.line, 28, 31)), c.errors);
  }
}

// A result line of control bytes (a NUL among them) and bytes above 127.
constexpr char BinaryResult[] =
    "\x00\xff\x1b[2J\x07\x08\x01\x02\x03\x04\x05\x06\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\r\n";

TEST_F(ProtocolMenu, Outcomes) {
  const std::string huge = "Z  60000  2400 bps 2000 cps   7 errors" + std::string(300000, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::uint16_t result;
    std::optional<std::string> result_file;
    const char* caller_line;
    bool success;
  } cases[] = {
      {"success", 0, ExampleResult, "(D) ZELVAN.ZIP  Completed using Z  T/E=0  CPS=1823", true},
      {"no result file", 0, std::nullopt, "(D) ZELVAN.ZIP  Aborted using Z", false},
      {"driver failed", 1, ExampleResult, "(D) ZELVAN.ZIP  Aborted using Z  T/E=0", false},
      {"ended by a signal", 0x0109, ExampleResult, "(D) ZELVAN.ZIP  Aborted using Z  T/E=0", false},
      {"high byte alone", 0x0100, ExampleResult, "(D) ZELVAN.ZIP  Completed using Z  T/E=0  CPS=1823", true},
      {"empty result file", 0, std::string(), "(D) ZELVAN.ZIP  Aborted using Z", false},
      {"empty first line", 0, std::string("\r\nZ  60000"), "(D) ZELVAN.ZIP  Completed using Z  T/E=  CPS=", true},
      {"one huge line", 0, huge, "(D) ZELVAN.ZIP  Completed using Z  T/E=7  CPS=2000", true},
      {"binary bytes", 0, std::string(BinaryResult, sizeof BinaryResult - 1),
       "(D) ZELVAN.ZIP  Completed using Z  T/E=", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_dir.remove(fixture::files::caller_log);
    sys_dir.remove("DOOR/XFER.LOG");
    sys_dir.remove("DOOR/DLLIST.TXT");
    start();
    driver.result = c.result;
    driver.result_file = c.result_file;
    transfer(c.success ? "Z\r\r" : "Z\r\r\r");
    EXPECT_NE(caller_log().find(std::string("      ") + c.caller_line), std::string::npos) << caller_log();
    EXPECT_FALSE(sys_dir.exists("WORK/RESULT.LOG"));  // read, so deleted, whatever it held
    sys_dir.remove("WORK/RESULT.LOG");
    EXPECT_EQ(door.offer_again, !c.success);
    EXPECT_EQ(sys_dir.exists("DOOR/XFER.LOG"), c.success);
    EXPECT_EQ(sys_dir.exists("DOOR/DLLIST.TXT"), c.success);
    EXPECT_EQ(record_word(call.user.bytes, UsFilesDownloaded), c.success ? 4 : 3);  // 3 before
    std::string out = shown();
    EXPECT_EQ(out.find("was Aborted....") != std::string::npos, !c.success) << out;
    // The aborted outcome pauses for Enter; a success never does.
    EXPECT_EQ(out.find("Press (Enter) to continue") != std::string::npos, !c.success) << out;
  }
}

TEST_F(ProtocolMenu, WorkedExampleOfASuccessfulDownload) {
  system.control.offer_file = "FILE.ZIP";
  start();
  // start() sets the offer to ZELVAN.ZIP, so the other name has to be put back after it.
  set_text(door.offer_file, "FILE.ZIP");
  // An earlier entry shows that the transfer log is appended to, not written over.
  sys_dir.write("DOOR/XFER.LOG", "(D),EARLIER,11-27-1991,09:00,FILE.ZIP,X,2,200\r\n");
  driver.result_file = ExampleResult;
  transfer("Z\r\r");
  EXPECT_EQ(sys_dir.read("DOOR/XFER.LOG"),
            "(D),EARLIER,11-27-1991,09:00,FILE.ZIP,X,2,200\r\n(D),FIRST LAST,11-28-1991,14:05,FILE.ZIP,Z,0,1823\r\n");
  // The list has its own layout: the town is included and the year has two digits, where the
  // transfer log uses four.
  EXPECT_EQ(sys_dir.read("DOOR/DLLIST.TXT"), "FIRST LAST, TOWN, 11-28-91, 14:05, Protocol: Z, CPS Rate: 1823\r\n");
  EXPECT_TRUE(logged("(D) FILE.ZIP  Completed using Z  T/E=0  CPS=1823")) << caller_log();
  EXPECT_NE(shown().find("(D) FILE.ZIP  Completed using Z  T/E=0  CPS=1823\r\n"), std::string::npos);
}

TEST_F(ProtocolMenu, TransferLogYearHasFourDigitsAfter1999) {
  // The clock is moved before start() so that the kit starts up on the later date as well.
  memory_clock_install(LocalTime{2026, 12, 20, 14, 5, 0, 0});
  start();
  driver.result_file = ExampleResult;
  transfer("Z\r\r");
  EXPECT_EQ(sys_dir.read("DOOR/XFER.LOG"), "(D),FIRST LAST,12-20-2026,14:05,ZELVAN.ZIP,Z,0,1823\r\n");
  EXPECT_EQ(sys_dir.read("DOOR/DLLIST.TXT"), "FIRST LAST, TOWN, 12-20-26, 14:05, Protocol: Z, CPS Rate: 1823\r\n");
}

TEST_F(ProtocolMenu, CountersOfTheUserRecordGrowByTheFile) {
  start();
  std::string totals = fixture::mbf_double(4294967000.0) + fixture::mbf_double(100.0);
  std::copy(totals.begin(), totals.begin() + 8, call.user.bytes + UsTotalDownloaded);
  std::copy(totals.begin() + 8, totals.end(), call.user.bytes + UsBytesToday);
  set_record_word(call.user.bytes, UsFilesDownloaded, 41);
  driver.result_file = ExampleResult;
  transfer("Z\r\r");
  std::string_view bytes(reinterpret_cast<const char*>(call.user.bytes), UserRecordSize);
  EXPECT_EQ(fixture::read_mbf_double(bytes, UsTotalDownloaded), 4294967000.0 + 60000);
  EXPECT_EQ(fixture::read_mbf_double(bytes, UsBytesToday), 60100.0);
  EXPECT_EQ(record_word(call.user.bytes, UsFilesDownloaded), 42);
}

TEST_F(ProtocolMenu, ResultThatCannotBeTakenCountsAsAborted) {
  struct Case {
    const char* name;
    void (*after)();
    bool left;  // the result is still there
  } cases[] = {
      {"DSZLOG unset", [] { settings.dszlog.clear(); }, true},
      {"a folder",
       [] {
         std::string path = settings.dszlog;
         unlink(path.c_str());
         mkdir(path.c_str(), 0755);
       },
       true},
      // The next file operations are the open, the read and the delete of the result file.
      {"cannot be read", [] { fault_at(FaultPoint::FileOperation, 2, DosAccessDenied); }, true},
      {"cannot be deleted", [] { fault_at(FaultPoint::FileOperation, 3, DosAccessDenied); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_dir.remove(fixture::files::caller_log);
    start();
    settings.dszlog = dszlog;
    driver.result_file = ExampleResult;
    driver.after = c.after;
    transfer("Z\r\r\r");
    faults_reset();
    EXPECT_TRUE(logged("(D) ZELVAN.ZIP  Aborted using Z")) << caller_log();
    EXPECT_TRUE(door.offer_again);
    EXPECT_FALSE(sys_dir.exists("DOOR/XFER.LOG"));
    EXPECT_EQ(record_word(call.user.bytes, UsFilesDownloaded), 3);
    EXPECT_EQ(sys_dir.exists("WORK/RESULT.LOG"), c.left);
    std::string cmd = "rm -rf '" + dszlog + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
}

// A transfer that cannot start says why: after the aborted line in the caller log, and on the sysop's
// screen once the frame is gone. A command processor named without a folder is found in the door's
// folder (in any case), as F5 and a program run for the caller find it.
TEST_F(ProtocolMenu, TransferThatCannotStartSaysWhy) {
  sys_dir.write("WORK/NOTEXEC", "#!/bin/sh\n");
  const std::string not_exec = sys_dir.path("WORK/NOTEXEC");
  struct Case {
    const char* name;
    std::function<void()> set_up;
    std::string why;  // empty: the driver runs
  } cases[] = {
      {"COMSPEC unset", [] { call.comspec = ShortString{}; }, "Transfer not started: COMSPEC is not set"},
      {"COMSPEC missing", [] { set_text(call.comspec, "/nowhere/COMMAND"); },
       "Transfer not started: COMSPEC /nowhere/COMMAND not found"},
      {"COMSPEC not executable", [&] { set_text(call.comspec, not_exec); },
       "Transfer not started: COMSPEC " + not_exec + " is not executable"},
      {"DSZLOG unset", [] { settings.dszlog.clear(); }, "Transfer not started: DSZLOG is not set (no result file to read)"},
      {"batch file missing",
       [this] {
         sys_dir.remove("WORK/ZELVANZ.BAT");
         setenv("PATH", "/nonexistent", 1);
       },
       "Transfer not started: ZELVANZ.BAT not found in the door's folder or on PATH"},
      {"COMSPEC without a folder", [] { set_text(call.comspec, "command"); }, ""},
  };
  const std::string path = getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_dir.remove(fixture::files::caller_log);
    start();
    driver = StandIn{};
    driver.result_file = ExampleResult;
    set_text(call.comspec, comspec);
    settings.dszlog = dszlog;
    setenv("PATH", path.c_str(), 1);
    sys_dir.write("WORK/ZELVANZ.BAT", "exit 0\n");
    c.set_up();
    transfer("Z\r\r\r");
    if (c.why.empty()) {
      EXPECT_EQ(driver.runs, 1);
      EXPECT_EQ(driver.program, comspec);
      continue;
    }
    EXPECT_EQ(driver.runs, 0);
    std::string log = caller_log();
    const std::string aborted = fixture::kit_log_line("(D) ZELVAN.ZIP  Aborted using Z");
    // The reason is the very next line (cut to the log's width).
    EXPECT_NE(log.find(aborted + fixture::kit_log_line(c.why)), std::string::npos) << log;
    std::string out = shown();
    std::size_t reason = out.find(c.why);
    EXPECT_NE(reason, std::string::npos) << out;
    EXPECT_GT(reason, out.find("was Aborted....")) << out;
  }
}

// A call that ended during its transfer leaves the script's result unread; the next transfer, whose
// driver writes none, must not take it for its own.
TEST_F(ProtocolMenu, StaleResultOfAnEndedCallIsNotTaken) {
  start();
  // The driver returns 0 here and writes nothing, so this old line is the only thing that could
  // make the run look completed. The door must discard it before the driver starts.
  sys_dir.write("WORK/RESULT.LOG", ExampleResult);
  transfer("Z\r\r\r");
  EXPECT_TRUE(logged("(D) ZELVAN.ZIP  Aborted using Z")) << caller_log();
  EXPECT_FALSE(sys_dir.exists("DOOR/XFER.LOG"));
}

// The call ends while a question is open (here by the keyboard time-out, with what the caller typed
// before still in the answer): the driver never runs, no result file is left behind and the call
// ends as the time-out says.
TEST_F(ProtocolMenu, CallEndingAtAQuestionNeverRunsTheDriver) {
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {
      {"at the protocol choice", "Z"},
      {"at the last question", "Z\r"},
      {"after G at the last question", "Z\rG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_dir.remove(fixture::files::caller_log);
    start();
    driver.result_file = ExampleResult;
    driver.after = [] { std::ofstream(settings.dszlog + ".RAN") << "ran"; };
    EXPECT_EXIT(
        {
          use_echo_console(c.keys);
          protocol_menu_and_transfer();
        },
        testing::ExitedWithCode(0), "Keyboard Time Expired!");
    EXPECT_FALSE(sys_dir.exists("WORK/RESULT.LOG.RAN"));
    EXPECT_FALSE(sys_dir.exists("WORK/RESULT.LOG"));
    EXPECT_TRUE(logged("Keyboard Time Expired!")) << caller_log();
    EXPECT_EQ(caller_log().find("(D) ZELVAN.ZIP"), std::string::npos) << caller_log();
    sys_dir.remove("WORK/RESULT.LOG.RAN");
    sys_dir.remove("WORK/RESULT.LOG");
  }
}

TEST_F(ProtocolMenu, GoodbyeSkipsThePauseAfterAnAbort) {
  start();
  driver.result = 1;
  // The run fails, so the pause would normally follow; G given at the last question suppresses it.
  // A pause would find the key queue empty.
  transfer("Z\rG\r");  // no Enter left for a pause
  EXPECT_TRUE(door.goodbye);
  EXPECT_TRUE(door.offer_again);
  EXPECT_EQ(shown().find("Press (Enter) to continue"), std::string::npos) << shown();
}

// The frame's rows and the cursor as the driver starts; the rows once the door is back.
std::string frame_cells[2];
int cursor_at_run[2];
int frame_top_bar = 13;  // the row of the top bar the test expects, from 1

// A row of the screen as glyph and attribute pairs ("\xCD\x0F..."), from 0.
std::string screen_cells(int row) {
  // Each column gives two bytes, glyph then attribute, so column c starts at byte 2 * c.
  std::string cells;
  for (int c = 0; c < ScreenColumns; ++c) {
    cells += static_cast<char>(screen_cell(screen, row, c).ch);
    cells += static_cast<char>(screen_cell(screen, row, c).attr);
  }
  return cells;
}

// Builds the expected text in the same pair layout as screen_cells, with one attribute throughout,
// so differently coloured pieces can be joined.
std::string cells_of(const std::string& text, std::uint8_t attr) {
  std::string cells;
  for (char ch : text) {
    cells += ch;
    cells += static_cast<char>(attr);
  }
  return cells;
}

// The frame's bars lie at text_rows - 10 and text_rows - 1 of the sysop's terminal as it is when the
// transfer starts (13 and 22 on 25 rows), also when the terminal grew during the call.
TEST_F(ProtocolMenu, FrameOnTheLocalScreen) {
  struct Case {
    int rows_at_start, rows_at_transfer;
  };
  for (const Case c : {Case{25, 25}, Case{40, 40}, Case{25, 50}}) {
    SCOPED_TRACE(c.rows_at_transfer);
    memory_console.rows = c.rows_at_start;
    local_screen_init();
    start();
    memory_console.rows = c.rows_at_transfer;
    status_line_update();  // a key wait's redraw notices the terminal's rows
    const int top_bar = c.rows_at_transfer - 2 - 10;
    frame_top_bar = top_bar;
    driver.result_file = ExampleResult;
    driver.after = [] {
      frame_cells[0] = screen_cells(frame_top_bar - 1);
      frame_cells[1] = screen_cells(frame_top_bar + 8);
      cursor_at_run[0] = screen.cursor_row;
      cursor_at_run[1] = screen.cursor_col;
    };
    transfer("Z\r\r");
    const std::string side = cells_of(std::string(25, '\xCD'), 0x0F);
    // 79 columns each; the 80th is left as it was.
    EXPECT_EQ(frame_cells[0].substr(0, 158), side + cells_of("[", 0x0F) +
                                                 cells_of(" File Transfer in Progress ", 0x0E) +
                                                 cells_of("]", 0x0F) + side);
    EXPECT_EQ(frame_cells[1].substr(0, 158), cells_of(std::string(79, '\xCD'), 0x0F));
    EXPECT_NE(frame_cells[1][158], '\xCD');
    EXPECT_EQ(cursor_at_run[0], top_bar);  // the window's top left, the row below the top bar
    EXPECT_EQ(cursor_at_run[1], 0);
    // Cleared afterwards: nothing of the frame is left on the screen.
    for (int row = 0; row < screen.rows; ++row) {
      EXPECT_EQ(screen_cells(row).find("\xCD\x0F"), std::string::npos) << row;
    }
  }
}

TEST_F(ProtocolMenu, LogFileThatCannotBeCreatedEndsTheProgramBeforeTheCounters) {
  start();
  // The folder does not exist, so creating the log fails with error 3 and the program ends with
  // 99.
  set_text(door.transfer_log_file, "C:\\NOWHERE\\XFER.LOG");
  driver.result_file = ExampleResult;
  EXPECT_EXIT(
      {
        use_echo_console("Z\r\r");
        protocol_menu_and_transfer();
      },
      testing::ExitedWithCode(99), "");
  std::string err = sys_dir.read(fixture::files::error_log);
  EXPECT_NE(err.find(" Runtime error: 3 PC="), std::string::npos) << err;
  // The missing downloader list shows the order of the steps: the transfer log is opened first,
  // and nothing after it is done once that fails.
  EXPECT_FALSE(sys_dir.exists("DOOR/DLLIST.TXT"));
}

}  // namespace
