// The isolation between tests (see isolation.h).
#include "tests/support/isolation.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "door/door_state.h"
#include "door/protocol_menu.h"
#include "kit/console/macros.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/stored_text.h"
#include "kit/startup/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exec.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/settings.h"

extern char** environ;

namespace {

constexpr int ScreenRows = 25;

// Lists the descriptors this process has open, leaving out the one used to read the directory,
// which is closed again before the return.
std::set<int> open_descriptors() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return fds;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.insert(fd);
  }
  closedir(d);
  return fds;
}

// readlink does not end its text with a zero, so the returned length sets the size of the string.
std::string descriptor_target(int fd) {
  char target[512] = {};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
}

// The entries are copied, because clearenv and setenv may change or free what environ points to.
std::vector<std::string> environment() {
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
  return entries;
}

// Clearing first removes variables the test added. Each entry is split at its first '=', so a
// value may hold more of them.
void restore_environment(const std::vector<std::string>& entries) {
  clearenv();
  for (const std::string& entry : entries) {
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
  }
}

// What the process was like when a test started.
struct Before {
  std::set<int> descriptors;
  std::vector<std::string> environment;
  std::string directory;
  // Indexed by signal number; entry 0 stays unused, since signals start at 1.
  struct sigaction signals[NSIG];
};

class Isolation : public testing::EmptyTestEventListener {
  Before before_;

  void OnTestStart(const testing::TestInfo&) override {
    before_.descriptors = open_descriptors();
    before_.environment = environment();
    char cwd[4096];
    before_.directory = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &before_.signals[sig]);
  }

  // Runs before the result is printed, so a failure added here is the test's own.
  void OnTestEnd(const testing::TestInfo&) override {
    // Comes first because it closes the line and the printer, whose descriptors would otherwise be
    // reported as left open.
    restore_kit_defaults();
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &before_.signals[sig], nullptr);
    restore_environment(before_.environment);
    if (chdir(before_.directory.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << before_.directory;
    // The set is a copy taken before the loop, so closing descriptors inside it does not disturb
    // the walk.
    for (int fd : open_descriptors()) {
      if (before_.descriptors.count(fd) != 0) continue;
      ADD_FAILURE() << "the test left descriptor " << fd << " open (" << descriptor_target(fd) << ")";
      close(fd);
    }
  }
};

}  // namespace

void restore_kit_defaults() {
  // Every seam of the platform back to the POSIX one (docs/layers.md, "The seams").
  set_line_ops(nullptr);
  line_close();
  set_console_ops(nullptr);
  set_clock_ops(nullptr);
  set_idle_line_fd(-1);
  set_files_ops(nullptr);
  set_exec_ops(nullptr);
  set_process_ops(nullptr);
  faults_reset();
  printer_close();
  set_stored_text_allocator(nullptr);
  set_driver_run(nullptr);
  set_macro_one_pass(true);
  set_display_steps(DisplaySteps::All);
  install_kit_hooks();
  settings_reset();
  reset_door_state();
  dos_set_maxavail(-1);
  // Assigning a fresh object drops keys, output and settings a test left in the memory line and
  // console.
  memory_line = MemoryLine{};
  memory_console = MemoryConsole{};
  screen_reset(screen, ScreenRows);
  screen.monochrome = false;
}

void install_test_isolation() {
  // The first test needs the hooks too, and restore_kit_defaults runs only after a test has ended.
  install_kit_hooks();
  // GoogleTest takes ownership of the listener and deletes it. End events go to listeners in
  // reverse order, so the one appended last runs before the result printer.
  testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
}
