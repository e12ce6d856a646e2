// Macro expansion: $NAME$, @NAME@, colour words, argument macros and actions.
#pragma once

#include "kit/util/short_string.h"

// Replaces the macros of the text in place.
void expand_macros(ShortString& text);

// The one pass that replaces every name of a text at once where that gives what the passes give:
// on unless set off. Off, every text takes the passes, the reference of the differential check.
void set_macro_one_pass(bool on);
