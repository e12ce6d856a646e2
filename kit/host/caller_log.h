// The caller log (62-column lines), the printer echo and the work-file names.
//
// A log that cannot be opened costs the DOS layer's report and the line; one that
// no try can open is not tried again in the call. A write that fails once the
// log is open is fatal and does not return.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/dos/stored_text.h"
#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

struct CallerLogState {
  StoredText caller_log_path = nullptr;  // from PCBOARD.DAT line 30 (+ node)
  bool caller_log_unwritable = false;    // the caller log failed in a way no later try can mend
  bool printer_echo_on = false;          // caller-log lines echo to the printer
};

extern CallerLogState caller_log_state;

// The work files' names (build_work_file_names).
struct WorkFileNames {
  ShortString scratch_file;
  ShortString mail_file;
  ShortString resume_file;
};

extern WorkFileNames work_files;

// Logs the text (128 characters at most) indented by six blanks and, when `show`, shows it in white
// with a line end, through the output pipeline and all it may run. The message's arguments fill
// $2$ to $8S$ in both.
void log_line(std::string_view text, bool show, const MacroArguments& arguments = NoArguments);
// Appends one line: macros expanded, control bytes made visible, padded or cut to 62 columns; echoed
// to the printer while the exchange record's printer flag is on.
void write_caller_log(std::string_view text, const MacroArguments& arguments = NoArguments);
// At most 128 bytes to the host's printer; a printer that times out turns the echo and the printer
// flag off.
void printer_echo(std::string_view text);
// `width` bytes of `field`: the text, cut or padded with blanks (no terminating NUL).
void put_fixed_field(char* field, std::string_view text, std::int16_t width);
// The scratch, mail, $DOOR.RES and capture names (CAPFILE, else DEBUG[node].OUT).
void build_work_file_names();
