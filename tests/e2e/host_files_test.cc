// The host's files across a whole run of the door: missing and bad files end
// in the report and exit 99 with nothing written back; a local call and a
// local guest; PCBOARD.SYS round trips (through a link, mode kept); minutes
// across midnight; '#' in PCBOARD.DAT values; a relative system directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "tests/e2e/scenario.h"

namespace {

using e2e::AfternoonFast;
using e2e::call_over;
using e2e::DoorProcess;
using e2e::Line;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// The lines a fatal error adds to $door.err: the heading, the message and, for a failure about a file,
// the host path of that file.
struct ErrorEntry {
  std::string heading, message, host_path;
  bool complete = false;
};

ErrorEntry read_error_log(const SystemDir& dir) {
  std::string text = dir.read(files::error_log);
  std::vector<std::string> lines;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n")) {
    lines.push_back(text.substr(0, end));
    text.erase(0, end + 2);
  }
  ErrorEntry e;
  if (!text.empty() || lines.size() < 2 || lines.size() > 3) return e;
  if (lines.size() == 3 && lines[2].rfind(" Host path [", 0) != 0) return e;
  e.heading = lines[0];
  e.message = lines[1];
  if (lines.size() == 3) e.host_path = lines[2];
  e.complete = true;
  return e;
}

// A modem call that ends in the fatal path: exit 99 and a whole entry in $door.err.
struct FatalEnd {
  ErrorEntry entry;
  std::string caller_saw;
  std::string console_saw;
};

void run_to_fatal_end(const SystemDir& dir, FatalEnd& end) {
  DoorProcess door(dir, call_over(Line::Socket, AfternoonFast));
  ASSERT_TRUE(door.exits_with(99, 60000));
  end.entry = read_error_log(dir);
  end.caller_saw = door.caller().all();
  end.console_saw = door.console().all();
  ASSERT_TRUE(end.entry.complete) << e2e::visible(dir.read(files::error_log)) << door.transcript();
}

// A modem call whose start fails: the report, exit 99 and the host's files untouched.
void expect_fatal_start(const SystemDir& dir, const StandardSystem& sys, std::string_view message,
                        std::string_view host_file = {}) {
  FatalEnd end;
  ASSERT_NO_FATAL_FAILURE(run_to_fatal_end(dir, end));
  const ErrorEntry& entry = end.entry;
  EXPECT_EQ(entry.message, message);
  if (!host_file.empty()) {
    EXPECT_EQ(entry.host_path, " Host path [" + dir.path(host_file) + "]");
  }
  EXPECT_EQ(entry.heading.substr(0, 15), "12-20-26 14:05 ") << entry.heading;
  // The port is not open yet: the caller receives nothing, and no caller was there to be lost.
  EXPECT_EQ(end.caller_saw, "");
  EXPECT_EQ(end.console_saw.find("Carrier Lost"), std::string::npos) << e2e::visible(end.console_saw);
  EXPECT_EQ(dir.read(files::caller_log).find("Carrier Lost"), std::string::npos);
  if (sys.write_exchange) {
    EXPECT_EQ(dir.read(files::exchange), fixture::exchange_bytes(sys.exchange));
  }
  EXPECT_EQ(dir.read(files::users), sys.users_bytes());
}

TEST(HostFiles, MissingControlFileEndsTheCallWithCode10000) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.remove(files::control);
  expect_fatal_start(dir, sys, " Error: [10,000] Can't open: C:\\DOOR\\ZELVAN.CNF");
}

TEST(HostFiles, MissingHostConfigurationEndsTheCallWithCode108) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.remove(files::host_config);
  expect_fatal_start(dir, sys, " Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT", files::host_config);
}

TEST(HostFiles, MissingExchangeFileEndsTheCallWithCode9990) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_exchange = false;
  sys.write_to(dir);
  expect_fatal_start(dir, sys, " Error: [9,990] Can't open: C:\\PCB\\PCBOARD.SYS");
  EXPECT_FALSE(dir.exists(files::exchange));
}

TEST(HostFiles, ShortExchangeFileIsNoCallerAndDeletesDoorBat) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_exchange = false;
  sys.write_to(dir);
  const std::string short_record = fixture::exchange_bytes(sys.exchange).substr(0, 20);
  dir.write(files::exchange, short_record);
  dir.write("PCB/$DOOR.BAT", "zelvan\r\n");
  expect_fatal_start(dir, sys, " Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=0");
  EXPECT_EQ(dir.read(files::exchange), short_record);
  EXPECT_FALSE(dir.exists("PCB/$DOOR.BAT"));
}

