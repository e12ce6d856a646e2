// The result of a transfer: the driver's result line and what a finished
// download leaves behind (the two download logs and the caller's counters).
#pragma once

#include <string_view>

#include "kit/util/short_string.h"

// Deletes a result file left by an earlier run that was never read (the call ended during it), so it
// cannot be taken for the result of the next.
void transfer_clear_result();

// The first line of the file DSZLOG names, which is then deleted (an empty one too). False when
// DSZLOG is unset or the file cannot be opened, is empty, cannot be read or cannot be deleted.
bool transfer_read_result(ShortString& line);

// Characters first to last (counted from 1) of a result line, as far as the line reaches, without
// leading blanks: 19..23 hold the characters per second, 28..31 the error count.
ShortString transfer_result_field(std::string_view line, int first, int last);

// The transfer log record: "(D)", name, MM-DD-YYYY, HH:MM, file, protocol, errors, cps, comma separated.
ShortString transfer_log_record(char choice, std::string_view errors, std::string_view cps);

// The downloader list line: name, city, date, time, protocol and rate.
ShortString downloader_list_line(char choice, std::string_view cps);

// Appends one line to a log file, creating a missing one; a failure ends the program in the run-time
// error report.
void transfer_append_line(std::string_view file_name, std::string_view line);

// Adds the offered file to the caller's download counters in the user record.
void transfer_count_download();
