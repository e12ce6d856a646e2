// The protocol menu and the transfer: the caller picks a protocol, the
// transfer is estimated, a last question lets the caller abort or ask for a
// goodbye afterwards, and the sysop's batch file for the protocol runs through
// the command processor inside a framed window of the local screen. The
// driver's exit code and its result line decide the outcome: a success is
// logged three ways and counted; a failure or a missing result is logged as
// aborted and the file is offered again.
#include "door/protocol_menu.h"

#include "door/door_flow.h"
#include "door/door_state.h"
#include "door/estimate.h"
#include "door/transfer_log.h"
#include "door/windowed_exec.h"
#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/console/between_texts.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/console/time_limits.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/startup/shutdown.h"
#include "kit/util/text.h"
#include "platform/program_lookup.h"
#include "platform/settings.h"

namespace {

// The menu's last choice, beside the protocols.
constexpr char NoProtocol = 'N';
constexpr std::string_view NoProtocolLabel = "None (Abort Transfer)";

// The transfer frame on the local screen: its two bars and the window between them.
constexpr std::string_view BarWhite = "\x1b[1;37m";
constexpr std::string_view TitleYellow = "\x1b[1;33m";
constexpr std::string_view ColourOff = "\x1b[0m";
constexpr char DoubleLine = '\xCD';
constexpr int TitleSideWidth = 25;
constexpr int BottomBarWidth = 79;
constexpr std::uint8_t WindowLeft = 1;
constexpr std::uint8_t WindowRight = 80;
constexpr std::uint8_t WindowAttribute = 11;  // light cyan on black
constexpr int FrameLines = 10;
// The bars stand this many rows above the status rows (rows 13 and 22 of a 25-row screen).
constexpr int TopBarRise = 10;
constexpr int BottomBarRise = 1;

// Where the frame of the running transfer lies: the bars' rows, counted from 1, taken from the
// text rows as the transfer starts, so that a terminal that grows meanwhile still gets all of it cleared.
struct TransferFrame {
  std::uint8_t top_bar = 13;
  std::uint8_t bottom_bar = 22;
};

TransferFrame frame;

// The batch file of a protocol: the prefix, the letter, the suffix.
constexpr std::string_view BatchPrefix = "ZELVAN";
constexpr std::string_view BatchSuffix = ".BAT";

// A speed or port field of the exchange record, as stored.
constexpr int SpeedWidth = 5;

// The driver was ended because the caller's time ran out while it ran.
bool driver_out_of_time = false;

// Asked while the driver runs: the caller's time limit (which the event's shortens) still holds.
bool driver_time_spent() {
  if (time_limit_spent()) driver_out_of_time = true;
  return driver_out_of_time;
}

// The command processor in the window between the frame's bars; what the caller is still to receive
// leaves first, as the driver takes the line over for itself.
std::uint16_t run_in_frame(std::string_view program, std::string_view parameters) {
  com_drain();
  service_step(Between::LineRead);
  const auto window_top = static_cast<std::uint8_t>(frame.top_bar + 1);
  const auto window_bottom = static_cast<std::uint8_t>(frame.bottom_bar - 1);
  std::uint16_t result = run_in_window_until(program, parameters, WindowLeft, window_top, WindowRight,
                                             window_bottom, WindowAttribute, driver_time_spent);
  // The caller's terminal may still be sending (a cancelled protocol's tail, answers to sequences in
  // the data): none of it is an answer to what the door asks next.
  com_discard_input();
  return result;
}

DriverRun driver_run = run_in_frame;

bool error_corrected() { return record_text(call.exchange.bytes, ExErrorCorrected, 2) == "-1"; }

bool menu_offers(const Protocol& protocol) { return !protocol.error_corrected_only || error_corrected(); }

// True when the letter is one the menu shows at this connection.
bool letter_offered(char letter) {
  if (letter == NoProtocol) return true;
  const Protocol* protocol = find_protocol(letter);
  return protocol != nullptr && menu_offers(*protocol);
}

void show_menu_line(char letter, std::string_view label) {
  ShortString line = short_text("   @X09<@X0E");
  add_char(line, letter);
  add_text(line, "@X09> @X0C");
  add_text(line, label);
  show_line(text_of(line));
}

// The first character of a one-character answer in upper case; 0 for an empty answer.
char ask_one_letter() {
  ShortString answer;
  get_line(answer, 1);
  upcase_text(answer);
  return answer.length > 0 ? answer.chars[0] : '\0';
}

char choose_protocol() {
  char choice = '\0';
  while (!letter_offered(choice)) {
    leave_if_logged_off();
    new_line();
    show_line("@X0ASelect a transfer protocol to use:");
    new_line();
    for (const Protocol& protocol : protocols()) {
      if (menu_offers(protocol)) show_menu_line(protocol.letter, protocol.menu_label);
    }
    show_menu_line(NoProtocol, NoProtocolLabel);
    new_line();
    show_time_prefix(false);
    show_text("@X0EProtocol Choice? ");
    choice = ask_one_letter();
  }
  return choice;
}

[[noreturn]] void leave_without_transfer() {
  if (!door.name_from_host) run.logoff = true;
  credit_door_time();
  thank_caller_if_leaving();
  return_to_host(false);
}

// The last question; false when the caller aborts. G asks for a goodbye whichever question was shown.
bool caller_goes_ahead() {
  new_line();
  show_text(door.name_from_host ? "@X0A(G)oodbye after Download, (A)bort Download, (Enter)=continue? "
                                : "@X0A(A)bort Download, (Enter)=continue? ");
  char answer = ask_one_letter();
  new_line();
  if (answer == 'G') door.goodbye = true;
  return answer != 'A';
}

void announce_transfer() {
  ShortString line = short_text("@X0CStart your transfer of ");
  add_text(line, text_of(door.offer_file));
  add_text(line, " now....");
  show_line(text_of(line));
  new_line();
  show_line("@X0D(Ctrl-K) aborts transfer");
}

ShortString frame_bar(std::string_view colour, int width) {
  ShortString bar = short_text(colour);
  for (int i = 0; i < width; ++i) add_char(bar, DoubleLine);
  return bar;
}

// Draws the frame on the local screen only and leaves the cursor at the window's top; the row to
// clear from afterwards.
std::uint8_t draw_frame() {
  frame.top_bar = static_cast<std::uint8_t>(local_screen.text_rows - TopBarRise);
  frame.bottom_bar = static_cast<std::uint8_t>(local_screen.text_rows - BottomBarRise);
  for (int i = 0; i <= FrameLines; ++i) local_ansi("\r\n");
  auto frame_row = static_cast<std::uint8_t>(where_y() - FrameLines);
  ShortString top = frame_bar(BarWhite, TitleSideWidth);
  for (std::string_view part : {std::string_view("["), TitleYellow, std::string_view(" File Transfer in Progress "),
                                ColourOff, BarWhite, std::string_view("]")}) {
    add_text(top, part);
  }
  add_text(top, text_of(frame_bar("", TitleSideWidth)));
  goto_xy(1, frame.top_bar);
  local_ansi(text_of(top));
  goto_xy(1, frame.bottom_bar);
  local_ansi(text_of(frame_bar(BarWhite, BottomBarWidth)));
  goto_xy(WindowLeft, frame.top_bar + 1);
  return frame_row;
}

// Clears the rows the frame was drawn on, then puts the cursor two rows above `frame_row`.
void clear_frame(std::uint8_t frame_row) {
  for (int row = frame.top_bar; row <= frame.bottom_bar; ++row) {
    goto_xy(1, row);
    clear_eol();
  }
  goto_xy(1, static_cast<std::uint8_t>(frame_row - 2));
}

// "ZELVANx.BAT": the batch file that runs protocol `choice`.
ShortString batch_file_name(char choice) {
  ShortString batch = short_text(BatchPrefix);
  add_char(batch, choice);
  add_text(batch, BatchSuffix);
  return batch;
}

// "/C ZELVANx.BAT port speed dir\file connection speed", each field as stored.
ShortString command_tail(char choice) {
  ShortString tail = short_text("/C ");
  add_text(tail, text_of(batch_file_name(choice)));
  add_char(tail, ' ');
  char port = static_cast<char>(call.exchange.bytes[ExComPort]);
  add_char(tail, port == ' ' ? '0' : port);
  std::string_view port_speed = record_text(call.exchange.bytes, ExPortSpeed, SpeedWidth);
  ShortString file = door.download_dir;
  add_char(file, '\\');
  add_text(file, text_of(door.offer_file));
  for (std::string_view part : {port_speed, text_of(file),
                                record_text(call.exchange.bytes, ExConnectSpeed, SpeedWidth), port_speed}) {
    add_char(tail, ' ');
    add_text(tail, part);
  }
  return tail;
}

// "(D) FILE" + outcome + the protocol letter + the figures the outcome reports, shown in white too.
void log_outcome(std::string_view outcome, char choice, std::string_view figures) {
  ShortString line = short_text("(D) ");
  add_text(line, text_of(door.offer_file));
  add_text(line, outcome);
  add_char(line, choice);
  add_text(line, figures);
  log_line(text_of(line), true);
}

// The error count as the log reports it after the outcome.
ShortString errors_figure(std::string_view errors) {
  ShortString text = short_text("  T/E=");
  add_text(text, errors);
  return text;
}

// The aborted outcome: the caller is told, the log says why, and the caller confirms unless leaving.
// A transfer that could not start has its reason logged after the outcome and shown to the sysop.
void report_aborted(char choice, std::string_view figures, std::string_view why = {}) {
  new_line();
  ShortString line = short_text("@BEEP@@X0CYour Transfer of @X0D");
  add_text(line, text_of(door.offer_file));
  add_text(line, " @X0C was Aborted....");
  show_line(text_of(line));
  new_line();
  log_outcome("  Aborted using ", choice, figures);
  if (!why.empty()) {
    log_line(why, false);
    local_write_line(why);
  }
  if (!door.goodbye) wait_for_enter();
}

// The reason line of a transfer that could not start.
ShortString not_started(std::string_view what, std::string_view detail = {}) {
  ShortString why = short_text("Transfer not started: ");
  add_text(why, what);
  add_text(why, detail);
  return why;
}

// Why the driver cannot be started for `choice` (empty when it can); `program` gets the command
// processor's host path.
ShortString transfer_cannot_start(char choice, std::string& program) {
  const std::string_view comspec = text_of(call.comspec);
  if (comspec.empty()) return not_started("COMSPEC is not set");
  ProgramLookup processor = lookup_command_processor(comspec);
  program = processor.path;
  ShortString named = short_text("COMSPEC ");
  add_text(named, processor.path);
  if (processor.found == ProgramFound::Missing) return not_started(text_of(named), " not found");
  if (processor.found == ProgramFound::NotExecutable) return not_started(text_of(named), " is not executable");
  if (settings.dszlog.empty()) return not_started("DSZLOG is not set (no result file to read)");
  ShortString batch = batch_file_name(choice);
  if (lookup_batch_file(std::string(text_of(batch))).empty()) {
    return not_started(text_of(batch), " not found in the door's folder or on PATH");
  }
  return ShortString{};
}

void record_success(char choice, std::string_view errors, std::string_view cps) {
  transfer_append_line(text_of(door.transfer_log_file), text_of(transfer_log_record(choice, errors, cps)));
  transfer_append_line(text_of(door.downloader_list_file), text_of(downloader_list_line(choice, cps)));
  ShortString figures = errors_figure(errors);
  add_text(figures, "  CPS=");
  add_text(figures, cps);
  log_outcome("  Completed using ", choice, text_of(figures));
  transfer_count_download();
}

// After the driver: a call that has ended goes without its result, which is deleted unread. A driver
// ended for the caller's time is a transfer aborted, and the call ends as at a prompt when the time is up.
void leave_if_call_ended(char choice) {
  check_carrier();
  if (driver_out_of_time && !run.logoff) {
    check_time_limit();
    log_outcome("  Aborted using ", choice, {});
  }
  if (!run.logoff) return;
  transfer_clear_result();
  leave_if_logged_off();
}

}  // namespace