TEST(HostFiles, GarbageExchangeRecordNamesARecordBeyondTheUserFile) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  std::string garbage(144, '\0');
  std::mt19937 random(7);
  for (char& c : garbage) c = static_cast<char>(random() % 256);
  garbage[84] = 'X';                             // a name, so the record names a caller
  garbage.replace(23, 2, fixture::le16(48879));  // ... of record 48879
  garbage[18] = '9';                             // not a local connection
  dir.write(files::exchange, garbage);
  FatalEnd end;
  ASSERT_NO_FATAL_FAILURE(run_to_fatal_end(dir, end));
  const ErrorEntry& entry = end.entry;
  EXPECT_EQ(entry.message.substr(0, 37), " Error: ATTEMPTED READ BEYOND EOF, FN") << entry.message;
  EXPECT_NE(entry.message.find("N=48,878 EOF=2"), std::string::npos) << entry.message;
  EXPECT_EQ(dir.read(files::exchange), garbage);
  EXPECT_EQ(dir.read(files::users), sys.users_bytes());
}

TEST(HostFiles, UserFileEndingInsideTheCallersRecordIsAReadFailure) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  const std::string users = sys.users_bytes().substr(0, 500);  // record 2 cut after 100 bytes
  dir.write(files::users, users);
  FatalEnd end;
  ASSERT_NO_FATAL_FAILURE(run_to_fatal_end(dir, end));
  const ErrorEntry& entry = end.entry;
  EXPECT_EQ(entry.message, " Error: READ FAILURE, FN=C:\\PCB\\USERS B=400 N=100 P=400");
  EXPECT_EQ(dir.read(files::exchange), fixture::exchange_bytes(sys.exchange));
  EXPECT_EQ(dir.read(files::users), users);
}

TEST(HostFiles, ShortOrGarbageHostConfigurationEndsInAReportWithNothingWritten) {
  std::string garbage(6000, '\0');
  std::mt19937 random(11);
  for (char& c : garbage) c = static_cast<char>(random() % 256);
  struct Case {
    const char* name;
    std::string text;
    const char* message_start;
  };
  const Case cases[] = {
      // Ten lines: the user file's line reads as the end mark, a name no file has.
      {"short", fixture::host_config_text(fixture::standard_host_config(), 10),
       " Error: [9,999] Can't open: "},
      {"garbage", garbage, " Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    dir.write(files::host_config, c.text);
    FatalEnd end;
    ASSERT_NO_FATAL_FAILURE(run_to_fatal_end(dir, end));
    const ErrorEntry& entry = end.entry;
    EXPECT_EQ(entry.message.substr(0, std::string_view(c.message_start).size()), c.message_start)
        << e2e::visible(entry.message);
    EXPECT_EQ(dir.read(files::exchange), fixture::exchange_bytes(sys.exchange));
    EXPECT_EQ(dir.read(files::users), sys.users_bytes());
  }
}

TEST(HostFiles, LocalCallDeclinedWritesUserRecordOneBackAndNoExchangeFile) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_exchange = false;
  sys.write_to(dir);
  RunOptions options = call_over(Line::None);
  options.args.push_back("LOCAL");
  options.console = e2e::Console::Pty;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_screen(Offer));
  door.type_local("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(dir.read(files::users), sys.users_bytes());
  EXPECT_FALSE(dir.exists(files::exchange));
  EXPECT_EQ(dir.read(files::caller_log), fixture::kit_log_line("SYSOP into The Zelvan at 14:05"));
}

