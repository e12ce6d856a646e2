// The real door fed garbage where a host or a sysop could put it: overlong and
// odd bytes on the command line, in the environment and in the control file.
// Each run ends through the normal end (exit 0) or the fatal path (exit 99),
// never by a signal, and never with a half-written PCBOARD.SYS.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/scenario.h"

namespace {

using e2e::DoorProcess;
using e2e::RunOptions;
using fixture::StandardSystem;
using fixture::SystemDir;
namespace files = fixture::files;

// Every byte from 1 to 255, repeated to the length asked (no NUL: the environment cannot hold one).
std::string junk(std::size_t length) {
  std::string s;
  for (std::size_t i = 0; s.size() < length; ++i) s += static_cast<char>(1 + i % 255);
  return s;
}

struct BadInput {
  const char* what;
  std::vector<std::string> args;                              // empty: the standard command line
  std::vector<std::pair<std::string, std::string>> env;       // added to the run's environment
  std::string control;                                        // empty: the standard control file
};

TEST(BadInput, GarbageEndsNormallyOrThroughTheFatalPath) {
  const std::string long_text(1000, 'x');
  const BadInput cases[] = {
      {"overlong and odd environment values", {},
       {{"RETRY_COUNT", std::string(300, '9')}, {"DSZLOG", junk(400)}, {"VEXDEBUG", "ON"},
        {"CAPFILE", junk(300)}, {"PCB", junk(1000)}, {"EXTUSER", long_text}, {"CONFINFO", junk(90)},
        {"COMSPEC", junk(200)}, {"COMBASE", "zz$-1"}, {"COMIRQ", "-99999999999"}, {"NO16550", junk(50)}},
       ""},
      {"hex and signs in RETRY_COUNT", {}, {{"RETRY_COUNT", " -$7fff"}}, ""},
      {"overlong parameters", {long_text, junk(300), long_text, long_text}, {}, ""},
      {"odd bytes in the parameters", {junk(40), "C:\\PCB", junk(3)}, {}, ""},
      {"a control file of binary junk", {}, {}, junk(5000)},
      {"a control file of one endless line", {}, {}, "BIOS\r\n" + std::string(20000, 'A')},
      {"a control file naming odd files", {}, {},
       "BIOS\r\n" + junk(300) + "\r\n\\\\..\\..\r\nNUL\r\n" + junk(64) + "\r\n\r\n" + long_text + "\r\nCON\r\n"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    SystemDir dir;
    StandardSystem sys;
    sys.write_to(dir);
    if (!c.control.empty()) dir.write(files::control, c.control);
    const std::string exchange_before = dir.read(files::exchange);
    RunOptions options = e2e::call_over(e2e::Line::Socket, e2e::AfternoonFast);
    if (!c.args.empty()) options.args = c.args;
    for (const auto& kv : c.env) options.env.push_back(kv);
    DoorProcess door(dir, options);
    if (door.wait_caller("Do you want to download", 8000)) door.send("N\r");
    // A door still waiting after the answer (it never showed the offer) is hung up on.
    for (int waited = 0; waited < 40000 && door.running(); waited += 500) {
      door.pump(500);
      if (waited == 10000) door.hang_up();
    }
    ASSERT_FALSE(door.running()) << "the door did not end\n" << door.transcript();
    const int code = door.exit_code();
    EXPECT_TRUE(code == 0 || code == 99) << "exit " << code << "\n" << door.transcript();
    // PCBOARD.SYS is either as it was or written back whole.
    const std::string exchange_after = dir.read(files::exchange);
    EXPECT_TRUE(exchange_after == exchange_before || exchange_after.size() == exchange_before.size())
        << "PCBOARD.SYS of " << exchange_after.size() << " bytes";
  }
}

}  // namespace
