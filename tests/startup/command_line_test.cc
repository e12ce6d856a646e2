// The command line, the environment and the start of a call.
#include <stdlib.h>

#include <string>
#include <vector>

#include "kit/comm/serial_state.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/startup/startup.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/door/call_fixture.h"
#include "tests/support/kit_test.h"

namespace {

struct CommandLineCase {
  std::vector<const char*> words;
  const char* system_dir;
  const char* exchange_path;
  char mode_letter;
  bool no_pause;
  bool local_mode;
};

class CommandLine : public KitTest {
 protected:
  // Builds the argument vector as main would get it: a program name first, then the words, then a
  // null pointer that is left out of the count. For two words the count is 3 and argv[3] is null.
  void init(const std::vector<const char*>& words) {
    std::vector<std::string> storage{"zelvan"};
    for (const char* w : words) storage.emplace_back(w);
    // Pointers are taken only once storage has its final size, since a growing vector moves its
    // strings and would leave them dangling. Both vectors end with init, so the pointers hold only
    // while init_kit_state runs.
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    init_kit_state(static_cast<int>(storage.size()), argv.data());
  }
};

// The directory is expected back as typed, while the path built from it is in capitals: "pcb"
// stays "pcb" but gives PCB\PCBOARD.SYS. A backslash already at the end is not doubled. The mode
// letter is the first character of the third word, so "local" gives 'l' without turning local mode
// on. The pause is switched off by a capital G in second place: NG and RG do it, Ng and a lone G
// do not. LOCAL counts in any position from the second word on.
TEST_F(CommandLine, ParametersGiveDirectoryPathsAndModes) {
  const CommandLineCase cases[] = {
      {{"Z.CNF", "C:\\"}, "C:", "C:\\PCBOARD.SYS", '-', false, false},
      // Only a drive root loses its last character; other three-character directories are kept.
      {{"Z.CNF", "pcb"}, "pcb", "PCB\\PCBOARD.SYS", '-', false, false},
      {{"Z.CNF", "C:P"}, "C:P", "C:P\\PCBOARD.SYS", '-', false, false},
      {{"Z.CNF", "\\B\\"}, "\\B\\", "\\B\\PCBOARD.SYS", '-', false, false},
      {{"Z.CNF", "C:\\PCB\\"}, "C:\\PCB\\", "C:\\PCB\\PCBOARD.SYS", '-', false, false},
      {{"Z.CNF", "c:\\pcb"}, "c:\\pcb", "C:\\PCB\\PCBOARD.SYS", '-', false, false},
      {{"Z.CNF", "C:\\PCB", "NG"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'N', true, false},
      {{"Z.CNF", "C:\\PCB", "G"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'G', false, false},
      {{"Z.CNF", "C:\\PCB", "Ng"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'N', false, false},
      {{"Z.CNF", "C:\\PCB", "LOCAL"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'L', false, true},
      {{"Z.CNF", "C:\\PCB", "local"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'l', false, false},
      {{"Z.CNF", "LOCAL"}, "LOCAL", "LOCAL\\PCBOARD.SYS", '-', false, true},
      {{"Z.CNF", "C:\\PCB", "RG", "LOCAL"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'R', true, true},
      {{"Z.CNF", "C:\\PCB", "N", "X", "LOCAL"}, "C:\\PCB", "C:\\PCB\\PCBOARD.SYS", 'N', false, true},
  };
  for (const auto& c : cases) {
    // Every case has at least two words, so words[1] can be read without a check; the third is
    // optional.
    SCOPED_TRACE(std::string(c.words[1]) + (c.words.size() > 2 ? std::string(" ") + c.words[2] : ""));
    // The reset comes before init so that a mode or flag set by one case cannot make the next one
    // pass.
    reset_kit();
    init(c.words);
    EXPECT_EQ(text_of(call.config_file), "Z.CNF");
    EXPECT_EQ(text_of(call.system_dir), c.system_dir);
    EXPECT_EQ(text_of(call.exchange_path), c.exchange_path);
    EXPECT_EQ(run.mode_letter, c.mode_letter);
    EXPECT_EQ(run.no_pause, c.no_pause);
    EXPECT_EQ(run.local_mode, c.local_mode);
  }
}

// Only init runs here, so these are the values a call has before kit_start or read_driver_line
// changes them. The three $DOOR paths are built from the directory parameter.
TEST_F(CommandLine, DefaultsBeforeAnythingIsRead) {
  init({"Z.CNF", "C:\\PCB"});
  EXPECT_EQ(text_of(run.kit_version), "3.44 of 11-28-91");
  EXPECT_EQ(text_of(call.door_bat_path), "C:\\PCB\\$DOOR.BAT");
  EXPECT_EQ(text_of(call.door_nam_path), "C:\\PCB\\$DOOR.NAM");
  EXPECT_EQ(text_of(call.dszlog_path), "C:\\PCB\\$DOOR.LOG");
  EXPECT_EQ(text_of(call.extuser_name), "EXTUSER");
  EXPECT_EQ(text_of(call.confinfo_name), "CONFINFO");
  EXPECT_EQ(run.exit_state, -99);
  EXPECT_EQ(time_accounting.activity_letter, '0');
  EXPECT_TRUE(run.local_connect);
  EXPECT_EQ(record_text(call.exchange.bytes, ExDisplay, 2), "-1");
  EXPECT_EQ(record_text(call.exchange.bytes, ExConnectSpeed, 5), "Local");
  EXPECT_EQ(record_text(call.exchange.bytes, ExPortSpeed, 5), "19200");
  // An empty name is a field full of blanks, 25 of them, and not a run of zero bytes; the security
  // level in the user record does start as a zero byte.
  EXPECT_EQ(record_text(call.exchange.bytes, ExFullName, 25), std::string(25, ' '));
  EXPECT_EQ(call.user.bytes[UsSecurityLevel], 0);
}

// The settings are filled in directly and must be in place before init, which takes them over. A
// DSZLOG path replaces the default $DOOR.LOG one and keeps its case, while the PCB options are put
// in capitals.
TEST_F(CommandLine, EnvironmentVariables) {
  settings.dszlog = "/var/log/dsz.log";
  settings.pcb = "/bio";
  init({"Z.CNF", "C:\\PCB"});
  EXPECT_EQ(text_of(call.dszlog_path), "/var/log/dsz.log");
  EXPECT_FALSE(diagnostics.debug_capture);
  EXPECT_EQ(text_of(call.pcb_options), "/BIO");

  // The second init runs without a reset, which shows that the flag is taken from the settings on
  // each init.
  settings.vexdebug = true;
  init({"Z.CNF", "C:\\PCB"});
  EXPECT_TRUE(diagnostics.debug_capture);
}

// INTERRUPT or HAYES, in either case, must start in the first column to turn BIOS mode off: one
// leading blank or an empty line leaves it on. A local connection uses the BIOS mode whatever the
// line says, as the last case shows.
TEST_F(CommandLine, DriverLineChoosesTheSerialMode) {
  struct Case {
    const char* first_line;
    bool local_connect;
    bool use_bios;
  };
  const Case cases[] = {
      {"INTERRUPT", false, false}, {"hayes", false, false}, {" INTERRUPT", false, true},
      {"BIOS", false, true},       {"", false, true},       {"INTERRUPT", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    reset_kit();
    write_file("DRIVER.CNF", std::string(c.first_line) + "\r\nZELVAN.ZIP\r\n");
    init({"DRIVER.CNF", "C:\\PCB"});
    // This has to follow init, which leaves local_connect true; with that value each case would
    // end in BIOS mode.
    run.local_connect = c.local_connect;
    read_driver_line();
    EXPECT_EQ(serial.use_bios, c.use_bios);
    EXPECT_GT(call.start_dir.length, 0);
  }
}

TEST_F(CommandLine, ConfigNamedNoneIsNotRead) {
  init({"NONE", "C:\\PCB"});
  run.local_connect = false;
  // Started as false, so that the true expected below can only come from read_driver_line. No file
  // called NONE is written, and a missing file would have ended the run with code 99.
  serial.use_bios = false;
  read_driver_line();
  EXPECT_TRUE(serial.use_bios);
}

TEST_F(CommandLine, MissingConfigFileIsFatal) {
  init({"MISSING.CNF", "C:\\PCB"});
  run.local_connect = false;
  // The exit happens in a child process, so the test goes on with its own memory unchanged. The
  // error file the child wrote is on disk and can be read here.
  EXPECT_EXIT(read_driver_line(), testing::ExitedWithCode(99), "");
  EXPECT_NE(read_file("$door.err").find("[10,000] Can't open: MISSING.CNF"), std::string::npos)
      << read_file("$door.err");
}

// One word after the program name is one too few. The console is swapped inside the child, because
// EXPECT_EXIT matches its pattern against what the child prints on standard error. The pattern is
// a regular expression, hence the escaped brackets.
TEST_F(CommandLine, FewerThanTwoParametersShowUsageAndEnd99) {
  init({"ONLY.CNF"});
  EXPECT_EXIT(
      {
        set_console_ops(&EchoConsole);
        kit_start();
      },
      testing::ExitedWithCode(99), "Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR \\[LOCAL\\]");
  EXPECT_NE(read_file("$door.err").find(" Error:  Invalid command parameters"), std::string::npos)
      << read_file("$door.err");
}

using StartCall = CallTest;

// The NG word gives 'N' at init, but the letter is 'K' once the local call has started; the
// switched-off pause stays.
TEST_F(StartCall, LocalCallMakesUpTheSysop) {
  lay_out_and_init({"NG", "LOCAL"});
  kit_start();
  EXPECT_TRUE(run.local_mode);
  EXPECT_EQ(run.mode_letter, 'K');
  EXPECT_TRUE(run.no_pause);
  EXPECT_EQ(text_of(run.program_name), "Jastek");
  EXPECT_EQ(text_of(call.full_name), "SYSOP");
  EXPECT_EQ(text_of(call.baud_text), "Local");
  EXPECT_EQ(call.security_level, 110);  // user record 1
  EXPECT_EQ(record_word(call.exchange.bytes, ExUserNumber), 1);
  // The login is held twice and both must name the same moment: 14 * 60 + 5 = 845 minutes past
  // midnight, and the text 14:05.
  EXPECT_EQ(record_word(call.exchange.bytes, ExLoginMinute), 14 * 60 + 5);
  EXPECT_EQ(record_text(call.exchange.bytes, ExLoginTime, 5), "14:05");
  EXPECT_EQ(record_word(call.exchange.bytes, ExMinutesAllowed), 120);
  EXPECT_EQ(record_word(call.exchange.bytes, ExMinutesLeft), 120);  // what the first prompt shows
  EXPECT_EQ(call.exchange.bytes[ExGraphicsMode], 'N');
  EXPECT_EQ(text_of(call.home_dir), text_of(call.start_dir));
  EXPECT_EQ(time_accounting.event_notice_pending, true);  // no event configured
}

TEST_F(StartCall, ModemCallIdentifiesTheCallerFromTheHostFiles) {
  lay_out_and_init();
  kit_start();
  EXPECT_FALSE(run.local_mode);
  EXPECT_FALSE(run.local_connect);
  EXPECT_EQ(run.mode_letter, '-');
  EXPECT_EQ(text_of(call.full_name), "JOHN DOE");
  EXPECT_EQ(text_of(call.baud_text), "2400");
  EXPECT_EQ(call.security_level, 10);  // user record 2
  // The driver line is read once the exchange record has told a modem call from a local one.
  EXPECT_FALSE(serial.use_bios);
  EXPECT_GT(call.start_dir.length, 0);
}

TEST_F(StartCall, DebugCaptureOpensWithItsHeading) {
  settings.vexdebug = true;
  lay_out_and_init({"LOCAL"});
  kit_start();
  EXPECT_TRUE(diagnostics.debug_capture);
  // The name is copied and the capture closed before the file is read back.
  std::string name(text_of(diagnostics.capture_file));
  capture_close();
  std::string capture = read_dos_file(name);
  // Searching backward from position 0 can match only at the very start, so this checks that the
  // heading comes first.
  EXPECT_EQ(capture.rfind("11-28-91 14:05 (Local) SYSOP\r\n", 0), 0u) << name << ": " << capture;
}

TEST_F(StartCall, LocalGraphicsSwitchGivesColour) {
  // The configuration entry has to be set before the call is laid out, since kit_start works from
  // what was laid out.
  system.host_config[5] = "-1";
  lay_out_and_init({"LOCAL"});
  kit_start();
  EXPECT_TRUE(call.graphics);
  EXPECT_EQ(call.exchange.bytes[ExGraphicsMode], 'Y');
}

}  // namespace
