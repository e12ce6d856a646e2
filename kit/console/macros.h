// Macro expansion: $NAME$, @NAME@, colour words, argument macros and actions.
#pragma once

#include "kit/util/short_string.h"

// Replaces the macros of the text in place.
void expand_macros(ShortString& text);
