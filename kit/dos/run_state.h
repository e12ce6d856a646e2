// RunState: what every layer from the DOS layer up knows of the run: the
// program's names and the mode of the call (local or over a line, ending or
// not). Start-up sets it from the command line and PCBOARD.SYS.
#pragma once

#include <cstdint>

#include "kit/util/short_string.h"

// exit_state until the shutdown's logoff processing ran, and after it (the carrier check is then silent).
constexpr std::int16_t ExitStateRunning = -99;
constexpr std::int16_t LogoffDone = -85;

struct RunState {
  // ---- the program ----
  ShortString kit_version;            // "3.44 of 11-28-91"
  ShortString kit_short_version;      // "3.4"
  ShortString program_name;           // "Jastek", then the door's own title

  // ---- mode flags ----
  char mode_letter = '-';             // first character of parameter 3; 'K' local
  bool no_pause = false;              // parameter 3 is two characters ending in G
  bool local_mode = false;            // last parameter is "LOCAL"
  bool local_connect = true;          // no modem connection
  bool logoff = false;                // the call is ending
  std::int16_t exit_state = ExitStateRunning;  // LogoffDone once logoff processing is done
  bool event_ran = false;             // the event was handed to the host at logoff
};

extern RunState run;
