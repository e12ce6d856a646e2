// Downloads end to end: the real door runs the sample batch scripts through
// jastek-command, lrzsz's sz sends over the caller's line, and the test plays
// the caller with lrzsz's rz on its end. Each success checks the file received,
// the two download logs, the caller log, the counters in the user record and
// PCBOARD.SYS written back; the aborted outcomes and a hang-up mid-transfer
// check that the door still ends cleanly with every file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>

#include "tests/e2e/scenario.h"

namespace {

using e2e::call_over;
using e2e::DoorProcess;
using e2e::Line;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

constexpr int HangUpGapSeconds = 3;  // the door's gap between the signals that end a driver
const std::string CommandBinary = std::string(ZELVAN_BUILD_DIR) + "/jastek-command";
const std::string SampleScripts = std::string(ZELVAN_SOURCE_DIR) + "/samples/DOOR";

// Processes whose command line names something in `folder` (the door's scripts and drivers there).
std::vector<std::string> processes_in(const std::string& folder) {
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream stat_in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_in)), std::istreambuf_iterator<char>());
    bool zombie = stat.find(") Z ") != std::string::npos;
    if (!zombie && cmdline.find(folder) != std::string::npos) found.push_back(cmdline);
  }
  closedir(proc);
  return found;
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// A call whose door runs the sample scripts (found on PATH) with a result file in PCB.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    // XModem pads the last block to 1024 bytes at most, so a whole number of blocks arrives unchanged.
    sys.offered_file = random_bytes(60 * 1024, 7);
    ASSERT_EQ(mkdir((dir.root() + "/RECV").c_str(), 0755), 0);
  }

  RunOptions options(Line line = Line::Socket) {
    RunOptions o = call_over(line);
    o.env = {{"PATH", SampleScripts + ":/usr/local/bin:/usr/bin:/bin"},
             {"COMSPEC", dir.link_program(CommandBinary, "COMMAND")},
             {"DSZLOG", dszlog()}};
    return o;
  }
  std::string dszlog() const { return dir.root() + "/PCB/DSZLOG.TXT"; }
  std::string received() const { return dir.read("RECV/ZELVAN.ZIP"); }

  // Writes the system with an old PCBOARD.SYS time stamp, so that writing it back shows.
  void write_system() {
    sys.write_to(dir);
    utimbuf old{1000, 1000};
    ASSERT_EQ(utime(dir.path(files::exchange).c_str(), &old), 0);
  }

  // The caller accepts the offer and picks the protocol; the door has started the script when this returns.
  void choose(DoorProcess& door, const std::string& letter, const std::string& offer = Offer) {
    ASSERT_TRUE(door.wait_caller(offer));
    door.send("\r");
    ASSERT_TRUE(door.wait_caller("Protocol Choice? "));
    door.send(letter + "\r");
    ASSERT_TRUE(door.wait_caller("(Enter)=continue? "));
    door.send("\r");
    ASSERT_TRUE(door.wait_caller("(Ctrl-K) aborts transfer"));
  }

  // Pumps the line until the script has made the mark file (up to ten seconds); says whether it did.
  bool wait_for_mark(DoorProcess& door, const std::string& mark) {
    for (int i = 0; i < 2000 && !dir.exists(mark); ++i) door.pump(5);
    return dir.exists(mark);
  }

  // Starts the caller's rz and returns once a mebibyte of the file has arrived (or ten seconds passed);
  // says whether it did, so that a transfer that never began is not taken for one broken off.
  bool receive_part(DoorProcess& door) {
    door.start_on_line({"rz"}, dir.root() + "/RECV");
    struct stat st {};
    const auto arrived = [&] { return stat(dir.path("RECV/ZELVAN.ZIP").c_str(), &st) == 0 && st.st_size >= (1 << 20); };
    for (int i = 0; i < 2000 && !arrived(); ++i) door.pump(5);
    return arrived();
  }

  void expect_counted(int files_added) {
    const std::string users = dir.read(files::users);
    const std::size_t record = fixture::UserRecordSize;  // record 2: the caller
    const double bytes = files_added * static_cast<double>(sys.offered_file.size());
    EXPECT_EQ(fixture::read_le16(users, record + fixture::user_offset::files_downloaded), 3 + files_added);
    EXPECT_EQ(fixture::read_mbf_double(users, record + fixture::user_offset::total_downloaded), bytes);
    EXPECT_EQ(fixture::read_mbf_double(users, record + fixture::user_offset::bytes_today), bytes);
  }

  void expect_written_back() {
    struct stat st {};
    ASSERT_EQ(stat(dir.path(files::exchange).c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1000);
    EXPECT_EQ(dir.read(files::exchange).size(), fixture::ExchangeSize);
  }

  // The caller's rz on a pty flushes the terminal's input as it ends, so a caller there may miss what the
  // door shows right after the transfer; the caller log still has it.
  void expect_success(DoorProcess& door, const std::string& letter, bool caller_sees_result = true) {
    const std::string text = "(D) ZELVAN.ZIP  Completed using " + letter + "  T/E=";
    if (caller_sees_result) {
      EXPECT_TRUE(door.wait_caller(text, 20000));
    }
    EXPECT_TRUE(door.exits_with(0, 30000));
    EXPECT_TRUE(received() == sys.offered_file) << "received " << received().size() << " bytes";
    const std::string date = "12-20-2026,14:0[5-9],ZELVAN.ZIP," + letter;
    EXPECT_TRUE(std::regex_match(dir.read("DOOR/XFER.LOG"),
                                 std::regex("\\(D\\),JOHN DOE," + date + ",[0-9]+,[0-9]+\r\n")))
        << dir.read("DOOR/XFER.LOG");
    EXPECT_TRUE(std::regex_match(
        dir.read("DOOR/DLLIST.TXT"),
        std::regex("JOHN DOE, SPRINGFIELD, IL, 12-20-26, 14:0[5-9], Protocol: " + letter + ", CPS Rate: [0-9]+\r\n")))
        << dir.read("DOOR/DLLIST.TXT");
    EXPECT_NE(dir.read(files::caller_log).find("      " + text), std::string::npos) << dir.read(files::caller_log);
    EXPECT_FALSE(dir.exists("PCB/DSZLOG.TXT"));
    expect_counted(1);
    expect_written_back();
  }

  // An aborted transfer: the door says so, waits for Enter, offers again; the caller then declines.
  void expect_aborted(DoorProcess& door, const std::string& log_text) {
    EXPECT_TRUE(door.wait_caller("was Aborted....", 30000));
    EXPECT_TRUE(door.wait_caller(log_text));
    door.send("\r");
    EXPECT_TRUE(door.wait_caller(Offer));
    door.send("N\r");
    EXPECT_TRUE(door.exits_with(0, 30000));
    const std::string logged = log_text.substr(0, log_text.find('\r'));
    EXPECT_NE(dir.read(files::caller_log).find("      " + logged), std::string::npos) << dir.read(files::caller_log);
    EXPECT_FALSE(dir.exists("DOOR/XFER.LOG"));
    EXPECT_FALSE(dir.exists("DOOR/DLLIST.TXT"));
    expect_counted(0);
    expect_written_back();
  }

  SystemDir dir;
  StandardSystem sys;
};

