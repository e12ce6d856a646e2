// Key input: get_key takes keys from the type-ahead, a sysop input file, the
// local keyboard or the caller's line, watching carrier, time and the keyboard
// time-out while it waits; edit_line builds an answer with the line editor.
//
// Re-entry: while these wait, the rest of the kit runs inside them, through the
// service step (between_texts.h) at its points (the key wait's pass, the carrier,
// the caller's bytes read, the chat poll before a line, the low-time warning
// before each key) and through the local key the wait takes itself. A sysop key
// runs its action before they return (F5 shell, F10 chat, Alt-M node listing,
// Alt-I, which asks a question of its own); the time limit, the carrier and the
// keyboard time-out may each log and show their line and set logoff; the status
// line is redrawn on the wait's ticks. None of them ends the program: they
// return, and the caller's loop sees logoff.
#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"
#include "kit/util/short_string.h"

struct KeyInputState {
  bool key_from_caller = false;       // the last key came from the caller's line
  bool input_from_file = false;       // the sysop types from input_file
  KitTextFile input_file;
  bool chat_active = false;           // the sysop chat is on
};

extern KeyInputState key_input;

// The next key; waits as long as it takes. 227 (NoCarrierCode) once the call is over (logoff,
// carrier, time limit, keyboard time-out, the host's hang-up), Ctrl-K while output is aborted
// (line_counter at Aborted or above), 255 for a key with nothing to act on (a sysop key, already
// run; a caller's cursor key other than left, which gives Backspace).
std::uint8_t get_key();

// Edits `buffer` in place from what it holds (shown first), up to max_length (0..255) characters,
// echoed as typed or as dots; ends at Enter, at logoff, or at a lost carrier, which leaves the
// one byte 227 in the buffer. Polls chat requests once, warns of low time before each key, and
// shows the prompt again after an interrupted output. current_line gets prompt and answer.
void edit_line(ShortString& buffer, std::int16_t max_length, bool echo);

// edit_line of an emptied buffer, echoed.
void get_line(ShortString& buffer, std::int16_t max_length);

// c becomes 0 when the host does not accept every character and c may not enter a line.
void filter_input_char(std::uint8_t& c);

// Logs and shows "Keyboard Time Expired!" and sets logoff.
void keyboard_time_expired();

// In the normal mode, once per change of the minutes left below 5: erases the line, shows the
// warning, rings, and interrupts the output so that the editor shows its prompt again.
void check_disconnect_warning();

// The red "Automatic disconnect in (n) minutes!" line, n as its $5W$ (0 for a negative count).
void disconnect_warning(std::int16_t minutes);

// Empties the type-ahead and sets line_counter to Aborted: the pager stops, get_key answers
// Ctrl-K, and the line editor shows its prompt again.
void interrupt_output();
