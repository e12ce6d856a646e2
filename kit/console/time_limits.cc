// Time accounting: the minutes used and left in the call, the minutes until the
// host's scheduled event, the time given back to the caller, the download
// allowance left today, and the time prefix of prompts.
//
// Times are whole minutes since midnight; a time before the caller's login
// minute belongs to the next day. The results are kept in the exchange record
// (minutes_left, added_minutes, credit_minutes), which goes back to the host.
#include "kit/console/time_limits.h"

#include <algorithm>

#include "kit/console/console_hooks.h"
#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "kit/util/clocks.h"
#include "kit/util/reentry_guard.h"

TimeAccounting time_accounting;

namespace {

constexpr std::int16_t NoEvent = 9999;

bool time_check_running = false;  // check_time_limit is under way: its own line end comes back in
bool credit_running = false;      // credit_seconds is under way: the event's notice comes back in

std::int16_t exchange_int(int offset) {
  return static_cast<std::int16_t>(record_word(call.exchange.bytes, offset));
}

void set_exchange_int(int offset, std::int16_t value) {
  set_record_word(call.exchange.bytes, offset, static_cast<std::uint16_t>(value));
}

// A minute of the day moved into the call's day: before the login minute means tomorrow.
int minute_in_call(int minute) {
  return minute < exchange_int(ExLoginMinute) ? minute + MinutesPerDay : minute;
}

// A two-character part of the event time: leading blanks, then digits only; anything else is 0.
int time_part(std::string_view t, std::size_t from) {
  std::string_view part = from < t.size() ? t.substr(from, 2) : std::string_view{};
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  if (part.empty()) return 0;
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// HH:MM of the event as minutes since midnight.
int event_minute() {
  std::string_view t = text_of(call.host.event_time);
  return 60 * time_part(t, 0) + time_part(t, 3);
}

}  // namespace

std::int16_t minutes_used() {
  return static_cast<std::int16_t>(minute_in_call(minutes_now()) - exchange_int(ExLoginMinute));
}

std::int16_t minutes_remaining() {
  auto left = static_cast<std::int16_t>(exchange_int(ExMinutesAllowed) - minutes_used() +
                                        exchange_int(ExAddedMinutes) + exchange_int(ExCreditMinutes) +
                                        exchange_int(ExPriorMinutes));
  set_exchange_int(ExMinutesLeft, left);
  return left;
}

std::int16_t minutes_to_event() {
  if (!call.host.event_active) return NoEvent;
  int event = minute_in_call(event_minute());
  int now = minute_in_call(minutes_now());
  return static_cast<std::int16_t>(event - (now + call.host.event_minutes));
}

bool check_event(bool limit_mode) {
  if (!call.host.event_active) return false;
  if (!call.host.no_event_reduction && minutes_to_event() < minutes_remaining()) {
    if (time_accounting.event_notice_pending) {
      // Inside the minutes before the event (or once it is due) the count is 0, never wrapped round.
      show_line("$WHITE$Time limit reduced from ($TIME$) because an event is scheduled in $5W$ minutes.",
                {.word5 = static_cast<std::uint16_t>(std::max<std::int16_t>(minutes_to_event(), 0))});
      time_accounting.event_notice_pending = false;
    }
    set_exchange_int(ExAddedMinutes,
                     static_cast<std::int16_t>(exchange_int(ExAddedMinutes) + minutes_to_event() -
                                               exchange_int(ExMinutesLeft)));
  }
  if (limit_mode) return minutes_remaining() >= minutes_to_event();
  return minutes_to_event() + call.host.event_minutes < 1;
}

bool time_limit_spent() {
  bool enforced = run.mode_letter == '-' || run.mode_letter == 'N';
  return enforced && !key_input.chat_active && minutes_remaining() <= 0;
}

void check_time_limit() {
  ReentryGuard guard(time_check_running);
  if (guard.held) return;
  if (time_limit_spent() && !run.logoff) {
    run.logoff = true;
    new_line();
    log_line("Time Limit Exceeded!", true);
  }
}

void show_time_prefix(bool with_used) {
  show_text(with_used ? "$YELLOW$($GREEN$@TIMEUSED@ used, $RED$@TIMELEFT@ left$YELLOW$) "
                      : "$YELLOW$($RED$@TIMELEFT@ left$YELLOW$) ");
}

void credit_seconds(std::int32_t seconds) {
  ReentryGuard guard(credit_running);
  if (guard.held) return;
  auto minutes = static_cast<std::int16_t>(seconds / 60);  // C++ division truncates toward zero
  set_exchange_int(ExCreditMinutes, static_cast<std::int16_t>(exchange_int(ExCreditMinutes) + minutes));
  // Added time never reaches past the event.
  if (minutes > 0) check_event(true);
}

std::uint16_t kbytes_left() {
  std::int16_t download_k = exchange_int(ExDownloadK);
  std::int32_t today = mbf_double_to_long(call.user.bytes + UsBytesToday);
  if (download_k == UnlimitedDownloadK) today = 0;
  std::int32_t limit =
      (static_cast<std::int32_t>(download_k) + record_word(call.user.bytes, UsExtraDownloadK)) * 1024;
  // 64 bits: a corrupt count far from the limit must clamp, not wrap into a large allowance.
  std::int64_t left = (std::int64_t{limit} - today) / 1024;
  if (left < 0) return 0;
  if (left >= 65535) return 65535;
  return static_cast<std::uint16_t>(left);
}

void set_activity_letter(char letter) {
  if (letter == time_accounting.activity_letter) return;
  time_accounting.activity_letter = letter;
  hook_status_line();
}