TEST(HostFiles, LocalGuestTypesNameAndCityAndIsLoggedOff) {
  SystemDir dir;
  StandardSystem sys;
  sys.control.guest_name = "sysop";  // upper-cased by the door: user record 1's name
  sys.exchange.connect_speed = "Local";
  sys.exchange.user_number = 1;
  sys.exchange.full_name = "GUEST ACCOUNT";
  sys.users[0].last_date_on = "261219";
  sys.users[0].minutes_today = 30;
  sys.write_to(dir);
  RunOptions options = call_over(Line::None);
  options.console = e2e::Console::Pty;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_screen("What are your REAL First & Last Names?"));
  door.type_local(" jane roe \r");
  ASSERT_TRUE(door.wait_screen("Where are you calling from?"));
  door.type_local("paris\r");
  ASSERT_TRUE(door.wait_screen(Offer));
  door.type_local("N\r");
  ASSERT_TRUE(door.wait_screen("Thanks for calling ZELVAN TEST BBS"));
  ASSERT_TRUE(door.exits_with(0));

  // Leading blank removed, trailing blank kept, upper case; 14:00 to 14:05 is 6 minutes.
  EXPECT_EQ(dir.read(files::caller_log),
            fixture::kit_log_line("JANE ROE  into The Zelvan at 14:05") +
                fixture::kit_log_line("Minutes Used: 6") +
                fixture::caller_log_line("12-20-26 (14:05)  GUEST ACCOUNT Off Abnormally") +
                fixture::asterisk_line());
  // A new day: minutes used today start again from 0; last date and time on are set.
  std::string expected_user = sys.users_bytes();
  expected_user.replace(fixture::user_offset::last_date_on, 6, "261220");
  expected_user.replace(fixture::user_offset::last_time_on, 5, "14:00");
  expected_user.replace(fixture::user_offset::minutes_today, 2, fixture::le16(6));
  EXPECT_EQ(dir.read(files::users), expected_user);
  // The call ended: offsets 9 to 127 blanked.
  std::string expected_exchange = fixture::exchange_bytes(sys.exchange);
  expected_exchange.replace(9, 119, std::string(119, ' '));
  EXPECT_EQ(dir.read(files::exchange), expected_exchange);
}

// A modem caller who declines goes back to the host; the exchange file comes back whole.
std::string decline_over_socket(const SystemDir& dir) {
  DoorProcess door(dir, call_over());
  EXPECT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  EXPECT_TRUE(door.exits_with(0));
  return dir.read(files::exchange);
}

TEST(HostFiles, ExchangeFileTailSurvivesTheCall) {
  SystemDir dir;
  StandardSystem sys;
  for (int i = 0; i < 300; ++i) sys.exchange.tail += static_cast<char>((i * 37 + 11) & 0xFF);
  sys.users[1].last_conference = 3;
  sys.write_to(dir);
  std::string expected = fixture::exchange_bytes(sys.exchange);
  expected.replace(fixture::exchange_offset::minutes_left, 2, fixture::le16(55));  // 60 allowed, 5 used
  expected.replace(fixture::exchange_offset::last_conference, 2, fixture::le16(3));
  const std::string written = decline_over_socket(dir);
  ASSERT_EQ(written.size(), 444u);
  EXPECT_EQ(written, expected);
}

TEST(HostFiles, ShortExchangeFileOf128BytesIsWrittenBackAs128) {
  SystemDir dir;
  StandardSystem sys;
  sys.users[1].last_conference = 3;
  sys.write_exchange = false;
  sys.write_to(dir);
  const std::string record = fixture::exchange_bytes(sys.exchange).substr(0, 128);
  dir.write(files::exchange, record);
  std::string expected = record;
  expected.replace(fixture::exchange_offset::minutes_left, 2, fixture::le16(55));
  EXPECT_EQ(decline_over_socket(dir), expected);
}

TEST(HostFiles, CallAcrossMidnightChargesTodayOnlyForMinutesSinceMidnight) {
  SystemDir dir;
  StandardSystem sys;
  sys.exchange.login_minute = 23 * 60 + 50;
  sys.exchange.login_time = "23:50";
  sys.users[1].last_date_on = "261221";
  sys.users[1].minutes_today = 4;
  sys.write_to(dir);
  DoorProcess door(dir, call_over(Line::Socket, "@2026-12-21 00:10:00"));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0));
  const std::string log = dir.read(files::caller_log);
  EXPECT_NE(log.find(fixture::kit_log_line("Minutes Used: 21")), std::string::npos) << log;
  const std::string users = dir.read(files::users);
  ASSERT_EQ(users.size(), 800u);
  EXPECT_EQ(fixture::read_le16(users, 400 + fixture::user_offset::minutes_today), 4 + 11);
  EXPECT_EQ(users.substr(400 + fixture::user_offset::last_date_on, 6), "261221");
}

}  // namespace

