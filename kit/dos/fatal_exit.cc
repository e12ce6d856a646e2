// The one fatal path: the "$door.err" entry, the message to the sysop and the
// caller and the caller log, the port and the capture closed, up to 15 seconds
// for the sysop to read the screen, and exit code 99. error_exit,
// cant_open_exit and the run-time error report all end here.
#include "kit/comm/serial.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/console/text_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/host/caller_log.h"
#include "kit/startup/door_state.h"
#include "kit/util/clocks.h"
#include "kit/util/numbers.h"
#include "platform/process.h"

namespace {

constexpr std::string_view ErrorLogName = "$door.err";
constexpr int PauseSteps = 150;  // 150 waits of 100 ms: the 15-second pause
constexpr std::int32_t PauseStepMs = 100;
constexpr int ErrorMessageCapacity = 128;

bool fatal_running = false;

// The heading of the entry: date, time, node, caller, program and kit version.
ShortString fatal_heading() {
  ShortString heading = short_text("@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in ");
  add_text(heading, text_of(door.program_name));
  add_text(heading, " ");
  add_text(heading, text_of(door.kit_version));
  expand_macros(heading);
  return heading;
}

// Best effort: a log that cannot be opened is skipped without a word.
void fatal_write_log(const ShortString& heading, const ShortString& message) {
  KitTextFile log;
  kit_text_assign(log, ErrorLogName);
  if (!kit_text_append(log)) return;
  kit_text_write_line(log, text_of(heading));
  ShortString second = short_text(" ");
  add_text(second, text_of(message));
  kit_text_write_line(log, text_of(second));
  kit_text_close(log);
}

// Up to 15 seconds for the sysop; a waiting local key ends it at once and stays unread.
void fatal_pause() {
  local_write("(15 second delay) Press (Enter): \a\a");
  for (int step = 0; step < PauseSteps; ++step)
    if (!local_key_pressed()) delay_ms(PauseStepMs);
}

}  // namespace

[[noreturn]] void fatal_exit(std::string_view message) {
  // A failure inside the fatal path itself ends the program here rather than starting the path again.
  if (fatal_running) process_exit(FatalExitCode);
  fatal_running = true;
  ShortString text = short_text(message);
  expand_macros(text);
  ShortString heading = fatal_heading();
  fatal_write_log(heading, text);
  new_line();
  local_write_line(text_of(heading));
  log_line(text_of(text), true);
  local_write_line("");
  if (!door.local_connect) show_plain_line("Fatal Error!  Returning to system...");
  com_close();
  capture_close();
  fatal_pause();
  process_exit(FatalExitCode);
}

[[noreturn]] void error_exit(std::string_view message) {
  local_write_line("\a\a");
  ShortString text = short_text("Error: ");
  add_text(text, message.substr(0, ErrorMessageCapacity));
  fatal_exit(text_of(text));
}

[[noreturn]] void cant_open_exit(std::uint16_t code) {
  set_text(door.macro_text3, text_of(dos.current_name), ErrorMessageCapacity);
  door.macro_word5 = code;
  error_exit("[$5W$] Can't open: $3$");
}

[[noreturn]] void runtime_error_exit(int code, std::uint32_t address) {
  ShortString text = short_text("Runtime error: ");
  add_text(text, text_of(long_to_text(code)));
  add_text(text, " PC=");
  add_text(text, text_of(hex_word(static_cast<std::uint16_t>(address >> 16))));
  add_text(text, ":");
  add_text(text, text_of(hex_word(static_cast<std::uint16_t>(address & 0xFFFF))));
  fatal_exit(text_of(text));
}
