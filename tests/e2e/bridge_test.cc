// The drop-file bridge run as a host runs it: a DOOR32.SYS naming the socket
// the host left open, a DOOR.SYS with the caller on standard input and output;
// the call, the door's exit, and the files after (the node's PCBOARD.SYS and
// USERS, the drop file with the time left). Drop files the bridge refuses end
// with its one-line message and exit code, and leave the node's files as they were.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/scenario.h"

namespace {

using e2e::DoorProcess;
using e2e::Line;
using e2e::Offer;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

constexpr const char* NodeExchange = "NODE1/PCBOARD.SYS";
constexpr const char* NodeUsers = "NODE1/USERS";

std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// The bridge over the standard system: the host's PCBOARD.DAT is the template, C:\NODE1 the node.
RunOptions bridge_run(Line line, const std::string& drop, std::vector<std::string> extra = {}) {
  RunOptions options = e2e::call_over(line);
  options.program = ZELVAN_BRIDGE_BINARY;
  options.args = {"--template", "C:\\PCB\\PCBOARD.DAT"};
  options.args.insert(options.args.end(), extra.begin(), extra.end());
  options.args.insert(options.args.end(), {drop, "C:\\DOOR\\ZELVAN.CNF", "C:\\NODE1"});
  return options;
}

TEST(Bridge, Door32SocketCallGoesBackToTheHostWithTheTimeLeft) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  // A UTF-8 name from a modern host; the handle is the harness's socket on descriptor 3.
  dir.write(
      "PCB/DOOR32.SYS",
      join({"2", "3", "38400", "Host 1.0", "7", "J\xC3\xBCrgen Roe", "JR", "40", "45", "1", "1"}, "\r\n"));
  RunOptions options =
      bridge_run(Line::Socket, "C:\\PCB\\DOOR32.SYS", {"--hang-up-file", "C:\\NODE1\\hangup.now"});
  options.env.push_back({"COMDEV", "/dev/no-such-line"});  // the drop file's handle wins
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(Offer)) << door.transcript();
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();

  const std::string ex = dir.read(NodeExchange);
  ASSERT_EQ(ex.size(), fixture::ExchangeSize) << "written back whole: the caller goes back to the host";
  EXPECT_EQ(ex.substr(84, 25), fixture::fixed("J\x81RGEN ROE", 25));
  EXPECT_EQ(ex.substr(56, 5), "14:05") << "logged in when the bridge ran";
  EXPECT_EQ(fixture::read_le16(ex, 61), 45);
  const std::string users = dir.read(NodeUsers);
  ASSERT_EQ(users.size(), fixture::UserRecordSize);
  EXPECT_EQ(static_cast<unsigned char>(users[107]), 40);
  EXPECT_EQ(dir.read(files::caller_log).find("      J\x81RGEN ROE into The Zelvan at 14:05"), 0u);
  // The time left goes back in line 9; the call took well under a minute.
  const std::string drop = dir.read("PCB/DOOR32.SYS");
  EXPECT_TRUE(drop.find("\r\n40\r\n45\r\n1\r\n") != std::string::npos ||
              drop.find("\r\n40\r\n44\r\n1\r\n") != std::string::npos)
      << e2e::visible(drop);
  EXPECT_NE(door.stderr_text().find("the caller goes back to the host; exit code 0"), std::string::npos)
      << door.stderr_text();
  EXPECT_FALSE(dir.exists("NODE1/hangup.now")) << "the host keeps the caller";
}

