// Macro expansion: $NAME$, @NAME@, colour words, argument macros and actions.
#pragma once

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

// Replaces the macros of the text in place, $2$ to $8S$ by the message's arguments.
void expand_macros(ShortString& text, const MacroArguments& arguments = NoArguments);

// The one pass that replaces every name of a text at once where that gives what the passes give:
// on unless set off. Off, every text takes the passes, the reference of the differential check.
void set_macro_one_pass(bool on);
