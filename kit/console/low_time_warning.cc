// The low-time warning: while a line is typed, each whole-minute change of the
// time left at 4 minutes or less erases the prompt line, shows the red warning,
// rings the bell and interrupts the output so that the editor shows its prompt again.
#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/run_state.h"

namespace {
constexpr std::int16_t WarnBelowMinutes = 5;
}

void check_disconnect_warning() {
  std::int16_t m = minutes_remaining();
  if (m == time_accounting.last_warned_minutes || run.mode_letter != '-') return;
  time_accounting.last_warned_minutes = m;
  if (m >= WarnBelowMinutes) return;
  erase_line(0);
  disconnect_warning(m);
  bell();
  interrupt_output();
}

void disconnect_warning(std::int16_t minutes) {
  show_text("$RED$Warning: Automatic disconnect in ($5W$) minute",
            {.word5 = static_cast<std::uint16_t>(minutes < 0 ? 0 : minutes)});
  show_plain_line(minutes == 1 ? "! " : "s! ");
}
