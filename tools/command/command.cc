// jastek-command: the command processor that COMSPEC names, so that the door
// (and the sysop's shell key) can run "/C WORD ARGS" as on DOS.
//
// "/C WORD ARGS" runs a batch file (WORD or WORD.BAT, found case-insensitively
// in the current directory, then on PATH) with /bin/sh, ARGS becoming $1..$9;
// a WORD that is no batch file runs as a program found on PATH. The words are
// split at blanks and handed over as separate arguments, never as shell text,
// so nothing in them can redirect, chain or substitute. A word naming an
// existing file or directory the DOS way (with a '\' or a drive "X:") is handed
// over as the host path the door itself would open. Without /C it starts the
// user's interactive shell. The exit code is the one of what ran, 127 when
// nothing could be run. --help and --version answer alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exec.h"
#include "platform/files.h"
#include "platform/program_lookup.h"
#include "platform/settings.h"

namespace {

constexpr int NothingRan = 127;
constexpr const char* HelpText =
    "Usage: jastek-command /C WORD [ARGS...]\n"
    "       jastek-command\n"
    "       jastek-command --help | --version\n"
    "\n"
    "The command processor that COMSPEC names for the zelvan door.\n"
    "/C WORD runs the batch file WORD or WORD.BAT (found without regard to case in the\n"
    "current directory, then on PATH) with /bin/sh, ARGS as $1..$9; a WORD that is no\n"
    "batch file runs as a program on PATH. Arguments are split at blanks and are never\n"
    "shell text; a DOS name of an existing file becomes its host path.\n"
    "Without /C it starts $SHELL (else /bin/sh). The exit code is what ran, 127 when\n"
    "nothing could be run.\n";
constexpr const char* PosixShell = "/bin/sh";
// A script text up to this size is handed to the shell as its -c argument (a single
// argument of exec may hold 128 KiB); a longer one is run from its file as it stands.
constexpr std::size_t LongestInlineScript = 120000;

bool command_is_switch(std::string_view word) {
  return word.size() >= 2 && word[0] == '/' && (word[1] == 'C' || word[1] == 'c');
}

// The words after /C, each split again at blanks: a tail the host passed as one argument too.
std::vector<std::string> command_split(const std::vector<std::string_view>& words) {
  std::vector<std::string> out;
  for (std::string_view w : words) {
    std::vector<std::string> split = exec_split_words(w);
    out.insert(out.end(), split.begin(), split.end());
  }
  return out;
}

bool command_is_dos_name(std::string_view word) {
  bool drive = word.size() >= 2 && word[1] == ':' &&
               ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
  return drive || word.find('\\') != std::string_view::npos;
}

bool command_path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A DOS name of an existing file or directory becomes its host path; any other word stays as it is.
std::string command_host_argument(const std::string& word) {
  if (!command_is_dos_name(word)) return word;
  std::string host = resolve_dos_path(word);
  return command_path_exists(host) ? host : word;
}

// The script's text with each CR LF made an LF, so a script written with DOS line ends runs; false when
// the file cannot be read.
bool command_read_script(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string raw = ss.str();
  text.clear();
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return true;
}

[[noreturn]] void command_exec(const std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "jastek-command: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  std::exit(NothingRan);
}

// Runs a batch file with the POSIX shell: its text (CR LF made LF) as the shell's -c argument, the
// file's own path as $0, so $1..$9 are the arguments and "$0" still names the script.
[[noreturn]] void command_run_batch(const std::string& path, const std::vector<std::string>& words) {
  std::string text;
  if (!command_read_script(path, text)) {
    std::fprintf(stderr, "jastek-command: cannot read %s\n", path.c_str());
    std::exit(NothingRan);
  }
  std::vector<std::string> args{PosixShell};
  if (text.size() <= LongestInlineScript) {
    args.emplace_back("-c");
    args.push_back(std::move(text));
  }
  args.push_back(path);
  for (std::size_t i = 1; i < words.size(); ++i) args.push_back(command_host_argument(words[i]));
  command_exec(PosixShell, args);
}

[[noreturn]] void command_run_program(const std::string& path, const std::vector<std::string>& words) {
  std::vector<std::string> args{words[0]};
  for (std::size_t i = 1; i < words.size(); ++i) args.push_back(command_host_argument(words[i]));
  command_exec(path, args);
}

[[noreturn]] void command_interactive_shell() {
  const char* shell = std::getenv("SHELL");
  std::string program = shell != nullptr && *shell != '\0' ? shell : PosixShell;
  std::vector<std::string> args{program};
  command_exec(program, args);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(HelpText, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("jastek-command %s\n", ZELVAN_VERSION);
    return 0;
  }
  settings_read_environment();  // the drives of the DOS names
  int at = 1;
  while (at < argc && !command_is_switch(argv[at])) ++at;
  if (at >= argc) command_interactive_shell();
  // "/C" may be a word of its own or lead the command ("/CZELVANZ.BAT").
  std::vector<std::string_view> tail{std::string_view(argv[at]).substr(2)};
  for (int i = at + 1; i < argc; ++i) tail.emplace_back(argv[i]);
  std::vector<std::string> words = command_split(tail);
  if (words.empty()) {
    std::fprintf(stderr, "jastek-command: nothing to run after /C\n");
    return NothingRan;
  }
  std::string batch = lookup_batch_file(words[0]);
  if (!batch.empty()) command_run_batch(batch, words);
  std::string program = lookup_program(words[0]);
  if (!program.empty()) command_run_program(program, words);
  std::fprintf(stderr, "jastek-command: bad command or file name: %s\n", words[0].c_str());
  return NothingRan;
}
