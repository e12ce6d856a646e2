// The return to the host: every normal end of the program. For a call that is
// ending it does the host's end-of-call bookkeeping (the day's minutes, the
// goodbye screen, the "Minutes Used" and "Off" lines, the event hand-over, the
// host's exit request), hangs up, writes the user record and PCBOARD.SYS back in
// that order, closes the line and ends with exit code 0.
#include "kit/startup/shutdown.h"

#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/console/colours.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/display/display_file.h"
#include "kit/display/file_copy.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/exchange.h"
#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/status_line.h"
#include "kit/util/clocks.h"
#include "kit/util/dates.h"
#include "kit/util/paths.h"
#include "platform/console.h"
#include "platform/process.h"

namespace {

constexpr std::string_view StarLine = "**************************************************************";

std::uint8_t* user_bytes() { return call.user.bytes; }

std::int16_t exchange_int(int offset) {
  return static_cast<std::int16_t>(record_word(call.exchange.bytes, offset));
}

void show_banner_line() {
  ShortString line;
  set_text(line, "$GRAY$Jastek <");
  add_text(line, text_of(run.kit_short_version));
  add_text(line, ">$WHITE$");
  new_line();
  show_line(text_of(line));
  new_line();
}

// The first day of the caller on a new date starts the day's minutes at zero.
void roll_user_day() {
  ShortString today = today_yymmdd();
  if (record_text(user_bytes(), UsLastDateOn, 6) != text_of(today)) {
    set_record_text(user_bytes(), UsLastDateOn, 6, text_of(today));
    set_record_word(user_bytes(), UsMinutesToday, 0);
  }
  set_record_text(user_bytes(), UsLastTimeOn, 5, record_text(call.exchange.bytes, ExLoginTime, 5));
}

// Hands the scheduled event to the host: EVENT.SYS becomes EVENT.BAT.
void start_event() {
  log_line("Scheduled Event ran at @SYSTIME@", false);
  write_caller_log(StarLine);
  std::string_view dir = text_of(call.system_dir);
  ShortString from = join_path(dir, "EVENT.SYS");
  ShortString to = join_path(dir, "EVENT.BAT");
  move_file(text_of(from), text_of(to));
  run.event_ran = true;
}

void ask_host_to_exit() {
  std::uint8_t& sysop_next = call.exchange.bytes[ExSysopNext];
  if (sysop_next == 'X') {
    ShortString endpcb = call.system_dir;
    add_text(endpcb, "\\ENDPCB");
    create_empty_file(text_of(endpcb));
  }
  if (call.host.exit_after_call && sysop_next == ' ') sysop_next = 'X';
}

}  // namespace

void process_logoff() {
  bool quick = call.input_line.length > 0 && call.input_line.chars[0] == 'Q';
  roll_user_day();
  int start = exchange_int(ExLoginMinute);
  int now = minutes_now();
  int used = now - start + 1;
  if (now < start) {  // past midnight: only today's part counts toward the day
    start = 0;
    used += MinutesPerDay;
  }
  int today_part = now - start + 1;
  auto today_minutes = static_cast<std::int16_t>(record_word(user_bytes(), UsMinutesToday));
  today_minutes = static_cast<std::int16_t>(today_minutes + today_part - exchange_int(ExCreditMinutes));
  set_record_word(user_bytes(), UsMinutesToday, static_cast<std::uint16_t>(today_minutes));
  output.line_counter = -10000;
  if (!quick) display_file(stored_view(call.host.goodbye_display), DisplayClosing);
  report_minutes_used(static_cast<std::int16_t>(used));
  if (check_event(false)) start_event();
  ask_host_to_exit();
  run.exit_state = LogoffDone;
}

void report_minutes_used(std::int16_t minutes) {
  new_line();
  log_line("Minutes Used: $5W$", true, {.word5 = static_cast<std::uint16_t>(minutes)});
  new_line();
  default_colour();
  set_text(call.work_line, "@SYSDATE@ (@SYSTIME@) ");
  if (call.host.network) add_text(call.work_line, "($NODE$)");
  add_text(call.work_line, " $NAME$ Off ");
  add_text(call.work_line, run.mode_letter == 'G' ? "Automatically" : "Abnormally");
  write_caller_log(text_of(call.work_line));
  write_caller_log(StarLine);
}

void return_to_host(bool show_banner) {
  if (show_banner) show_banner_line();
  if (!run.local_mode) {
    if (run.logoff) {
      process_logoff();
      hang_up();
      if (run.event_ran || call.host.offhook_at_logoff) take_off_hook();
    } else if (show_banner) {
      show_plain_line("Returning to system.  Please wait...");
    }
  }
  write_user_record();
  if (run.local_mode) {
    status_line_close();
  } else if (run.logoff) {
    blank_and_write_exchange();
  } else {
    write_exchange();
  }
  com_close();
  capture_close();
  console_close();
  process_exit(0);
}
