// Time accounting: minutes used and left, the scheduled event, credits and the download allowance.
//
// Only check_time_limit, check_event and credit_seconds show anything; they
// return to their caller, which sees logoff. Nothing here ends the program.
//
// Re-entry: what they show goes through put_text, whose service step may run a
// sysop key's action inside them (the Up and Down arrows credit time) and whose
// line end checks the carrier; set_activity_letter redraws the status line.
// A nested check_time_limit or credit_seconds does nothing.
#pragma once

#include <cstdint>

struct TimeAccounting {
  char activity_letter = '0';         // shown on the status line
  bool event_notice_pending = true;   // "Time limit reduced" not yet shown
  std::int16_t last_warned_minutes = 99;  // minutes left at the last low-time check
};

extern TimeAccounting time_accounting;

std::int16_t minutes_used();       // since the login minute, across midnight
std::int16_t minutes_remaining();  // also stored in the exchange record's minutes_left; may be negative
std::int16_t minutes_to_event();   // 9999 without event; less the event's lead minutes, negative once due
// Cuts the time left to the event (the "Time limit reduced" line the first time). limit_mode: true
// when the time left reaches the event; else true when the event is due. False without an event.
bool check_event(bool limit_mode);
// A spent time limit logs and shows "Time Limit Exceeded!" and sets logoff; a nested call and one
// after logoff do nothing.
void check_time_limit();
// True when the call's time is up and enforced (what check_time_limit acts on), with nothing shown.
bool time_limit_spent();
void show_time_prefix(bool with_used);  // "(n used, n left) " in colour
// The whole minutes (toward zero, either sign) go to the credit; added time is cut at the event.
// A nested call does nothing.
void credit_seconds(std::int32_t seconds);
// The security level's daily download kilobytes that mean no limit.
constexpr std::int16_t UnlimitedDownloadK = 32767;
// Kilobytes the caller may still download today, 0..65535.
std::uint16_t kbytes_left();
void set_activity_letter(char letter);  // redraws the status line when it changes
