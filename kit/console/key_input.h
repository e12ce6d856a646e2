// Key input: get_key takes keys from the type-ahead, a sysop input file, the
// local keyboard or the caller's line, watching carrier, time and the keyboard
// time-out while it waits; edit_line builds an answer with the line editor.
#pragma once

#include <cstdint>

#include "kit/util/short_string.h"

std::uint8_t get_key();
void edit_line(ShortString& buffer, std::int16_t max_length, bool echo);
void get_line(ShortString& buffer, std::int16_t max_length);
void filter_input_char(std::uint8_t& c);
void keyboard_time_expired();
void check_disconnect_warning();
void disconnect_warning(std::int16_t minutes);
void interrupt_output();
