// Where the DOS layer's reports go, and the pause that follows each of them.
//
// Reports go to diagnostic_output: the local console's standard output, or the
// debug capture file while it is open. The pause runs on the platform clock and
// sleeps through sleep_wait, so it neither spins nor costs a test any real time.
#include <algorithm>

#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/dos_hooks.h"
#include "kit/dos/text_file.h"
#include "kit/util/clocks.h"
#include "platform/clock.h"

void write_diagnostic_line(std::string_view text) {
  if (diagnostics.diagnostic_output == nullptr) {
    hook_local_write_line(text);
  } else {
    kit_text_write_line(*diagnostics.diagnostic_output, text);
  }
}

void tick_delay(std::int32_t ms) {
  std::int32_t start = milliseconds_now();
  for (;;) {
    std::int32_t now = milliseconds_now();
    // Ends once the time has passed, or when the clock passed midnight.
    if (now > start + ms || now < start) return;
    // Never sleeps past midnight, where the pause ends early.
    std::int32_t wait = std::min(start + ms - now, MsPerDay - now) + 1;
    sleep_wait(static_cast<int>(wait));
  }
}