namespace {

// Text lines of PCBOARD.DAT are read whole: a '#' in a board name or a path is part of the value.
TEST(HostFiles, HashInABoardNameOrAPathIsKept) {
  SystemDir dir;
  StandardSystem sys;
  sys.host_config[94] = "The #1 BBS";
  sys.host_config[30] = "C:\\PCB\\CALLER#1";
  sys.welcome = "Welcome to @BOARDNAME@!\r\n";
  sys.write_to(dir);
  DoorProcess door(dir, call_over());
  ASSERT_TRUE(door.wait_caller("Welcome to The #1 BBS!"));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_EQ(dir.read("PCB/CALLER#1"), fixture::kit_log_line("JOHN DOE into The Zelvan at 14:05"));
  EXPECT_FALSE(dir.exists(files::caller_log));
}

}  // namespace

namespace {

// A system directory of three characters that is not a drive root is used as given.
TEST(HostFiles, AThreeCharacterRelativeSystemDirectoryIsKept) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  RunOptions options = call_over();
  options.args = {"C:\\DOOR\\ZELVAN.CNF", "pcb"};
  options.cwd = ".";
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(Offer)) << e2e::visible(dir.read("$DOOR.ERR"));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
}

}  // namespace

namespace {

// PCBOARD.SYS as a host may lay it out: a symbolic link to the node's file, mode 0640. The call writes
// the file the link names, keeps its mode, and leaves the link in place.
TEST(HostFiles, TheWriteBackFollowsALinkAndKeepsTheMode) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_exchange = false;
  sys.write_to(dir);
  dir.write("NODE1/PCBOARD.SYS", fixture::exchange_bytes(sys.exchange));
  const std::string node_file = dir.path("NODE1/PCBOARD.SYS");
  ASSERT_EQ(chmod(node_file.c_str(), 0640), 0);
  ASSERT_EQ(symlink(node_file.c_str(), (dir.root() + "/PCB/PCBOARD.SYS").c_str()), 0);
  std::string expected = fixture::exchange_bytes(sys.exchange);
  expected.replace(fixture::exchange_offset::minutes_left, 2, fixture::le16(55));
  EXPECT_EQ(decline_over_socket(dir), expected);
  struct stat link_st {}, file_st {};
  ASSERT_EQ(lstat((dir.root() + "/PCB/PCBOARD.SYS").c_str(), &link_st), 0);
  ASSERT_EQ(stat(node_file.c_str(), &file_st), 0);
  EXPECT_TRUE(S_ISLNK(link_st.st_mode));
  EXPECT_EQ(file_st.st_mode & 07777, 0640u);
}

}  // namespace

namespace {

// A path longer than the field that holds it is refused at start-up, naming the setting, its limit and
// the value, before anything is read or written.
TEST(HostFiles, APathLongerThanItsFieldIsRefusedAtStartUp) {
  const std::string deep_dir = "C:\\" + std::string(36, 'D');  // 39 characters: PCBOARD.SYS no longer fits
  const std::string long_path = "C:\\" + std::string(48, 'P');  // 51 characters
  struct Case {
    const char* setting;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string expected;
  };
  const Case cases[] = {
      {"system directory", {"C:\\DOOR\\ZELVAN.CNF", deep_dir}, {},
       " Error: SYSTEM_DIR is longer than 38 characters: " + deep_dir},
      {"control file", {long_path, "C:\\PCB"}, {}, " Error: CONFIG_FILE is longer than 50 characters: " + long_path},
      {"COMSPEC", fixture::standard_args(), {{"COMSPEC", long_path}},
       " Error: COMSPEC is longer than 50 characters: " + long_path},
      {"DSZLOG", fixture::standard_args(), {{"DSZLOG", long_path}},
       " Error: DSZLOG is longer than 50 characters: " + long_path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    RunOptions options = call_over(Line::Socket, AfternoonFast);
    options.args = c.args;
    options.env = c.env;
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.exits_with(99, 60000));
    const ErrorEntry entry = read_error_log(dir);
    EXPECT_EQ(entry.message, c.expected);
    EXPECT_EQ(door.console().all().find("Carrier Lost"), std::string::npos) << door.transcript();
    EXPECT_EQ(dir.read(files::exchange), fixture::exchange_bytes(sys.exchange));
    EXPECT_EQ(dir.read(files::users), sys.users_bytes());
  }
}

// A system directory of exactly 38 characters still holds every name derived from it.
TEST(HostFiles, ASystemDirectoryOfThirtyEightCharactersIsAccepted) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  std::string system_dir = "C:\\PCB";
  while (system_dir.size() + 7 <= 38) system_dir += "\\..\\PCB";
  while (system_dir.size() < 38) system_dir += "\\.";
  system_dir.resize(38, '.');
  ASSERT_EQ(system_dir.size(), 38u) << system_dir;
  RunOptions options = call_over();
  options.args = {"C:\\DOOR\\ZELVAN.CNF", system_dir};
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(Offer)) << system_dir;
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
}

