// PCBOARD.DAT read by line number: every field from its own line, the port,
// the default colour, the version warning, the node, and files that are
// short, cut by a Ctrl-Z, LF-ended or junk.
#include "kit/host/host_config.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kit/console/colours.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/line_reader.h"
#include "platform/memory/memory_console.h"
#include "tests/fixtures/host_files.h"
#include "tests/host/host_texts.h"
#include "tests/support/kit_test.h"

namespace {

// The tests write a PCBOARD.DAT, call read_host_config and check what reached the shared records
// call, caller_log_state, colours and line_reader, and what was shown on the console. write_config
// builds the file from a map of line numbers to texts, so a test names just the lines it is about.
// The directory has to be set before the read, and the stored texts freed before the base class
// resets the state.
const std::string Warning = "Warning: not tested with this version of PCBoard!";
const std::string End(EndMark);

std::string stored(const StoredText& t) { return std::string(stored_view(t)); }
std::string text(const ShortString& s) { return std::string(text_of(s)); }

class HostConfigTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The read joins this directory to the file name; the fatal message in the last test shows the
    // result as .\PCBOARD.DAT.
    set_text(call.system_dir, ".");
  }
  void TearDown() override {
    free_host_texts();
    KitTest::TearDown();
  }
  // Writes PCBOARD.DAT: the given lines, and a decoy "99" on every other line up to 150,
  // so a field read from its neighbour shows.
  void write_config(fixture::HostConfigLines lines, bool decoys = true) {
    if (!lines.count(1)) lines[1] = fixture::host_version_line();
    if (decoys) {
      // emplace leaves a key that is already there alone, so the decoys fill the gaps and the
      // lines a test gave keep their text.
      for (int n = 2; n <= 150; ++n) lines.emplace(n, "99");
    }
    write_file("PCBOARD.DAT", fixture::host_config_text(lines));
  }
};

TEST_F(HostConfigTest, EveryFieldComesFromItsOwnLine) {
  fixture::HostConfigLines lines = {
      {2, "THE SYSOP"},
      {5, "-1"},
      {29, "C:\\PCB#1\\USERS"},
      {30, "C:\\PCB\\CALLER"},
      {33, "C:\\PCB\\DLSEC"},
      {41, "C:\\PCB\\NODES"},
      {47, "C:\\PCB\\GOODBYE"},
      {52, "COM2"},
      {56, "ATH1"},
      {57, "-1"},
      {61, "-1"},
      {71, "Y"},
      {78, "-1"},
      {81, "-1"},
      {82, "-1"},
      {89, "5"},
      {90, " 0"},
      {91, "3"},
      {93, "20"},
      {94, "The #1 BBS"},
      {96, ".LZH"},
      {110, "32"},
      {111, "0"},
      {112, "-1"},
      {113, "  02:30  # nightly"},
      {114, "10"},
      {116, "-1"},
      {119, "1"},
  };
  for (int n = 97; n <= 106; ++n) lines[n] = "MACRO " + std::to_string(n - 96);
  write_config(lines);
  read_host_config();
  const HostConfig& h = call.host;
  EXPECT_EQ("THE SYSOP", stored(h.sysop_name));
  EXPECT_TRUE(h.local_graphics);
  EXPECT_EQ("C:\\PCB#1\\USERS", stored(h.users_path)) << "text lines are read whole";
  EXPECT_EQ("C:\\PCB\\CALLER", stored(caller_log_state.caller_log_path));
  EXPECT_EQ("C:\\PCB\\DLSEC", stored(h.download_security_path));
  EXPECT_EQ("C:\\PCB\\NODES", stored(h.node_status_path));
  EXPECT_EQ("C:\\PCB\\GOODBYE", stored(h.goodbye_display));
  EXPECT_EQ(2, call.port_number);
  EXPECT_EQ("ATH1", stored(h.offhook_command));
  EXPECT_TRUE(call.ignore_cts);
  EXPECT_TRUE(h.offhook_at_logoff);
  EXPECT_TRUE(h.accept_all_chars);
  EXPECT_TRUE(h.exit_after_call);
  EXPECT_TRUE(h.enforce_expiration);
  EXPECT_TRUE(h.escape_switch);
  EXPECT_EQ(5, h.keyboard_timeout);
  EXPECT_FALSE(h.network);
  EXPECT_EQ("3", stored(h.node_text));
  EXPECT_EQ(20, h.chat_poll_seconds);
  EXPECT_EQ("The #1 BBS", stored(h.board_name));
  EXPECT_EQ(".LZH", text(h.archive_ext));
  for (int i = 0; i < 10; ++i) EXPECT_EQ("MACRO " + std::to_string(i + 1), stored(h.sysop_macros[i]));
  EXPECT_EQ("32", text(h.colour_code));
  EXPECT_EQ("0", text(h.intensity_code));
  EXPECT_TRUE(h.event_active);
  EXPECT_EQ("02:30", text(h.event_time));
  EXPECT_EQ(10, h.event_minutes);
  EXPECT_TRUE(h.no_event_reduction);
  EXPECT_EQ(1, h.printer_number);
  EXPECT_FALSE(call.strip_high_bit);
  EXPECT_EQ(std::string::npos, memory_console.output.find(Warning));
  EXPECT_EQ(nullptr, line_reader.reader_buffer) << "the reader is closed";
}

