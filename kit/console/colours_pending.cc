// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/console/colours.h"

// Not inline and with the same signature as the definition in colours.cc, so one program may
// contain only one of the two.
ShortString colour_sequence(std::string_view code) { return {}; }
ShortString colour_word(int n) { return {}; }
ShortString colour_red() { return {}; }
ShortString colour_green() { return {}; }
ShortString colour_yellow() { return {}; }
ShortString colour_blue() { return {}; }
ShortString colour_magenta() { return {}; }
ShortString colour_cyan() { return {}; }
ShortString colour_white() { return {}; }
ShortString colour_gray() { return {}; }
// Sends nothing, so edit_line's calls leave the present colour unchanged.
void default_colour() {}
ShortString attribute_sequence(std::string_view code) { return {}; }
void clear_to_eol() {}
// Drops the code; door.colour_default keeps what it held.
void set_default_colour_code(std::string_view code) {}