struct ProtocolCase {
  const char* name;
  const char* letter;
  std::vector<std::string> rz;  // the caller's receive command
};

class DownloadWith : public Download, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(DownloadWith, FileArrivesWholeAndIsLogged) {
  const ProtocolCase& p = GetParam();
  write_system();
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, p.letter));
  door.start_on_line(p.rz, dir.root() + "/RECV");
  EXPECT_EQ(door.wait_on_line(60000), 0) << dir.read("RECV.err");
  expect_success(door, p.letter);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, DownloadWith,
    ::testing::Values(ProtocolCase{"ZModem", "Z", {"rz"}}, ProtocolCase{"XModem", "X", {"rz", "-X", "ZELVAN.ZIP"}},
                      ProtocolCase{"OneKXModem", "O", {"rz", "-X", "ZELVAN.ZIP"}},
                      ProtocolCase{"YModem", "Y", {"rz", "--ymodem"}}),
    [](const ::testing::TestParamInfo<ProtocolCase>& info) { return std::string(info.param.name); });

class ZModemOver : public Download, public ::testing::WithParamInterface<e2e::LineCase> {};

TEST_P(ZModemOver, FileArrivesWhole) {
  write_system();
  DoorProcess door(dir, options(GetParam().line));
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  door.start_on_line({"rz"}, dir.root() + "/RECV");
  EXPECT_EQ(door.wait_on_line(60000), 0) << dir.read("RECV.err");
  expect_success(door, "Z", GetParam().line != Line::StdioPty);
}

