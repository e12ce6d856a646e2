// Help topics: the help file's topics and subtopics, searched by name inside a
// display of mode DisplayHelp.
#pragma once

#include <string_view>

struct DisplayState;

// Starts the display searching for the topic the caller named (the words after "?").
void help_start(DisplayState& d, std::string_view topic);

// One line of a help file (after its macros): shown, skipped, a choice point or a pause.
void help_line(DisplayState& d);

// The end of the file was reached while searching: the miss, and the file again from its start.
void help_miss(DisplayState& d);
