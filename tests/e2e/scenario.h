// What the end-to-end scenarios share: the offer prompt of the standard system,
// the afternoon the calls take place in, a call over a given line, and a call
// whose welcome screen is far longer than any buffer between door and caller.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tests/e2e/harness.h"

namespace e2e {

inline constexpr const char* Offer = "Do you want to download ZELVAN.ZIP?";
inline constexpr const char* Afternoon = "@2026-12-20 14:05:00";
// Ten times faster, for the fatal path's 15-second pause and timed waits.
inline constexpr const char* AfternoonFast = "@2026-12-20 14:05:00 x10";

// A call over `line` (Line::None: a local call) at the door's clock `faketime`.
inline RunOptions call_over(Line line = Line::Socket, const char* faketime = Afternoon) {
  RunOptions options;
  options.line = line;
  options.faketime = faketime;
  return options;
}

// Every kind of line a host can hand over, for tests run once over each.
struct LineCase {
  const char* name;
  Line line;
};

inline constexpr LineCase EveryLine[] = {
    {"Socket", Line::Socket},     {"StdioPipes", Line::StdioPipes},
    {"StdioPty", Line::StdioPty}, {"Tcp", Line::Tcp},
    {"Unix", Line::Unix},         {"PtyDevice", Line::PtyDevice},
};

inline std::string line_case_name(const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; }

// Line n of the long welcome screen, without its CR LF.
inline std::string welcome_line(int n) {
  char line[64];
  std::snprintf(line, sizeof line, "Line %05d of the long welcome screen", n);
  return line;
}

inline std::string long_welcome(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += welcome_line(n) + "\r\n";
  return text;
}

// A call over a socket whose welcome screen of `lines` lines is unpaged (no More prompts).
struct LongWelcomeCall {
  fixture::SystemDir dir;
  fixture::StandardSystem sys;
  std::unique_ptr<DoorProcess> door;
  LongWelcomeCall(int lines, const char* faketime) {
    sys.welcome = long_welcome(lines);
    sys.users[1].page_length = 0;
    sys.write_to(dir);
    door = std::make_unique<DoorProcess>(dir, call_over(Line::Socket, faketime));
  }
};

// Reads until nothing has come for a whole (real) second, for at most `seconds`; the size received.
inline std::size_t pump_until_quiet(DoorProcess& door, int seconds) {
  std::size_t before = 0;
  for (int i = 0; i < seconds && (i == 0 || door.caller().all().size() != before); ++i) {
    before = door.caller().all().size();
    door.pump(1000);
  }
  return door.caller().all().size();
}

}  // namespace e2e