TEST(Bridge, DoorSysCallerOnStdioHangsUpAndTheDoorEndsTheCall) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  // A host that stops after line 20, with LF ends, and names COM1 while the caller is on stdio.
  const std::vector<std::string> lines = {"COM1:", "19200", "8",        "1",     "19200", "Y",   "N",
                                          "N",     "Y",     "Jane Roe", "Paris", "555",   "555", "SECRET",
                                          "20",    "3",     "12/19/26", "1800",  "30",    "GR"};
  dir.write("PCB/DOOR.SYS", join(lines, "\n"));
  DoorProcess door(dir, bridge_run(Line::StdioPipes, "C:\\PCB\\DOOR.SYS",
                                   {"--line", "stdio", "--hang-up-file", "C:\\NODE1\\hangup.now"}));
  ASSERT_TRUE(door.wait_caller(Offer)) << door.transcript();
  door.hang_up();
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();

  // The call ended: the caller's part of PCBOARD.SYS is blanked.
  const std::string ex = dir.read(NodeExchange);
  ASSERT_EQ(ex.size(), fixture::ExchangeSize);
  EXPECT_EQ(ex.substr(9, 119), std::string(119, ' '));
  EXPECT_NE(dir.read(files::caller_log).find("JANE ROE Off"), std::string::npos);
  // Seconds and minutes left in lines 18 and 19, LF ends kept, no lines added.
  std::vector<std::string> after = lines;
  const std::string drop = dir.read("PCB/DOOR.SYS");
  const std::size_t at18 = join({lines.begin(), lines.begin() + 17}, "\n").size();
  ASSERT_GT(drop.size(), at18);
  EXPECT_EQ(drop.substr(0, at18), join({lines.begin(), lines.begin() + 17}, "\n"));
  const std::string rest = drop.substr(at18);
  const int seconds = std::stoi(rest);
  EXPECT_GE(seconds, 1790);
  EXPECT_LE(seconds, 1800);
  EXPECT_EQ(rest.substr(rest.find('\n')), "\n" + std::to_string(seconds / 60) + "\nGR\n") << e2e::visible(rest);
  EXPECT_NE(door.stderr_text().find("the door ended the call; exit code 0"), std::string::npos)
      << door.stderr_text();
  EXPECT_TRUE(dir.exists("NODE1/hangup.now")) << "the host is told to hang up";
}

// The door ends the call while the caller is still connected (no time left): the host, which hangs
// up only on the file's word, finds the hang-up file beside the drop file written back.
TEST(Bridge, HangUpFileWhenTheDoorEndsTheCallOfAConnectedCaller) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.write("PCB/DOOR32.SYS",
            join({"2", "3", "38400", "Host 1.0", "7", "Jane Roe", "JR", "40", "0", "1", "1"}, "\r\n"));
  DoorProcess door(dir, bridge_run(Line::Socket, "C:\\PCB\\DOOR32.SYS",
                                   {"--hang-up-file", "C:\\NODE1\\hangup.now"}));
  ASSERT_TRUE(door.wait_caller("Time Limit Exceeded!")) << door.transcript();
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_TRUE(dir.exists("NODE1/hangup.now"));
  EXPECT_NE(door.stderr_text().find("the door ended the call"), std::string::npos) << door.stderr_text();
}

// A host that runs doors on a pty gives the remote caller's terminal as standard input, output and
// error. Whether the bridge or the host starts the door, that terminal is the caller's line and never
// the sysop's console: the caller's F5 opens no shell, no status rows reach the caller, the offer does.
TEST(Bridge, CallerOnThePtyNeverGetsTheSysopConsole) {
  struct Case {
    const char* what;
    bool bridge;
    const char* comdev;  // over the harness's COMDEV=stdio
  };
  const Case cases[] = {{"the bridge, DOOR32.SYS comm type 0 and handle -1", true, ""},
                        {"the door started with COMDEV=stdio", false, nullptr},
                        {"the door on its own terminal by another name", false, "/dev/tty"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    dir.write("PCB/DOOR32.SYS",
              join({"0", "-1", "38400", "Host 1.0", "7", "Jane Roe", "JR", "40", "45", "1", "1"}, "\r\n"));
    RunOptions options =
        c.bridge ? bridge_run(Line::StdioPty, "C:\\PCB\\DOOR32.SYS") : e2e::call_over(Line::StdioPty);
    options.stderr_on_line = true;
    options.env.push_back({"TERM", "xterm-256color"});
    options.env.push_back({"COMSPEC", dir.link_program(ZELVAN_BUILD_DIR "/jastek-command", "COMMAND")});
    options.env.push_back({"SHELL", "/bin/sh"});
    if (c.comdev != nullptr) options.env.push_back({"COMDEV", c.comdev});  // "": the host names no line
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.wait_caller(Offer)) << door.transcript();
    door.send("\x1b[15~");  // F5, from the caller's terminal
    door.pump(500);
    door.send("echo SHELL$((6*7))\r");
    door.pump(1000);
    const std::string seen = door.caller().all();
    EXPECT_EQ(seen.find("SHELL42"), std::string::npos) << door.transcript();
    EXPECT_EQ(seen.find("Type EXIT"), std::string::npos);
    EXPECT_EQ(seen.find("F5=DOS"), std::string::npos) << "the sysop's status rows";
    EXPECT_EQ(seen.find("\x1b[?1049h"), std::string::npos) << "the sysop's screen";
    EXPECT_EQ(dir.read(files::caller_log).find("Sysop exited to DOS"), std::string::npos);
    door.hang_up();
    EXPECT_TRUE(door.exits_with(0)) << door.transcript();
  }
}

