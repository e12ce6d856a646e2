// CallState: the call's own record, shared by the layers from the host's files
// up: the command line and the paths made from it, who the caller is, the
// caller's last answer, and the host's records of the call. The program's names
// and the mode of the call are RunState's (kit/dos/run_state.h).
#pragma once

#include <cstdint>

#include "kit/host/host_records.h"
#include "kit/util/short_string.h"

struct CallState {
  // ---- command line, environment and derived paths ----
  int argc = 0;                       // parameters after the program name
  ShortString args[4];                // the first four parameters as typed
  ShortString config_file;            // parameter 1
  ShortString system_dir;             // parameter 2 (C:\ becomes C:)
  ShortString door_bat_path;          // system_dir\$DOOR.BAT
  ShortString door_nam_path;          // system_dir\$DOOR.NAM
  ShortString exchange_path;          // system_dir\PCBOARD.SYS
  ShortString dszlog_path;            // DSZLOG, or system_dir\$DOOR.LOG
  ShortString comspec;                // COMSPEC
  ShortString extuser_name;           // EXTUSER or "EXTUSER"
  ShortString confinfo_name;          // CONFINFO or "CONFINFO"
  ShortString pcb_options;            // PCB, upper case
  ShortString start_dir;              // current directory at kit_start
  ShortString home_dir;               // copy of start_dir

  // ---- caller ----
  ShortString baud_text;              // connect speed text, "Local" for a local call
  ShortString full_name;              // 30
  ShortString first_name;             // 20
  ShortString language;               // 4
  bool graphics = false;              // the caller shows ANSI colour
  std::uint16_t security_level = 0;

  // ---- the caller's line as the host sets it up ----
  std::int16_t port_number = 0;       // 0 = none, 1..8 = COM1..COM8
  bool ignore_cts = false;
  bool strip_high_bit = false;        // seven-bit caller

  // ---- answers ----
  ShortString input_line;             // the caller's last answer, upper case, minus taken words
  ShortString work_line;              // the word taken last (zero byte after it)
  std::int16_t work_number = 0;       // digits of work_line
  bool more_flag_enabled = false;     // the More prompt offers F)lag

  // ---- the host's records ----
  ExchangeRecord exchange;            // PCBOARD.SYS
  UserRecord user;                    // the caller's record of the user file
  HostConfig host;                    // PCBOARD.DAT
};

extern CallState call;
