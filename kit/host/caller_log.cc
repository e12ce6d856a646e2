// The caller log and its printer echo. Every kit event becomes one line of
// exactly 62 characters and CR LF, appended under the text-file driver's
// append lock and closed again at once, so the host and the other nodes share
// the file and no line is lost or mixed; control bytes are shown, never written.
// The printer gets each line as it is logged while the exchange record's
// printer flag is on, and a printer that times out switches its echo off.
#include "kit/host/caller_log.h"

#include <algorithm>
#include <cstring>

#include "kit/dos/dos_calls.h"
#include "kit/dos/dos_hooks.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/util/text.h"
#include "platform/printer.h"

CallerLogState caller_log_state;

namespace {

constexpr std::int16_t CallerLogWidth = 62;
constexpr int ArgumentCapacity = 128;
constexpr std::string_view KitIndent = "      ";
constexpr std::string_view LineEnd = "\r\n";

// The printer has timed out: its flag goes to " 0" (and so reaches PCBOARD.SYS) and the echo stops.
void printer_timed_out() {
  set_record_text(call.exchange.bytes, ExPrinter, 2, " 0");
  caller_log_state.printer_echo_on = false;
}

}  // namespace

void printer_echo(std::string_view text) {
  std::int16_t printer = call.host.printer_number;
  if (printer == 0) return;
  for (char c : text.substr(0, ArgumentCapacity)) {
    if (!printer_put(printer, static_cast<std::uint8_t>(c))) {
      printer_timed_out();
      return;
    }
  }
}

void write_caller_log(std::string_view text, const MacroArguments& arguments) {
  ShortString expanded = short_text(text);
  hook_expand(expanded, arguments);
  // A name from the host's files may hold control bytes: a Ctrl-Z would become the end of the log for
  // every later append of every node, a CR LF would split the record. They are logged visibly (^Z),
  // the host's files themselves are left as they are.
  const ShortString line = visible_controls(text_of(expanded));
  if (record_flag(call.exchange.bytes, ExPrinter)) {
    // The echo takes at most 128 characters; the line is cut first so its line end always arrives.
    ShortString printed = short_text(text_of(line), ArgumentCapacity - static_cast<int>(LineEnd.size()));
    add_text(printed, LineEnd);
    printer_echo(text_of(printed));
  }
  std::string_view path = stored_view(caller_log_state.caller_log_path);
  if (path.empty() || caller_log_state.caller_log_unwritable) return;
  KitTextFile log;
  kit_text_assign(log, path);
  if (!kit_text_append(log)) {
    // A log no try can open (a directory, no permission, no such folder) costs one report per call,
    // not one per line; one that another node holds is tried again with the next line.
    caller_log_state.caller_log_unwritable = !dos_error_may_clear(log.io_result);
    return;
  }
  kit_text_write_line(log, text_of(pad_to(text_of(line), CallerLogWidth)));
  kit_text_close(log);
}

void log_line(std::string_view text, bool show, const MacroArguments& arguments) {
  std::string_view own = text.substr(0, ArgumentCapacity);
  if (show) {
    ShortString shown = short_text("$WHITE$");
    add_text(shown, own);
    hook_show_line(text_of(shown), arguments);
  }
  ShortString logged = short_text(KitIndent);
  add_text(logged, own);
  write_caller_log(text_of(logged), arguments);
}

void put_fixed_field(char* field, std::string_view text, std::int16_t width) {
  if (width <= 0) return;
  std::memset(field, ' ', static_cast<std::size_t>(width));
  std::size_t n = std::min(text.substr(0, ArgumentCapacity).size(), static_cast<std::size_t>(width));
  std::memcpy(field, text.data(), n);
}
