// run_in_window. The program runs on a pseudo-terminal (platform/exec); every
// byte it writes to its console comes back here and is drawn by the window
// writer's rules for a program. No byte is interpreted beyond BEL, BS, TAB, LF
// and CR: escape sequences and other control codes are drawn as glyphs.
#include "door/windowed_exec.h"

#include <string>
#include <vector>

#include "kit/console/screen_window.h"
#include "platform/console.h"
#include "platform/exec.h"

namespace {

constexpr std::size_t MostTextLength = 255;

// The one window of the program that runs.
ScreenWindow running;

// The program's console output: into the window, and into the record of a headless door.
void draw_child_output(std::string_view bytes) {
  console_write(bytes);  // a record that fails is the record's loss, not the program's
  window_put_bytes(running, bytes);
}

}  // namespace

std::uint16_t run_in_window(std::string_view program, std::string_view parameters, std::uint8_t x1,
                            std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute) {
  return run_in_window_until(program, parameters, x1, y1, x2, y2, attribute, nullptr);
}

std::uint16_t run_in_window_until(std::string_view program, std::string_view parameters, std::uint8_t x1,
                                  std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t attribute,
                                  bool (*time_spent)()) {
  if (!window_open(running, x1, y1, x2, y2, attribute)) return WindowCornersUnusable;
  const PtyRunHooks hooks{draw_child_output, time_spent, true};
  ChildSetup setup;
  setup.program = std::string(program.substr(0, MostTextLength));
  setup.args = exec_split_words(parameters.substr(0, MostTextLength));
  console_present(true);
  return exec_in_pty(setup, running.bottom - running.top + 1, running.right - running.left + 1, hooks);
}
