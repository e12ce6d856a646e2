// zelvan-bridge: runs the door for a host that writes only DOOR.SYS or
// DOOR32.SYS. It reads the drop file, makes the node's PCBOARD.SYS, PCBOARD.DAT
// and USERS in SYSTEM_DIR from it and the sysop's template, runs the door on
// them, and afterwards puts the time left (and, in DOOR.SYS, the download counts)
// back into the drop file and writes one summary line to standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/util/paths.h"
#include "platform/files.h"
#include "tools/bridge/door_run.h"
#include "tools/bridge/drop_file.h"
#include "tools/bridge/line_choice.h"
#include "tools/bridge/node_files.h"

namespace {

constexpr const char* Program = "zelvan-bridge";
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
  std::fprintf(stderr, "%s: %s\n", Program, e.message.c_str());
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

// The caller's line for the door, in COMDEV; the node's files name its port.
void set_line(const Options& o, DropCall& call) {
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
}

// Tells the host that the door ended the call, for hosts that hang up only on a file's word.
void make_hang_up_file(const std::string& name) {
  const std::string path = resolve_dos_path(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot make the hang-up file %s: %s\n", Program, path.c_str(),
                 std::strerror(errno));
    return;
  }
  close(fd);
}

// The door program: --door, else zelvan beside the bridge, else zelvan on the PATH.
std::string door_program(const Options& o) {
  if (!o.door.empty()) return o.door;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string beside(self, static_cast<std::size_t>(n));
    beside = beside.substr(0, beside.rfind('/') + 1) + "zelvan";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "zelvan";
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
    std::printf("%s %s\n", Program, ZELVAN_VERSION);
    return 0;
  }
  const Options o = take_options(argc, argv);
  const std::string& drop_name = o.args[0];
  const std::string& system_dir = o.args[2];

  DropText drop = drop_split(read_input(drop_name, "drop file"));
  DropCall call;
  if (BridgeError e = drop_parse(drop, call); e.failed()) refuse(e);
  const std::string templ = read_input(o.templ, "template");
  set_line(o, call);

  make_node_folder(system_dir);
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
  if (code < 0)
    refuse({BridgeNoDoor, "cannot start the door " + words[0] + ": " + std::strerror(start_error)});
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();

  std::string exchange, users;
  read_whole_file(exchange_path, exchange);
  read_whole_file(users_path, users);
  const NodeOutcome out = node_outcome(exchange, users);
  const DropResult result = take_result(call, out, elapsed);
  drop_update(drop, call.kind, result);
  if (BridgeError e = write_whole_file(resolve_dos_path(drop_name), drop_join(drop)); e.failed()) {
    std::fprintf(stderr, "%s: %s\n", Program, e.message.c_str());
  }
  // After the drop file: a host that hangs up on the file's word takes the drop file right away.
  if (out.call_ended && !o.hang_up_file.empty()) make_hang_up_file(o.hang_up_file);
  std::fprintf(stderr, "%s: %s used %lld minutes, %d left; %d files (%d KB) downloaded; %s; exit code %d\n",
               Program, call.name.c_str(), static_cast<long long>((elapsed + 59) / 60),
               result.seconds_left / 60, result.files_added, result.k_added,
               out.call_ended ? "the door ended the call" : "the caller goes back to the host", code);
  return code;
}
