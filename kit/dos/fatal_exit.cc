// The one fatal path: the "$door.err" entry, the message to the sysop and the
// caller and the caller log, the port and the capture closed, up to 15 seconds
// for the sysop to read the screen, and exit code 99. error_exit,
// cant_open_exit and the run-time error report all end here.
//
// The path is a list of steps, each begun at most once. A failure inside a step
// (a full disk under the caller log or "$door.err", a console that refuses
// output) comes back here as a second entry: that failure is kept to be shown
// with the others, and the path goes on with the next step, so what was queued
// for the caller still goes out and the sysop still learns what happened.
#include <iterator>

#include "kit/dos/dos_calls.h"
#include "kit/dos/dos_hooks.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/util/clocks.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/process.h"

namespace {

constexpr std::string_view ErrorLogName = "$door.err";
constexpr int PauseSteps = 150;  // 150 waits of 100 ms: the 15-second pause
constexpr std::int32_t PauseStepMs = 100;
constexpr int ErrorMessageCapacity = 128;
constexpr int FileNameCapacity = 128;
constexpr int MostLaterFailures = 4;

// The fatal path under way.
struct FatalPath {
  int entries = 0;                       // times fatal_exit was entered
  std::size_t next_step = 0;             // the first step not begun yet
  ShortString text;                      // the failure as given: the caller log and the screen expand it
  ShortString message;                   // the failure, macros expanded, for $door.err
  MacroArguments arguments;              // the message's, their texts held in argument_texts
  ShortString argument_texts[3];         // $2$, $3$ and $4$: the steps' files change what a view shows
  ShortString heading;                   // date, time, node, caller, program and kit version
  ShortString file;                      // the DOS name of the file the failure concerns; empty when none
  ShortString named_file;                // set by fatal_names_file for the next entry
  ShortString later[MostLaterFailures];  // failures met on the way, shown after the message
  int later_count = 0;
  bool later_shown = false;  // the step that shows them has begun: show any further one at once
};

FatalPath fatal;

// The heading of the entry: date, time, node, caller, program and kit version.
ShortString fatal_heading() {
  ShortString heading = short_text("@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in ");
  add_text(heading, text_of(run.program_name));
  add_text(heading, " ");
  add_text(heading, text_of(run.kit_version));
  hook_expand(heading);
  return visible_controls(text_of(heading));  // a caller's name from the host's files may hold controls
}

// Best effort: a log that cannot be opened is skipped without a word.
void step_write_log() {
  KitTextFile log;
  kit_text_assign(log, ErrorLogName);
  if (!kit_text_append(log)) return;
  kit_text_write_line(log, text_of(fatal.heading));
  ShortString second = short_text(" ");
  add_text(second, text_of(fatal.message));
  kit_text_write_line(log, text_of(second));
  if (fatal.file.length > 0) kit_text_write_line(log, host_path_line(text_of(fatal.file)));
  kit_text_close(log);
}

void step_show_heading() {
  hook_caller_new_line();
  hook_local_write_line(text_of(fatal.heading));
}

// The text as given, with its arguments: expanded once more, the values would be scanned after all.
void step_log_message() { hook_log_line(text_of(fatal.text), true, fatal.arguments); }

// The host path is the sysop's: it goes to the console (or the host's log) only, never to the caller.
void step_show_host_path() {
  if (fatal.file.length > 0) hook_local_write_line(host_path_line(text_of(fatal.file)));
  hook_local_write_line("");
}

void step_show_notice() {
  if (!run.local_connect) hook_show_plain_line("Fatal Error!  Returning to system...");
}

void step_show_later_failures() {
  fatal.later_shown = true;
  for (int i = 0; i < fatal.later_count; ++i) hook_show_plain_line(text_of(fatal.later[i]));
}

void step_close_port() { hook_close_line(); }

void step_close_capture() { capture_close(); }

// Up to 15 seconds for the sysop; a waiting local key ends it at once and stays unread. Without a
// console no key can come, and a host that asks the door to end is not kept waiting.
void step_pause() {
  if (!hook_keyboard_present() || host_hangup_requested()) return;
  hook_local_write("(15 second delay) Press (Enter): \a\a");
  for (int step = 0; step < PauseSteps; ++step) {
    if (hook_key_pressed() || host_hangup_requested()) return;
    delay_ms(PauseStepMs);
  }
}

using FatalStep = void (*)();
constexpr FatalStep FatalSteps[] = {step_write_log,      step_show_heading,  step_log_message,
                                    step_show_host_path, step_show_notice,   step_show_later_failures,
                                    step_close_port,     step_close_capture, step_pause};

// Runs every step not begun yet, then ends the program.
[[noreturn]] void run_fatal_steps() {
  while (fatal.next_step < std::size(FatalSteps)) FatalSteps[fatal.next_step++]();
  process_exit(FatalExitCode);
}

// The message with its macros expanded.
ShortString expanded(std::string_view message, const MacroArguments& arguments) {
  ShortString text = short_text(message);
  hook_expand(text, arguments);
  return text;
}

// A failure met while reporting one: shown with the message, or at once when that has been done.
void keep_later_failure(std::string_view message, const MacroArguments& arguments) {
  const ShortString text = expanded(message, arguments);
  if (fatal.later_shown) {
    hook_local_write_line(text_of(text));
  } else if (fatal.later_count < MostLaterFailures) {
    fatal.later[fatal.later_count++] = text;
  }
}

// The message's arguments kept for the steps, with copies of their texts: a view may show the DOS
// layer's current name, which the steps' own files change.
void keep_arguments(const MacroArguments& arguments) {
  fatal.arguments = arguments;
  std::string_view* texts[3] = {&fatal.arguments.text2, &fatal.arguments.text3, &fatal.arguments.text4};
  for (int n = 0; n < 3; ++n) {
    set_text(fatal.argument_texts[n], *texts[n], MacroArgumentCapacity);
    *texts[n] = text_of(fatal.argument_texts[n]);
  }
}

}  // namespace

