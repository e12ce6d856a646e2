// Where the DOS layer's reports go: the console's standard output, or the debug
// capture file while VEXDEBUG has it open (capture_open, capture_close).
#pragma once

#include "kit/dos/text_file.h"
#include "kit/util/short_string.h"

struct DiagnosticsState {
  bool debug_capture = false;         // VEXDEBUG is ON and the capture file is open
  KitTextFile capture;                // the debug capture file
  KitTextFile* diagnostic_output = nullptr;  // null: the console's standard output
  ShortString capture_file;           // the capture file's name (CAPFILE, else DEBUG[node].OUT)
};

extern DiagnosticsState diagnostics;
