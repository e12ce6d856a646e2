// A call's test bench: the standard host system of the fixture builders laid out
// as drive C: (DOSDRIVE_C), the kit on the in-memory platform with the door's
// work folder as the current directory, and a console that echoes to stderr for
// death tests, whose output is otherwise lost with the child process.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "kit/startup/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory/memory_console.h"
#include "platform/settings.h"
#include "tests/fixtures/system_dir.h"
#include "tests/support/kit_test.h"

class CallTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The door's own files through the settings; the programs it runs for the caller find them by
    // the environment they inherit.
    settings.dos_drive['C' - 'A'] = sys_dir.root();
    setenv("DOSDRIVE_C", sys_dir.root().c_str(), 1);
    ASSERT_EQ(chdir(sys_dir.path(fixture::files::work).c_str()), 0);
  }
  void TearDown() override {
    unsetenv("DOSDRIVE_C");
    KitTest::TearDown();
  }

  // Writes the system, then takes the command line: the control file, C:\PCB and the given words.
  void lay_out_and_init(std::initializer_list<const char*> extra = {}) {
    system.write_to(sys_dir);
    static std::vector<std::string> words;
    words = fixture::standard_args();
    for (const char* w : extra) words.emplace_back(w);
    std::vector<char*> argv{const_cast<char*>("zelvan")};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    init_kit_state(static_cast<int>(argv.size()) - 1, argv.data());
  }

  std::string caller_log() const { return sys_dir.read(fixture::files::caller_log); }

  // The bytes of a file named the DOS way, as the kit finds it; empty when missing.
  static std::string read_dos_file(std::string_view dos_name) {
    std::ifstream in(resolve_dos_path(dos_name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fixture::SystemDir sys_dir;
  fixture::StandardSystem system;
};

// A console whose output goes to stderr (where EXPECT_EXIT can match it) and whose local keys come
// from echo_console_keys.
inline std::string echo_console_keys;
inline bool echo_console_write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  return true;
}
inline bool echo_console_key_ready() { return !echo_console_keys.empty(); }
inline std::uint8_t echo_console_read_key() {
  if (echo_console_keys.empty()) return 0xFF;
  auto key = static_cast<std::uint8_t>(echo_console_keys.front());
  echo_console_keys.erase(0, 1);
  return key;
}
inline const ConsoleOps EchoConsole =
    memory_console_with(echo_console_write, echo_console_key_ready, echo_console_read_key);

// Installs the echoing console with the local keys a test types.
inline void use_echo_console(std::string_view keys = {}) {
  echo_console_keys = std::string(keys);
  set_console_ops(&EchoConsole);
}