std::string read_proc_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A host that runs doors on a pty gives the bridge the caller's terminal as standard error too: the
// bridge's messages go to its log in the node's folder, none to the caller.
TEST(Bridge, MessagesStayOffTheCallersTerminal) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.write("PCB/DOOR32.SYS",
            join({"0", "-1", "38400", "Host 1.0", "7", "Jane Roe", "JR", "40", "45", "1", "1"}, "\r\n"));
  RunOptions options = bridge_run(Line::StdioPty, "C:\\PCB\\DOOR32.SYS");
  options.stderr_on_line = true;
  options.env.push_back({"COMDEV", ""});
  DoorProcess door(dir, options);
  ASSERT_TRUE(door.wait_caller(Offer)) << door.transcript();
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0)) << door.transcript();
  EXPECT_EQ(door.caller().all().find("zelvan-bridge"), std::string::npos) << door.transcript();
  const std::string log = dir.read("NODE1/BRIDGE.LOG");
  EXPECT_NE(
      log.find(" caller Jane Roe on COMDEV=stdio: DOOR32.SYS handle -1: the caller on standard input and "
               "output\n"),
      std::string::npos)
      << log;
  EXPECT_TRUE(
      std::regex_search(log, std::regex(" Jane Roe used (0 minutes|1 minute), 4[45] left; 0 files \\(0 KB\\) "
                                        "downloaded; the caller goes back to the host; exit code 0\n")))
      << log;
}

// The caller takes the offer with ZModem: the door starts the driver after the last answer.
::testing::AssertionResult choose_zmodem(DoorProcess& door) {
  for (const auto& [prompt, answer] : {std::pair{Offer, "\r"}, std::pair{"Protocol Choice? ", "Z\r"},
                                       std::pair{"(Enter)=continue? ", "\r"}}) {
    if (auto waited = door.wait_caller(prompt); !waited) return waited;
    door.send(answer);
  }
  return ::testing::AssertionSuccess();
}

// The sample scripts found on the PATH, as a sysop installs them.
const std::string SamplesPath = std::string(ZELVAN_SOURCE_DIR) + "/samples/DOOR:/usr/local/bin:/usr/bin:/bin";

