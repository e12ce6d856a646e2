// The display engine's steps (a whole line in one step, plain runs, whole "@X" codes) against
// its bytes taken one by one: both must send the caller and the screen the same bytes, take
// the same keys and count the same lines. Byte 0 picks colour (bit 0), the mode (bits 1-2:
// screen, closing text, help file, result report), a 25-byte buffer (bit 3) so that every
// line, code and macro lies across a buffer's edge somewhere, a 5-line page (bit 4) so that
// More prompts come often, and a caller on the line rather than a local call (bit 5); byte 1
// is how many of the next bytes are keys (More answers, topics), the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_differ.h"
#include "kit/comm/serial.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"

namespace {

constexpr std::int16_t Modes[] = {DisplayNormal, DisplayClosing, DisplayHelp, DisplayResults};

// The file shown from a fresh kit with the steps given.
FuzzOutcome show(const std::uint8_t* data, std::size_t keys, DisplaySteps steps) {
  const std::uint8_t flags = data[0];
  fuzz_kit_reset(flags);
  call.home_dir = short_text(fuzz_scratch_dir());
  run.mode_letter = 'K';
  output.line_counter = 1;
  if ((flags & 16) != 0) call.user.bytes[UsPageLength] = 6;
  if ((flags & 32) != 0) {
    run.local_connect = false;
    call.port_number = 1;
    com_open();
  }
  dos_set_maxavail((flags & 8) != 0 ? 100 : -1);
  fuzz_kit_keys(data + 2, keys);
  set_display_steps(steps);
  display_file("FUZZ", Modes[(flags >> 1) & 3]);
  set_display_steps(DisplaySteps::All);
  return fuzz_outcome();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz_scratch_dir();
  const std::size_t keys = std::min<std::size_t>(data[1], size - 2);
  {
    std::ofstream out("FUZZ", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 2 + keys), static_cast<std::streamsize>(size - 2 - keys));
  }
  fuzz_same(show(data, keys, DisplaySteps::All), show(data, keys, DisplaySteps::BytesOnly));
  return 0;
}
