// Display files: the sysop's screens, shown in the variant that fits the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

// The ways display_file shows a file.
constexpr std::int16_t DisplayNormal = 1;   // a screen: macros, colour codes, paging
constexpr std::int16_t DisplayClosing = 2;  // the goodbye text at logoff: ';' starts a line with a blank
constexpr std::int16_t DisplayHelp = 4;     // a help file with topics
constexpr std::int16_t DisplayResults = 5;  // a program's result report: no directory is shown

// The steps the display engine takes besides one byte at a time: all of them (a whole line in one
// step, plain runs and whole "@X" codes) unless set otherwise; each shows the same as the bytes one
// by one. The others are the reference of the differential check and the benchmark of the steps.
enum class DisplaySteps : std::uint8_t { All, NoWholeLine, BytesOnly };
void set_display_steps(DisplaySteps steps);

// Shows the variant of the named file that fits the caller; nothing (and no word) when the
// name is empty, the output is stopped, or no variant exists or opens. The arguments are the
// values of $2$ to $8S$ in its lines.
void display_file(std::string_view name, std::int16_t mode, const MacroArguments& arguments = NoArguments);

// display_file(name, DisplayNormal, arguments)
void show_display(std::string_view name, const MacroArguments& arguments = NoArguments);
void show_help(std::string_view name);     // display_file(name, DisplayHelp)

// Shows the result report a program run for the caller left behind (resume_file), then deletes it.
void show_results();

// The file shown for a name: its graphics, language and security-level variants tried in
// order, the name itself last; empty when none of them exists.
ShortString display_choose_file(std::string_view name);