void fatal_names_file(std::string_view dos_name) { set_text(fatal.named_file, dos_name, FileNameCapacity); }

[[noreturn]] void fatal_exit(std::string_view message, const MacroArguments& arguments) {
  if (fatal.entries++ > 0) {
    keep_later_failure(message, arguments);
    run_fatal_steps();
  }
  keep_arguments(arguments);
  fatal.text = short_text(message);
  fatal.message = expanded(message, fatal.arguments);
  fatal.file = fatal.named_file;
  fatal.heading = fatal_heading();
  run_fatal_steps();
}

[[noreturn]] void error_exit(std::string_view message, const MacroArguments& arguments) {
  hook_local_write_line("\a\a");
  ShortString text = short_text("Error: ");
  add_text(text, message.substr(0, ErrorMessageCapacity));
  fatal_exit(text_of(text), arguments);
}

[[noreturn]] void file_error_exit(std::string_view message, std::string_view dos_name,
                                  const MacroArguments& arguments) {
  fatal_names_file(dos_name);
  error_exit(message, arguments);
}

[[noreturn]] void cant_open_exit(std::uint16_t code) {
  const std::string_view name = text_of(dos.current_name);
  file_error_exit("[$5W$] Can't open: $3$", name, {.text3 = name, .word5 = code});
}

namespace {

ShortString runtime_error_text(int code, std::uint32_t address) {
  ShortString text = short_text("Runtime error: ");
  add_text(text, text_of(long_to_text(code)));
  add_text(text, " PC=");
  add_text(text, text_of(hex_word(static_cast<std::uint16_t>(address >> 16))));
  add_text(text, ":");
  add_text(text, text_of(hex_word(static_cast<std::uint16_t>(address & 0xFFFF))));
  return text;
}

}  // namespace

[[noreturn]] void runtime_error_exit(int code, std::uint32_t address) {
  fatal_exit(text_of(runtime_error_text(code, address)));
}

[[noreturn]] void runtime_file_error_exit(int code, std::uint32_t address, std::string_view dos_name) {
  ShortString text = runtime_error_text(code, address);
  if (!dos_name.empty()) {
    // Through $3$, so that a name is never read as macros of its own.
    add_text(text, " on file [$3$]");
    fatal_names_file(dos_name);
  }
  fatal_exit(text_of(text), {.text3 = dos_name});
}
