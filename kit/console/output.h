// The output pipeline: every character the system shows goes through put_text,
// which sends it to the caller, the capture file, the printer and the local
// screen, in that order, and polls the local keyboard once on the way.
//
// Re-entry: every put_text runs the service step (between_texts.h) before its
// text, so a waiting sysop key's action runs inside it (F5 shell, F10 chat,
// Alt-I's question, ...), and after sending it, to take a Ctrl-K the caller sent
// meanwhile; new_line and show_plain_line run its carrier check, which may log a
// line of its own (before the line end in new_line, after the text in
// show_plain_line). The caller's line waits are bounded (a stalled line reads as
// a lost carrier); a failed write of the capture or of the console's record is
// fatal and does not return. Nothing else here fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

// line_counter states of the More pager and output pipeline.
constexpr std::int16_t NonStop = -30000;
constexpr std::int16_t Stopped = 1000;
constexpr std::int16_t Aborted = 2000;
constexpr std::int16_t AbortRequested = 9000;

struct OutputState {
  std::int16_t line_counter = 0;      // lines since the last pause, or a pager state
  ShortString current_line;           // text sent since the last CR
  ShortString type_ahead;             // local keys typed during output (TypeAheadSize)
};

extern OutputState output;

// The type-ahead holds at most this many keys; a key beyond them is dropped.
constexpr int TypeAheadSize = 128;

// At most 255 characters. A pending Ctrl-K of the caller is first acknowledged with a "^K" line.
// A leading bell does not reach the local screen when the caller's alarm is off.
void put_text(std::string_view text);
void put_char(char c);
// Waits for room, checks the carrier, sends CR LF, counts the line (up to 999).
void new_line();
void show_plain(std::string_view text);  // no macros
// The text and CR LF, as show_plain and new_line would send them.
void show_plain_line(std::string_view text);
// Macros expanded, $2$ to $8S$ by the message's arguments; show_line adds the line end.
void show_text(std::string_view text, const MacroArguments& arguments = NoArguments);
void show_line(std::string_view text, const MacroArguments& arguments = NoArguments);
void bell();
void put_spaces(std::uint8_t n);
void put_space();
// Blanks the caller's current line and `extra` columns more (ESC [K with graphics), the cursor at
// its start, the colour back to the default.
void erase_line(std::int16_t extra);