// The port is a single digit: "COM8" gives 8, while "NONE" with its 'E' in that place, "COMX" and
// an empty line give 0. "  COM3 # modem" gives 3 because blanks and comment are taken off before
// the fourth character is picked.
TEST_F(HostConfigTest, ThePortIsTheFourthCharacterOfLine52) {
  struct Case {
    std::string line;
    std::int16_t port;
  };
  for (const Case& c : {Case{"COM1", 1}, Case{"COM2", 2}, Case{"COM8", 8}, Case{"NONE", 0}, Case{"", 0},
                        Case{"COMX", 0}, Case{"  COM3 # modem", 3}}) {
    write_config({{52, c.line}});
    // No case expects -1, so a read that left the port alone would fail the check.
    call.port_number = -1;
    read_host_config();
    EXPECT_EQ(c.port, call.port_number) << c.line;
  }
}

TEST_F(HostConfigTest, TheDefaultColourGoesToTheColourTableAndTheLocalScreen) {
  struct Case {
    std::string intensity;
    std::string colour;
    std::string entry;
  };
  for (const Case& c :
       {Case{"1", "37", "0;1;37"}, Case{"0", "32", "0;32"}, Case{"1;5", "44;33", "1;5;44;33"}}) {
    write_config({{110, c.colour}, {111, c.intensity}});
    // Emptied for each case, so that a sequence sent by an earlier one cannot satisfy the search.
    memory_console.output.clear();
    read_host_config();
    EXPECT_EQ(c.entry, text(colours.colour_default));
    // The table keeps the bare parameters; the screen must get them wrapped as ESC, '[', the entry
    // and 'm'.
    EXPECT_NE(std::string::npos, memory_console.output.find("\x1B[" + c.entry + "m")) << c.entry;
  }
}

TEST_F(HostConfigTest, AnotherHostVersionIsWarnedAboutLocallyAndStillRead) {
  struct Case {
    std::string version;
    bool warned;
    bool format_145;
  };
  // The warning and format_145 are separate results: "14.5" sets the flag without a warning, while
  // "15.0" and a line too short to hold a version are warned about and leave it off.
  const Case cases[] = {
      {fixture::host_version_line(), false, false},
      {fixture::fixed("HOST DATA", 20) + "14.5", false, true},
      {fixture::fixed("HOST DATA", 20) + "15.0", true, false},
      {"SHORT", true, false},
  };
  for (const Case& c : cases) {
    write_config({{1, c.version}, {29, "USERS"}});
    memory_console.output.clear();
    read_host_config();
    EXPECT_EQ(c.warned, memory_console.output.find(Warning) != std::string::npos) << c.version;
    EXPECT_EQ(c.format_145, call.host.format_145) << c.version;
    EXPECT_EQ("USERS", stored(call.host.users_path));
  }
}

