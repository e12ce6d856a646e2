// Fuzzes the More pager's answers: the fuzz bytes are the caller's keys at a full page.
// Whatever is typed, the pager must end (at the latest at the twentieth question; run with
// a short -timeout so that a loop shows) and leave the output going on, stopped or
// non-stop (or aborted by a Ctrl-K among the keys). The prompts are not counted in the
// output: a Ctrl-K makes the line editor show the prompt line again without a new question.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_kit.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"

namespace {

// A fresh kit at the end of a 23-line page; bit 1 of flags asks for non-stop mode.
void reset_kit(std::uint8_t flags) {
  fuzz_kit_reset(flags);
  run.mode_letter = (flags & 2) != 0 ? 'K' : '-';
  output.line_counter = 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  reset_kit(data[0]);
  fuzz_kit_keys(data + 1, size - 1);
  set_text(call.input_line, "SAVED");

  bool stop = more_check();
  std::int16_t c = output.line_counter;
  // A Ctrl-K among the keys may abort the output after the prompt; the call may have ended.
  if (!run.logoff && c < Aborted) {
    if (stop != (c == Stopped)) __builtin_trap();
    if (c != 1 && c != Stopped && c != NonStop) __builtin_trap();
  }
  return 0;
}
