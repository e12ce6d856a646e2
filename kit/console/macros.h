// Macro expansion: $NAME$, @NAME@, colour words, argument macros and actions.
#pragma once

#include "kit/util/short_string.h"

// The argument texts macro_text2..4 ($2$, $3$, $4$) hold this many characters. Their values are put in
// as they stand, never scanned: the place for a caller's text or a host path in a message.
constexpr int MacroArgumentCapacity = 128;

// Replaces the macros of the text in place.
void expand_macros(ShortString& text);

// The one pass that replaces every name of a text at once where that gives what the passes give:
// on unless set off. Off, every text takes the passes, the reference of the differential check.
void set_macro_one_pass(bool on);
