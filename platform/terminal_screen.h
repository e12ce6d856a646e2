// The sysop's terminal, drawn and read with ncursesw (the console's renderer).
//
// The local screen's cells are drawn in a UTF-8 locale (C.UTF-8 when the
// environment's locale is not one), each byte as its code page 437 glyph and
// each attribute as a colour pair of 16 foregrounds and 8 backgrounds, with
// blink. Only rows changed since the last drawing are sent. Keys are read in
// keypad mode, so the terminal's own terminfo names its function and cursor
// keys; they come back as the kit's key bytes (0 and a BIOS scan code for an
// extended key, ESC and a letter as that Alt-letter).
//
// A terminal smaller than the screen shows its top-left part, the bottom rows
// kept in view (the status rows and the newest text); a larger one shows the
// screen in its top-left corner. A resize redraws everything at once.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"

// Looks the terminal on standard output up in terminfo without writing to it: false when
// ncurses cannot drive it. A type terminfo lacks is driven through the first of xterm-256color,
// xterm and vt100 that it has; the start names the stand-in once on standard error. Sets the row
// count and whether it shows colour.
bool terminal_probe();

// Why the probe found no description at all; empty when it found one.
std::string_view terminal_probe_error();

// Takes over the terminal on standard input and output (the first drawing does it; until then
// nothing is written, so a terminal that turns out to be the caller's line is never touched).
bool terminal_start();

// The terminal's rows when it was probed.
int terminal_rows();

// True when the terminal shows no colour (the local screen then follows the monochrome rules).
bool terminal_monochrome();

// Draws what changed on the screen and rings its bells.
void terminal_draw(Screen& s);

// Appends the keys typed since the last call to `keys` as kit key bytes.
void terminal_read_keys(std::string& keys);

// Keypad decoding on (the door's keys) or off (a program's, read with terminal_read_raw).
void terminal_keypad(bool on);

// Takes typed bytes undecoded, for a program that has the keyboard; the count taken.
int terminal_read_raw(char* buffer, int max);

// True when the terminal went away (hung up, closed, unreadable).
bool terminal_gone();

// Gives the terminal back as it was found (safe to call more than once).
void terminal_stop();

// Lends the terminal, as it was found, to a program in the foreground (the sysop's shell);
// terminal_resume takes it back, drops what was typed meanwhile and redraws every row.
void terminal_suspend();
void terminal_resume();

// Forgets a terminal that went away, without writing to it.
void terminal_drop();
