// Time accounting: minutes used and left, the scheduled event, credits and the download allowance.
#pragma once

#include <cstdint>

std::int16_t minutes_used();
std::int16_t minutes_remaining();  // also stored in the exchange record's minutes_left
std::int16_t minutes_to_event();   // 9999 without event
bool check_event(bool limit_mode);
void check_time_limit();
// True when the call's time is up and enforced (what check_time_limit acts on), with nothing shown.
bool time_limit_spent();
void show_time_prefix(bool with_used);
void credit_seconds(std::int32_t seconds);
std::uint16_t kbytes_left();
void set_activity_letter(char letter);
