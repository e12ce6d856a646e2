// zelvan-bridge: runs the door for a host that writes only DOOR.SYS or
// DOOR32.SYS. It reads the drop file, makes the node's PCBOARD.SYS, PCBOARD.DAT
// and USERS in SYSTEM_DIR from it and the sysop's template, runs the door on
// them, and afterwards puts the time left (and, in DOOR.SYS, the download counts)
// back into the drop file. Its messages (what it chose and why, a summary of
// the call) go to BRIDGE.LOG in the node's folder and to standard error while
// that is not the caller's line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/util/paths.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tools/bridge/bridge_log.h"
#include "tools/bridge/door_run.h"
#include "tools/bridge/drop_file.h"
#include "tools/bridge/host_defaults.h"
#include "tools/bridge/line_choice.h"
#include "tools/bridge/node_files.h"

namespace {

// SYSTEM_DIR, a backslash and PCBOARD.DAT must fit the door's 50-character paths.
constexpr std::size_t SystemDirWidth = PathCapacity - 12;

constexpr const char* HelpText =
    "Usage:   zelvan-bridge [--line LINE | --local] [--hang-up-file PATH] [--door PROGRAM]\n"
    "                       --template PCBOARD.DAT DROP_FILE CONFIG_FILE SYSTEM_DIR [mode]\n"
    "Runs the door for a host that writes DOOR.SYS (52 lines) or DOOR32.SYS: makes\n"
    "PCBOARD.SYS, PCBOARD.DAT and USERS in SYSTEM_DIR from the drop file and the\n"
    "template, runs `zelvan CONFIG_FILE SYSTEM_DIR [mode]` and puts the time left\n"
    "back into the drop file. --line names the caller's line (stdio, fd:N, a device,\n"
    "tcp:HOST:PORT); DOOR32.SYS handle -1 is stdio, another handle fd:N; a DOOR.SYS\n"
    "port needs --line or COMDEV. --local runs a call at this host's keyboard, the\n"
    "only way to one. --hang-up-file makes PATH when the door ended the call.\n"
    "Exit code: the door's; 64 to 73 when the bridge refuses (see zelvan-bridge(1)).\n";

struct Options {
  std::string line;               // --line: the caller's line, over the drop file's
  bool local = false;             // --local: a call at this host's keyboard
  std::string hang_up_file;       // --hang-up-file: made when the door ended the call
  std::string door;               // --door: the door program
  std::string templ;              // --template: the sysop's PCBOARD.DAT
  std::vector<std::string> args;  // DROP_FILE CONFIG_FILE SYSTEM_DIR [mode]
};

[[noreturn]] void refuse(const BridgeError& e) {
  bridge_say(e.message);
  std::exit(e.exit_code);
}

[[noreturn]] void usage(const std::string& problem) { refuse({BridgeUsage, problem + " (try --help)"}); }

Options take_options(int argc, char** argv) {
  Options o;
  struct Named {
    const char* name;
    std::string Options::*field;
  };
  const Named named[] = {{"--line", &Options::line},
                         {"--hang-up-file", &Options::hang_up_file},
                         {"--door", &Options::door},
                         {"--template", &Options::templ}};
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    bool taken = word == "--local";
    if (taken) o.local = true;
    for (const Named& n : named) {
      const std::string prefix = std::string(n.name) + "=";
      if (word == n.name) {
        if (i + 1 >= argc) usage(word + " needs a value");
        o.*n.field = argv[++i];
        taken = true;
      } else if (word.rfind(prefix, 0) == 0) {
        o.*n.field = word.substr(prefix.size());
        taken = true;
      }
    }
    if (taken) continue;
    if (word.size() > 1 && word[0] == '-' && word[1] == '-') usage("unknown option " + word);
    o.args.push_back(word);
  }
  if (o.args.size() < 3 || o.args.size() > 4) usage("DROP_FILE, CONFIG_FILE and SYSTEM_DIR are needed");
  if (o.templ.empty()) usage("--template names the sysop's PCBOARD.DAT");
  if (o.args[2].size() > SystemDirWidth) {
    usage("SYSTEM_DIR is longer than " + std::to_string(SystemDirWidth) + " characters");
  }
  return o;
}

