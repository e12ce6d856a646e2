// Fuzzes the display engine: the fuzz bytes are a display file's contents and
// the caller's keys. Byte 0 picks colour (bit 0), the mode (bits 1-2: screen,
// closing text, help file, result report), a 25-byte buffer (bit 3) so that
// every code and macro lies across a buffer's edge somewhere, and a 5-line page
// (bit 4) so that More prompts come often; byte 1 is how many of the next bytes
// are keys (More answers, topics), the rest is the file. Whatever the file
// holds, the display must end (the keyboard time-out ends a wait without keys)
// and leave the pager out of the aborted state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "kit/console/output.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"

namespace {

constexpr std::int16_t Modes[] = {DisplayNormal, DisplayClosing, DisplayHelp, DisplayResults};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& dir = fuzz_scratch_dir();
  const std::uint8_t flags = data[0];
  fuzz_kit_reset(flags);
  call.home_dir = short_text(dir);
  run.mode_letter = 'K';
  output.line_counter = 1;
  if ((flags & 16) != 0) call.user.bytes[UsPageLength] = 6;
  dos_set_maxavail((flags & 8) != 0 ? 100 : -1);
  const std::size_t keys = std::min<std::size_t>(data[1], size - 2);
  fuzz_kit_keys(data + 2, keys);
  {
    std::ofstream out("FUZZ", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 2 + keys), static_cast<std::streamsize>(size - 2 - keys));
  }
  display_file("FUZZ", Modes[(flags >> 1) & 3]);
  if (!run.logoff && output.line_counter >= Aborted) __builtin_trap();
  return 0;
}