INSTANTIATE_TEST_SUITE_P(Lines, ZModemOver,
                         ::testing::Values(e2e::LineCase{"StdioPty", Line::StdioPty},
                                           e2e::LineCase{"StdioPipes", Line::StdioPipes},
                                           e2e::LineCase{"Tcp", Line::Tcp}),
                         e2e::line_case_name);

// A caller on a raw telnet connection: the door relays the driver's descriptor 3 through the
// escaping, so a file full of 255s arrives whole through a client that undoubles them, and the
// client's commands during the transfer are taken out and answered.
TEST_F(Download, ZModemThroughATelnetConnection) {
  write_system();
  RunOptions o = options(Line::Tcp);
  o.env.push_back({"COMTELNET", "ON"});
  DoorProcess door(dir, o);
  const std::string iac = "\xff";
  ASSERT_TRUE(door.wait_caller(iac + "\xfb\x01"));  // the door's WILL ECHO
  door.send(iac + "\xfd\x01" + iac + "\xfd\x03" + iac + "\xfd" + '\0' + iac + "\xfb" + '\0');
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  door.start_on_line({"python3", std::string(ZELVAN_SOURCE_DIR) + "/tests/e2e/telnet_caller.py", "rz"},
                     dir.root() + "/RECV");
  EXPECT_EQ(door.wait_on_line(60000), 0) << dir.read("RECV.err");
  expect_success(door, "Z");
}

TEST_F(Download, CallerCancellingMidFileIsAborted) {
  sys.offered_file = random_bytes(48 << 20, 3);
  write_system();
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  // Once part of the file has arrived, the caller's rz is interrupted: it cancels the transfer.
  ASSERT_TRUE(receive_part(door)) << door.transcript();
  door.signal_on_line(SIGINT);
  EXPECT_NE(door.wait_on_line(30000), 0);
  expect_aborted(door, "(D) ZELVAN.ZIP  Aborted using Z  T/E=");
  EXPECT_NE(received(), sys.offered_file);
}

// A script of the test's own in the door's folder, found before the samples on PATH.
struct ScriptCase {
  const char* name;
  const char* script;  // ZELVANZ.BAT's text; nullptr: none
  std::vector<std::pair<std::string, std::string>> env;  // changed or, with an empty value, removed
  const char* logged;
  const char* why = nullptr;  // a transfer that could not start: the line after the logged one
};

