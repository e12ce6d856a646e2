// The shared fixture of the unit tests.
#include "tests/support/kit_test.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/door_state.h"
#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/startup/startup.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "platform/settings.h"

// Installs the in-memory clock, console and line, then resets the settings and the door's state,
// and puts the kit's hooks in last. KitTest::SetUp calls it once the scratch directory is the
// current one. The helpers that shape a local or a modem call write to the same global records, so
// they belong after it, or the reset would undo them.
void reset_kit(const LocalTime& now) {
  memory_clock_install(now);
  memory_console_install();
  memory_line_install();
  settings_reset();
  reset_door_state();
  dos_set_maxavail(-1);
  install_kit_hooks();
}

void init_with_args(std::initializer_list<const char*> words) {
  // Both vectors are static so that the argv pointers outlive this call. The strings are all in
  // place before the first data() is taken, because a growing vector would move them and leave
  // dangling pointers.
  static std::vector<std::string> storage;
  storage.assign({"zelvan"});
  for (const char* w : words) storage.emplace_back(w);
  static std::vector<char*> argv;
  argv.clear();
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  init_kit_state(static_cast<int>(storage.size()), argv.data());
}

void local_call() {
  run.mode_letter = 'K';
  call.exchange.bytes[ExDisplay] = '-';
  set_record_word(call.exchange.bytes, ExMinutesAllowed, 999);
}

void open_memory_line(bool direct, int port) {
  run.local_connect = false;
  call.port_number = static_cast<std::int16_t>(port);
  serial.use_bios = !direct;
  com_open();
}

void KitTest::SetUp() {
  char templ[] = "/tmp/zelvan-test.XXXXXX";
  const char* made = mkdtemp(templ);
  ASSERT_NE(made, nullptr);
  dir = made;
  ASSERT_EQ(chdir(dir.c_str()), 0);
  reset_kit();
}

void KitTest::TearDown() {
  // Steps out first, so the process isn't left in a directory that no longer exists.
  if (chdir("/tmp") != 0) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
}

void KitTest::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << bytes;
}

std::string KitTest::read_file(const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