TEST_F(HostConfigTest, ANetworkedNodeLogsToItsOwnCallerLog) {
  write_config({{30, "C:\\PCB\\CALLER"}, {90, "-1"}, {91, "2"}});
  read_host_config();
  EXPECT_TRUE(call.host.network);
  EXPECT_EQ("C:\\PCB\\CALLER2", stored(caller_log_state.caller_log_path));
  // An empty caller-log line is no log, not a file named after the node.
  write_config({{30, ""}, {90, "-1"}, {91, "2"}});
  read_host_config();
  EXPECT_EQ("", stored(caller_log_state.caller_log_path));
}

TEST_F(HostConfigTest, ASevenBitCallerHasTheHighBitStripped) {
  // This setting comes from the exchange record and not from PCBOARD.DAT, so the byte must be in
  // place before the read.
  call.exchange.bytes[ExGraphicsMode] = '7';
  write_config({});
  read_host_config();
  EXPECT_TRUE(call.strip_high_bit);
}

TEST_F(HostConfigTest, AShortFileReadsAsZerosFalseFlagsAndEndMarks) {
  // The file stops after 10 lines and has no decoys, so the fields further down are read past its
  // end.
  write_file("PCBOARD.DAT", fixture::host_config_text({{1, fixture::host_version_line()}, {2, "SYSOP"}}, 10));
  read_host_config();
  EXPECT_EQ("SYSOP", stored(call.host.sysop_name));
  EXPECT_EQ(End, stored(call.host.users_path));
  EXPECT_EQ(End, stored(caller_log_state.caller_log_path));
  EXPECT_FALSE(call.host.enforce_expiration);
  EXPECT_EQ(0, call.host.keyboard_timeout);
  EXPECT_EQ(0, call.host.printer_number);
  EXPECT_EQ(".ZIP", text(call.host.archive_ext)) << "the extension falls back to its default";
}

TEST_F(HostConfigTest, ACtrlZEndsTheFileWhereItStands) {
  std::string file =
      fixture::host_config_text({{1, fixture::host_version_line()}, {56, "ATH1"}, {61, "-1"}}, 60);
  file += "\x1A" + fixture::host_config_text({{1, "-1"}, {29, "HIDDEN"}}, 90);
  write_file("PCBOARD.DAT", file);
  read_host_config();
  EXPECT_EQ("ATH1", stored(call.host.offhook_command));
  EXPECT_FALSE(call.host.offhook_at_logoff);
  EXPECT_EQ(End, stored(call.host.board_name));
}

TEST_F(HostConfigTest, LfEndsReadTheSameAsCrLf) {
  fixture::HostConfigLines lines = {
      {1, fixture::host_version_line()}, {29, "USERS"}, {52, "COM3"}, {119, "2"}};
  std::string crlf = fixture::host_config_text(lines);
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  write_file("PCBOARD.DAT", lf);
  read_host_config();
  EXPECT_EQ("USERS", stored(call.host.users_path));
  EXPECT_EQ(3, call.port_number);
  EXPECT_EQ(2, call.host.printer_number);
}

TEST_F(HostConfigTest, JunkNeverCrashes) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(52);
  for (int round = 0; round < 10; ++round) {
    std::string junk(30000, '\0');
    // 0x1A is among the possible values, so a round can also meet the end of the file early.
    for (char& c : junk) c = static_cast<char>(random() % 256);
    write_file("PCBOARD.DAT", junk);
    read_host_config();
    // Random input has no expected values, so the limits are checked: a one-digit port, an
    // extension no longer than ".ZIP", a bounded colour entry and a closed reader.
    EXPECT_GE(call.port_number, 0);
    EXPECT_LE(call.port_number, 9);
    EXPECT_LE(call.host.archive_ext.length, 4);
    EXPECT_LE(colours.colour_default.length, 12);
    EXPECT_EQ(nullptr, line_reader.reader_buffer);
  }
}

TEST_F(HostConfigTest, AMissingFileIsTheFatalCantOpen) {
  // EXPECT_EXIT runs the call in a child process. Changes to the records are lost with it, but the
  // error file is on disk and can be read afterwards.
  EXPECT_EXIT(read_host_config(), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(std::string::npos, read_file("$door.err").find("[108] Can't open: .\\PCBOARD.DAT"))
      << read_file("$door.err");
}

}  // namespace