class AbortedWhen : public Download, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(AbortedWhen, TheDoorLogsItAndOffersAgain) {
  const ScriptCase& c = GetParam();
  write_system();
  if (c.script != nullptr) dir.write("WORK/ZELVANZ.BAT", c.script);
  RunOptions o = options();
  for (const auto& [key, value] : c.env) {
    std::erase_if(o.env, [&](const auto& e) { return e.first == key; });
    if (!value.empty()) o.env.emplace_back(key, value);
  }
  if (c.script == nullptr) o.env[0].second = "/usr/local/bin:/usr/bin:/bin";  // no sample scripts either
  DoorProcess door(dir, o);
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  expect_aborted(door, c.logged);
  if (c.why == nullptr) return;
  const std::string logged = std::string(c.logged).substr(0, std::string(c.logged).find('\r'));
  EXPECT_NE(dir.read(files::caller_log).find(fixture::kit_log_line(logged) + "      " + c.why),
            std::string::npos)
      << dir.read(files::caller_log);
  EXPECT_NE(door.console().all().find(c.why), std::string::npos) << door.transcript();  // the host's log
  EXPECT_EQ(door.caller().all().find(c.why), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbortedWhen,
    ::testing::Values(
        ScriptCase{"NoResultFile", "exit 0\n", {}, "(D) ZELVAN.ZIP  Aborted using Z\r\n"},
        ScriptCase{"FailingScriptWithResult",
                   "printf 'E  60000  2400 bps  100 cps  12 errors\\r\\n' >\"$DSZLOG\"\nexit 3\n",
                   {},
                   "(D) ZELVAN.ZIP  Aborted using Z  T/E=12\r\n"},
        ScriptCase{"ComspecUnset", "exit 0\n", {{"COMSPEC", ""}}, "(D) ZELVAN.ZIP  Aborted using Z\r\n",
                   "Transfer not started: COMSPEC is not set"},
        ScriptCase{"ComspecMissing", "exit 0\n", {{"COMSPEC", "/nowhere/command"}},
                   "(D) ZELVAN.ZIP  Aborted using Z\r\n", "Transfer not started: COMSPEC /nowhere/command not found"},
        ScriptCase{"DszlogUnset", "printf 'Z 60000 2400 bps 1800 cps 0 errors\\r\\n' >DSZLOG.TXT\n", {{"DSZLOG", ""}},
                   "(D) ZELVAN.ZIP  Aborted using Z\r\n", "Transfer not started: DSZLOG is not set"},
        ScriptCase{"MissingBatchFile", nullptr, {}, "(D) ZELVAN.ZIP  Aborted using Z\r\n",
                   "Transfer not started: ZELVANZ.BAT not found"},
        ScriptCase{"BinaryResultFile", "head -c 3000 /dev/urandom | tr -d '\\r\\n' >\"$DSZLOG\"\nexit 4\n", {},
                   "(D) ZELVAN.ZIP  Aborted using Z  T/E="}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST_F(Download, CallerHangingUpMidTransferEndsTheDoor) {
  sys.offered_file = random_bytes(48 << 20, 5);
  write_system();
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  ASSERT_TRUE(receive_part(door)) << door.transcript();
  door.signal_on_line(SIGKILL);
  EXPECT_EQ(door.wait_on_line(10000), 128 + SIGKILL);
  door.hang_up();
  EXPECT_TRUE(door.exits_with(0, 30000));
  EXPECT_EQ(dir.read(files::caller_log).find("(D) ZELVAN.ZIP"), std::string::npos) << dir.read(files::caller_log);
  EXPECT_FALSE(dir.exists("DOOR/XFER.LOG"));
  expect_counted(0);
  expect_written_back();
  EXPECT_EQ(dir.read(files::users).size(), sys.users_bytes().size());
}

// A caller who picks XModem and never starts a receive: lrzsz's XModem sender would wait for ever,
// but not past the caller's time. At 14:06 the last minute is spent; the driver's group gets the
// hang-up sequence, the transfer is logged as aborted and the call ends as a time limit does.
TEST_F(Download, SilentReceiverNeverOutlivesTheCallersTime) {
  sys.exchange.minutes_allowed = 6;  // logged in at 14:00: one minute left until 14:06
  write_system();
  RunOptions o = options();
  o.faketime = "@2026-12-20 14:05:56";
  DoorProcess door(dir, o);
  ASSERT_NO_FATAL_FAILURE(choose(door, "X"));
  auto chosen = std::chrono::steady_clock::now();
  EXPECT_TRUE(door.exits_with(0, 20000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - chosen).count();
  EXPECT_LT(seconds, 4 + 2 * HangUpGapSeconds + 2);  // the minute's end, the sequence, a margin
  const std::string log = dir.read(files::caller_log);
  std::size_t limit = log.find(fixture::kit_log_line("Time Limit Exceeded!"));
  std::size_t aborted = log.find("      (D) ZELVAN.ZIP  Aborted using X");
  EXPECT_NE(limit, std::string::npos) << log;
  EXPECT_NE(aborted, std::string::npos) << log;
  EXPECT_NE(log.find("JOHN DOE Off Abnormally"), std::string::npos) << log;
  EXPECT_EQ(processes_in(dir.root()), std::vector<std::string>{});
  EXPECT_FALSE(dir.exists("PCB/DSZLOG.TXT"));
  expect_counted(0);
  expect_written_back();
}

// What the caller's terminal sends while the driver runs (and just after it ends) is never taken
// for the answers to what the door asks next.
TEST_F(Download, CallersBytesDuringTheTransferAreNoAnswers) {
  write_system();
  dir.write("WORK/ZELVANZ.BAT", ": >STARTED\nwhile [ ! -e GO ]; do sleep 0.05; done\n: >ENDING\nexit 0\n");
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  ASSERT_TRUE(wait_for_mark(door, "WORK/STARTED")) << door.transcript();
  door.send("\r\r\rN\r\r");  // meanwhile
  door.pump(200);
  dir.write("WORK/GO", "");
  ASSERT_TRUE(wait_for_mark(door, "WORK/ENDING")) << door.transcript();
  door.send("\rN\r\r");  // as it ends
  ASSERT_TRUE(door.wait_caller("was Aborted....", 10000));
  ASSERT_TRUE(door.wait_caller("Press (Enter) to continue"));
  door.pump(1500);
  EXPECT_TRUE(door.running());
  EXPECT_EQ(door.caller().count("Press (Enter) to continue"), 1u) << door.transcript();
  EXPECT_EQ(door.caller().count(Offer), 1u) << door.transcript();
  door.send("\r");
  ASSERT_TRUE(door.wait_caller(Offer));
  door.send("N\r");
  EXPECT_TRUE(door.exits_with(0, 30000));
}

TEST_F(Download, ScriptPrintingMegabytesStillEndsInItsResult) {
  write_system();
  dir.write("WORK/ZELVANZ.BAT",
            "head -c 8000000 /dev/urandom\n"
            "printf 'Z  61440  2400 bps 1823 cps   0 errors\\r\\n' >\"$DSZLOG\"\n");
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  EXPECT_TRUE(door.wait_caller("(D) ZELVAN.ZIP  Completed using Z  T/E=0  CPS=1823", 60000));
  EXPECT_TRUE(door.exits_with(0, 30000));
  expect_counted(1);
  expect_written_back();
}

// The script ignores the hang-up and the polite signals; the door ends it and goes on with the lost call.
TEST_F(Download, ScriptThatNeverEndsAfterAHangUpIsEnded) {
  write_system();
  dir.write("WORK/ZELVANZ.BAT", "trap '' HUP TERM\n: >TRAPPED\nwhile :; do sleep 1; done\n");
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z"));
  // The caller hangs up only once the script ignores the signals.
  ASSERT_TRUE(wait_for_mark(door, "WORK/TRAPPED")) << door.transcript();
  door.hang_up();
  EXPECT_TRUE(door.exits_with(0, 30000));
  EXPECT_EQ(dir.read(files::caller_log).find("(D) ZELVAN.ZIP"), std::string::npos) << dir.read(files::caller_log);
  expect_counted(0);
  expect_written_back();
}

// Names a shell would act on reach sz as they are; a blank splits the file's name in the command tail,
// so its download cannot be sent and counts as aborted.
TEST_F(Download, ShellCharactersInNamesAreOnlyCharacters) {
  sys.control.download_dir = "C:\\F$(touch${IFS}MADE);`touch${IFS}MADE`";
  sys.control.offer_file = "A&B|C;$HOME.ZIP";
  write_system();
  dir.write("F$(touch${IFS}MADE);`touch${IFS}MADE`/A&B|C;$HOME.ZIP", sys.offered_file);
  DoorProcess door(dir, options());
  ASSERT_NO_FATAL_FAILURE(choose(door, "Z", "Do you want to download A&B|C;$HOME.ZIP?"));
  door.start_on_line({"rz"}, dir.root() + "/RECV");
  EXPECT_EQ(door.wait_on_line(60000), 0) << dir.read("RECV.err");
  EXPECT_TRUE(door.exits_with(0, 30000));
  EXPECT_TRUE(dir.read("RECV/A&B|C;$HOME.ZIP") == sys.offered_file);
  EXPECT_NE(dir.read(files::caller_log).find("(D) A&B|C;$HOME.ZIP  Completed using Z"), std::string::npos)
      << dir.read(files::caller_log);
  for (const char* where : {"WORK/MADE", "MADE", "PCB/MADE", "DOOR/MADE"}) EXPECT_FALSE(dir.exists(where)) << where;
}

// The command tail is split at blanks, so a blank in the folder would make every transfer fail: the
// door refuses it at start-up, naming the setting, before a caller is offered anything.
TEST_F(Download, BlankInTheFolderNameIsRefusedAtStartUp) {
  sys.control.download_dir = "C:\\MY FILES";
  write_system();
  dir.write("MY FILES/ZELVAN.ZIP", sys.offered_file);
  DoorProcess door(dir, options());
  ASSERT_TRUE(door.exits_with(99));
  EXPECT_EQ(door.caller().all().find(Offer), std::string::npos);
  EXPECT_NE(dir.read(files::error_log)
                .find(" Error: A blank or a tab in control file line 3 (its folder): C:\\MY FILES"),
            std::string::npos)
      << dir.read(files::error_log);
}

}  // namespace