// A DOS error report names the host path the door tried on a line of its own.
TEST(HostFiles, ADosErrorReportGivesTheHostPath) {
  SystemDir dir;
  StandardSystem sys;
  sys.host_config[29] = "C:\\NOWHERE\\USERS";
  sys.write_to(dir);
  DoorProcess door(dir, call_over(Line::Socket, AfternoonFast));
  ASSERT_TRUE(door.exits_with(99, 60000));
  const std::string expected = " DOS error [DIR NOT FOUND] on file [C:\\NOWHERE\\USERS] during [OPEN]\r\n"
                               " Host path [" + dir.root() + "/NOWHERE/USERS]\r\n";
  EXPECT_NE(door.console().all().find(expected), std::string::npos) << e2e::visible(door.console().all());
}

// A run-time error names the DOS file and the host path; with no console the door does not wait for a
// key that cannot come, and a run without parameters answers at once.
TEST(HostFiles, ARunTimeErrorNamesItsFileAndAnUnattendedDoorEndsAtOnce) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.remove("FILES/ZELVAN.ZIP");
  DoorProcess door(dir, call_over(Line::Socket, e2e::Afternoon));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("\r");
  ASSERT_TRUE(door.wait_caller("Protocol Choice? "));
  door.send("Z\r");
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.exits_with(99));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
  const ErrorEntry entry = read_error_log(dir);
  ASSERT_TRUE(entry.complete) << e2e::visible(dir.read(files::error_log));
  EXPECT_EQ(entry.message.rfind(" Runtime error: 2 PC=", 0), 0u) << entry.message;
  EXPECT_NE(entry.message.find(" on file [C:\\FILES\\ZELVAN.ZIP]"), std::string::npos) << entry.message;
  const std::string host_path = " Host path [" + dir.root() + "/FILES/ZELVAN.ZIP]";
  EXPECT_EQ(entry.host_path, host_path);
  EXPECT_NE(door.console().all().find(host_path + "\r\n"), std::string::npos)
      << e2e::visible(door.console().all());
  EXPECT_EQ(door.console().all().find("(15 second delay)"), std::string::npos);
  EXPECT_EQ(door.caller().all().find("Host path"), std::string::npos);
  EXPECT_NE(door.caller().all().find("Fatal Error!  Returning to system..."), std::string::npos);

  RunOptions usage;
  usage.args = {};
  usage.line = Line::None;
  const auto started = std::chrono::steady_clock::now();
  DoorProcess bare(dir, usage);
  ASSERT_TRUE(bare.exits_with(99));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_NE(bare.console().all().find("Usage:"), std::string::npos);
}

// A host that ends the door during the fatal path's pause (the sysop is not at the console) is obeyed
// at once, as at any other time.
TEST(HostFiles, ASigtermDuringTheFatalPauseEndsTheDoor) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.remove(files::host_config);
  RunOptions options = call_over(Line::Socket, e2e::Afternoon);
  options.console = e2e::Console::Pty;
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_screen("(15 second delay) Press (Enter):"));
  const auto signalled = std::chrono::steady_clock::now();
  door.send_signal(SIGTERM);
  ASSERT_TRUE(door.exits_with(99, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
}

// A networked node whose caller-log line is empty keeps no caller log: no file named after the node
// appears in the door's folder.
TEST(HostFiles, ANetworkWithAnEmptyCallerLogLineMakesNoNodeFile) {
  SystemDir dir;
  StandardSystem sys;
  sys.host_config[30] = "";
  sys.host_config[90] = "-1";
  sys.host_config[91] = "7";
  sys.write_to(dir);
  DoorProcess door(dir, call_over(Line::Socket, e2e::Afternoon));
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0));
  EXPECT_FALSE(dir.exists("WORK/7"));
  EXPECT_FALSE(dir.exists("7"));
}

}  // namespace