std::string read_input(const std::string& name, const char* what) {
  std::string bytes;
  if (!read_whole_file(resolve_dos_path(name), bytes)) {
    refuse(
        {BridgeNoInput, std::string("cannot read the ") + what + " " + name + ": " + std::strerror(errno)});
  }
  return bytes;
}

// The folder of the node's files; made when it is missing.
void make_node_folder(const std::string& system_dir) {
  const std::string path = resolve_dos_path(system_dir);
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    refuse({BridgeCantWrite, "cannot make the folder " + path + ": " + std::strerror(errno)});
  }
}

std::string node_path(const std::string& system_dir, std::string_view name) {
  return resolve_dos_path(text_of(join_path(system_dir, name)));
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// A name of the host's records (code page 437) as UTF-8, for the bridge's messages.
std::string shown(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    std::uint8_t bytes[3];
    const int n = cp437_to_utf8(static_cast<std::uint8_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  }
  return out;
}

// The caller's line for the door, in COMDEV; the node's files name its port.
LineChoice set_line(const Options& o, DropCall& call) {
  const char* env_comdev = std::getenv("COMDEV");
  const LineAsk ask{o.line, o.local, env_comdev == nullptr ? "" : env_comdev};
  LineChoice choice;
  if (BridgeError e = choose_line(call, ask, descriptor_open, choice); e.failed()) refuse(e);
  if (choice.local) {
    unsetenv("COMDEV");
  } else {
    setenv("COMDEV", choice.comdev.c_str(), 1);
  }
  call.line = choice.node_line;
  return choice;
}

// The descriptors of the caller's line when it is one the host handed over: none, 0 and 1 for
// standard input and output, or N for fd:N.
std::vector<int> line_descriptors(const LineChoice& choice) {
  if (choice.local) return {};
  if (choice.comdev == "stdio") return {STDIN_FILENO, STDOUT_FILENO};
  int fd = -1;
  const std::string_view comdev = choice.comdev;
  if (comdev.rfind("fd:", 0) != 0) return {};
  auto [end, ec] = std::from_chars(comdev.data() + 3, comdev.data() + comdev.size(), fd);
  if (ec != std::errc{} || end != comdev.data() + comdev.size()) return {};
  return {fd};
}

// The bridge's messages stay off standard error when that is the caller's line.
void keep_messages_off_the_line(const std::vector<int>& line) {
  for (int fd : line) {
    if (same_file_or_terminal(STDERR_FILENO, fd)) {
      bridge_log_to_stderr(false);
      return;
    }
  }
}

// The program installed beside the bridge; empty when there is none.
std::string beside_bridge(std::string_view name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/') + 1) + std::string(name);
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// DSZLOG, COMSPEC and COMTELNET for the door where the environment leaves them unset.
void set_defaults(const DropCall& call, const std::vector<int>& line, const std::string& system_dir) {
  DefaultsAsk ask;
  ask.env_dszlog = std::getenv("DSZLOG");
  ask.env_comspec = std::getenv("COMSPEC");
  ask.env_comtelnet = std::getenv("COMTELNET");
  ask.result_file = absolute_host_path(text_of(join_path(system_dir, "DSZLOG.TXT")));
  ask.beside_command = beside_bridge("jastek-command");
  ask.telnet = call.telnet;
  if (call.telnet && !line.empty()) ask.peer = peer_of_descriptor(line.front());
  for (const Setting& s : choose_defaults(ask)) {
    if (s.set) setenv(s.name, s.value.c_str(), 1);
    bridge_say(s.reason);
  }
}

// Tells the host that the door ended the call, for hosts that hang up only on a file's word.
void make_hang_up_file(const std::string& name) {
  const std::string path = resolve_dos_path(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    bridge_say("cannot make the hang-up file " + path + ": " + std::strerror(errno));
    return;
  }
  close(fd);
  bridge_say("made the hang-up file " + path);
}

// The door program: --door, else zelvan beside the bridge, else zelvan on the PATH.
std::string door_program(const Options& o) {
  if (!o.door.empty()) return o.door;
  const std::string beside = beside_bridge("zelvan");
  return beside.empty() ? "zelvan" : beside;
}

// The host's share of what happened: time left, downloads, how the call went on.
DropResult take_result(const DropCall& call, const NodeOutcome& out, std::int64_t elapsed_seconds) {
  DropResult r;
  r.seconds_left = static_cast<std::int32_t>(
      std::max<std::int64_t>(0, call.seconds_left - elapsed_seconds + 60 * std::int64_t{out.credit_minutes}));
  r.files_added = std::max(0, out.files_downloaded - call.files_downloaded);
  const double bytes = out.bytes_downloaded - 1024.0 * call.k_downloaded;
  r.k_added = bytes > 0 ? static_cast<std::int32_t>(std::ceil(bytes / 1024)) : 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(HelpText, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", BridgeProgram, ZELVAN_VERSION);
    return 0;
  }
  settings_read_environment();  // the drives of the DOS names
  const Options o = take_options(argc, argv);
  const std::string& drop_name = o.args[0];
  const std::string& system_dir = o.args[2];
  make_node_folder(system_dir);
  bridge_log_open(node_path(system_dir, BridgeLogName));

  DropText drop = drop_split(read_input(drop_name, "drop file"));
  DropCall call;
  if (BridgeError e = drop_parse(drop, call); e.failed()) refuse(e);
  const std::string templ = read_input(o.templ, "template");
  const LineChoice choice = set_line(o, call);
  const std::vector<int> line = line_descriptors(choice);
  keep_messages_off_the_line(line);
  const std::string name = shown(call.name);
  bridge_say("caller " + name + " on " + (choice.local ? "no line" : "COMDEV=" + choice.comdev) + ": " +
             choice.reason);
  if (call.name != call.full_name) {
    bridge_say("the name " + shown(call.full_name) +
               " is longer than the host's records hold; the door gets " + name);
  }
  set_defaults(call, line, system_dir);

  const std::string exchange_path = node_path(system_dir, "PCBOARD.SYS");
  const std::string users_path = node_path(system_dir, NodeUsersName);
  const std::string files[][2] = {
      {node_path(system_dir, "PCBOARD.DAT"), node_host_config(templ, call, system_dir)},
      {users_path, node_user_record(call)},
      {exchange_path, node_exchange(call)},
  };
  for (const auto& [path, bytes] : files) {
    if (BridgeError e = write_whole_file(path, bytes); e.failed()) refuse(e);
  }

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> words = {door_program(o)};
  words.insert(words.end(), o.args.begin() + 1, o.args.end());
  int start_error = 0;
  const int code = run_door(words, &start_error);
  if (code < 0) {
    refuse({BridgeNoDoor, "cannot start the door " + words[0] + ": " + std::strerror(start_error)});
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();

  std::string exchange, users;
  read_whole_file(exchange_path, exchange);
  read_whole_file(users_path, users);
  const NodeOutcome out = node_outcome(exchange, users);
  const DropResult result = take_result(call, out, elapsed);
  drop_update(drop, call.kind, result);
  if (BridgeError e = write_whole_file(resolve_dos_path(drop_name), drop_join(drop)); e.failed()) {
    bridge_say(e.message);
  }
  // After the drop file: a host that hangs up on the file's word takes the drop file right away.
  if (out.call_ended && !o.hang_up_file.empty()) make_hang_up_file(o.hang_up_file);
  bridge_say(name + " used " + counted((elapsed + 59) / 60, "minute") + ", " +
             std::to_string(result.seconds_left / 60) + " left; " + counted(result.files_added, "file") +
             " (" + std::to_string(result.k_added) + " KB) downloaded; " +
             (out.call_ended ? "the door ended the call" : "the caller goes back to the host") +
             "; exit code " + std::to_string(code));
  return code;
}