// A host that sets neither COMSPEC nor DSZLOG and writes DOOR32.SYS comm type 2 for its own telnet
// proxy's local socket: the bridge's defaults make the ZModem download work, the telnet switch stays
// off, and its log says why. A UTF-8 name too long for the records is cut, and shown whole in UTF-8.
TEST(Bridge, DefaultsCarryADownloadTheHostSetNothingFor) {
  SystemDir dir;
  StandardSystem sys;
  sys.offered_file = std::string(20000, '\xff');  // a doubled 255 would show
  sys.write_to(dir);
  ASSERT_EQ(mkdir((dir.root() + "/RECV").c_str(), 0755), 0);
  const std::string name = "J\xC3\xBCrgen Maximilian Roe-Smithson";
  dir.write("PCB/DOOR32.SYS",
            join({"2", "3", "38400", "Host 1.0", "7", name, "JR", "40", "45", "1", "1"}, "\r\n"));
  RunOptions options = bridge_run(Line::Socket, "C:\\PCB\\DOOR32.SYS");
  options.env = {{"PATH", SamplesPath}};
  DoorProcess door(dir, options);
  ASSERT_TRUE(choose_zmodem(door));
  door.start_on_line({"rz"}, dir.root() + "/RECV");
  EXPECT_EQ(door.wait_on_line(60000), 0) << dir.read("RECV.err");
  EXPECT_TRUE(door.wait_caller("(D) ZELVAN.ZIP  Completed using Z  T/E=", 20000)) << door.transcript();
  door.send("N\r");
  ASSERT_TRUE(door.exits_with(0, 20000)) << door.transcript();
  EXPECT_TRUE(dir.read("RECV/ZELVAN.ZIP") == sys.offered_file);
  EXPECT_FALSE(dir.exists("NODE1/DSZLOG.TXT")) << "read and deleted by the door";

  const std::string log = dir.read("NODE1/BRIDGE.LOG");
  const std::string lines[] = {
      " caller J\xC3\xBCrgen Maximilian Roe-Smi on COMDEV=fd:3: DOOR32.SYS handle 3\n",
      " the name " + name +
          " is longer than the host's records hold; the door gets J\xC3\xBCrgen Maximilian Roe-Smi\n",
      " DSZLOG=" + dir.root() + "/NODE1/DSZLOG.TXT: the result file in the node's folder\n",
      " COMSPEC=" ZELVAN_BUILD_DIR "/jastek-command: the jastek-command beside the bridge\n",
      " COMTELNET off: DOOR32.SYS says telnet, but the socket's peer is on this host",
      " 1 file (20 KB) downloaded; the caller goes back to the host; exit code 0\n",
  };
  for (const std::string& line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(door.stderr_text().find("\xC3\xBC"), door.stderr_text().find("caller J") + 8)
      << door.stderr_text();
  EXPECT_EQ(dir.read(NodeExchange).substr(84, 25), "J\x81RGEN MAXIMILIAN ROE-SMI");
}

// The names of the live processes started for the call in dir (they carry its DOSDRIVE_C).
std::vector<std::string> processes_of(const SystemDir& dir) {
  const std::string mark = "DOSDRIVE_C=" + dir.root() + '\0';
  std::vector<std::string> names;
  DIR* proc = opendir("/proc");
  for (dirent* e; proc != nullptr && (e = readdir(proc)) != nullptr;) {
    const std::string base = std::string("/proc/") + e->d_name;
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string environ = read_proc_file(base + "/environ");
    const std::string stat = read_proc_file(base + "/stat");
    const std::size_t state = stat.rfind(") ");
    if (environ.find(mark) == std::string::npos || state == std::string::npos || stat[state + 2] == 'Z')
      continue;
    names.push_back(stat.substr(stat.find('(') + 1, state - stat.find('(') - 1));
  }
  if (proc != nullptr) closedir(proc);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// A host that signals only the process it started (the bridge) while a ZModem download is under way:
// the door ends at once as on a lost carrier, with no driver left behind, and the drop file is written
// back. Over the caller's pty (standard input and output) and over a socket.
TEST(Bridge, HostsSignalReachesTheDoorAndItsDriver) {
  struct Case {
    const char* what;
    Line line;
    const char* handle;
    int sig;
  };
  const Case cases[] = {
      {"SIGHUP on a pty", Line::StdioPty, "-1", SIGHUP},
      {"SIGHUP on a socket", Line::Socket, "3", SIGHUP},
      {"SIGTERM on a pty", Line::StdioPty, "-1", SIGTERM},
      {"SIGTERM on a socket", Line::Socket, "3", SIGTERM},
      {"SIGINT on a pty", Line::StdioPty, "-1", SIGINT},
      {"SIGINT on a socket", Line::Socket, "3", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    dir.write(
        "PCB/DOOR32.SYS",
        join({"0", c.handle, "38400", "Host 1.0", "7", "Jane Roe", "JR", "40", "45", "1", "1"}, "\r\n"));
    RunOptions options = bridge_run(c.line, "C:\\PCB\\DOOR32.SYS");
    options.env = {{"PATH", SamplesPath},
                   {"COMSPEC", dir.link_program(ZELVAN_BUILD_DIR "/jastek-command", "COMMAND")},
                   {"DSZLOG", dir.root() + "/PCB/DSZLOG.TXT"}};
    DoorProcess door(dir, options);
    ASSERT_TRUE(choose_zmodem(door));
    ASSERT_TRUE(
        door.wait_caller("**\x18"
                         "B00"))
        << "sz offers the file" << door.transcript();
    ASSERT_NE(joined(processes_of(dir)).find("sz "), std::string::npos) << joined(processes_of(dir));

    const auto signalled = std::chrono::steady_clock::now();
    door.send_signal(c.sig);
    EXPECT_TRUE(door.exits_with(0, 5000));
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration<double>(took).count() << " s";
    EXPECT_EQ(joined(processes_of(dir)), "") << "nothing of the call is left running";
    EXPECT_NE(dir.read(files::caller_log).find(fixture::kit_log_line("Carrier Lost ...")), std::string::npos)
        << dir.read(files::caller_log);
    EXPECT_EQ(dir.read(NodeExchange).substr(9, 10), std::string(10, ' ')) << "the door ended the call";
    const std::string drop = dir.read("PCB/DOOR32.SYS");
    EXPECT_TRUE(drop.find("\r\n40\r\n45\r\n1\r\n") != std::string::npos ||
                drop.find("\r\n40\r\n44\r\n1\r\n") != std::string::npos)
        << "the time left written back: " << e2e::visible(drop);
    EXPECT_NE(door.stderr_text().find("the door ended the call; exit code 0"), std::string::npos)
        << door.stderr_text();
  }
}

// A bridge killed outright cannot pass anything on: its door still ends, as on a lost carrier.
TEST(Bridge, DoorOfAKilledBridgeEndsTheCall) {
  SystemDir dir;
  StandardSystem sys;
  sys.write_to(dir);
  dir.write("PCB/DOOR32.SYS",
            join({"2", "3", "38400", "Host 1.0", "7", "Jane Roe", "JR", "40", "45", "1", "1"}, "\r\n"));
  DoorProcess door(dir, bridge_run(Line::Socket, "C:\\PCB\\DOOR32.SYS"));
  ASSERT_TRUE(door.wait_caller(Offer)) << door.transcript();
  door.send_signal(SIGKILL);
  EXPECT_TRUE(door.exits_with(128 + SIGKILL));
  for (int i = 0; i < 100 && !processes_of(dir).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(joined(processes_of(dir)), "");
  EXPECT_NE(dir.read(files::caller_log).find(fixture::kit_log_line("Carrier Lost ...")), std::string::npos)
      << dir.read(files::caller_log);
}

TEST(Bridge, RefusesWhatItCannotUseAndLeavesTheNodesFiles) {
  struct Case {
    const char* what;
    std::string drop;               // the drop file's text; empty: no drop file at all
    std::vector<std::string> args;  // empty: the standard bridge command line
    int code;
    const char* message;
  };
  const std::string door32 = "2\r\n7\r\n38400\r\nHost\r\n1\r\nJane Roe\r\nJR\r\n40\r\n45\r\n";
  const std::string door_sys = "COM1:\r\n2400\r\n8\r\n1\r\n";
  std::string whole_door_sys = "COM1:\r\n2400\r\n8\r\n1\r\n2400\r\nY\r\nN\r\nN\r\nY\r\nJane Roe\r\n";
  whole_door_sys += "Paris\r\n555\r\n555\r\nX\r\n20\r\n3\r\n12/19/26\r\n1800\r\n30\r\n";
  const Case cases[] = {
      {"a socket handle that is not open", door32, {}, 69, "the caller's line, handle 7, is not open"},
      {"missing lines", door_sys, {}, 65, "DOOR.SYS has 4 lines; line 19 (minutes left)"},
      {"a DOOR.SYS port without a line named",
       whole_door_sys,
       {},
       69,
       "DOOR.SYS says COM1: but not which line of this host the caller is on: name it with --line"},
      {"no drop file", "", {}, 66, "cannot read the drop file C:\\PCB\\DOOR32.SYS"},
      {"no template",
       door32,
       {"--template", "C:\\PCB\\NONE.DAT", "C:\\PCB\\DOOR32.SYS", "C", "C:\\NODE1"},
       66,
       "cannot read the template"},
      {"no template named", door32, {"C:\\PCB\\DOOR32.SYS", "C", "C:\\NODE1"}, 64, "--template names"},
      {"a long node folder",
       door32,
       {"--template", "C:\\PCB\\PCBOARD.DAT", "C:\\PCB\\DOOR32.SYS", "C", "C:\\" + std::string(40, 'N')},
       64,
       "SYSTEM_DIR is longer than 38 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    dir.write(NodeExchange, "the last call's record");
    if (!c.drop.empty()) dir.write("PCB/DOOR32.SYS", c.drop);
    RunOptions options = bridge_run(Line::None, "C:\\PCB\\DOOR32.SYS");
    if (!c.args.empty()) options.args = c.args;
    DoorProcess door(dir, options);
    ASSERT_TRUE(door.exits_with(c.code, 5000)) << door.transcript();
    const std::string err = door.stderr_text();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(dir.read(NodeExchange), "the last call's record");
    EXPECT_FALSE(dir.exists(NodeUsers));
  }
}

}  // namespace