void set_driver_run(DriverRun run) { driver_run = run != nullptr ? run : run_in_frame; }

void protocol_menu_and_transfer() {
  door.offer_again = true;
  // An answer cut short by the end of the call (a lock-out, a disconnect, the keyboard time-out,
  // a lost carrier) still holds what the caller typed: it never starts a transfer.
  char choice = choose_protocol();
  leave_if_logged_off();
  if (choice == NoProtocol) leave_without_transfer();
  estimate_transfer(choice);
  bool go_ahead = caller_goes_ahead();
  leave_if_logged_off();
  if (!go_ahead) return;
  announce_transfer();
  std::uint8_t frame_row = draw_frame();
  transfer_clear_result();
  driver_out_of_time = false;
  std::string program;
  ShortString why = transfer_cannot_start(choice, program);
  std::uint16_t result = why.length > 0 ? 0 : driver_run(program, text_of(command_tail(choice)));
  bool ok = (result & 0xFF) == 0;
  clear_frame(frame_row);
  leave_if_call_ended(choice);
  if (why.length > 0) {
    report_aborted(choice, {}, text_of(why));
    return;
  }
  ShortString result_line;
  if (!transfer_read_result(result_line)) {
    report_aborted(choice, {});
    return;
  }
  ShortString cps = transfer_result_field(text_of(result_line), 19, 23);
  ShortString errors = transfer_result_field(text_of(result_line), 28, 31);
  if (!ok) {
    report_aborted(choice, text_of(errors_figure(text_of(errors))));
    return;
  }
  record_success(choice, text_of(errors), text_of(cps));
  door.offer_again = false;
}
