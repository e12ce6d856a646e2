// DoorState: the door's own record: the control file's names, the caller as the
// door logs the download, and the download under way.
#pragma once

#include <cstdint>

#include "kit/util/short_string.h"

struct DoorState {
  ShortString offer_file;             // control file line 2
  ShortString download_dir;           // line 3
  ShortString guest_name;             // line 4
  ShortString downloader_list_file;   // line 5
  ShortString transfer_log_file;      // line 6
  ShortString welcome_display;        // line 7
  ShortString offer_display;          // line 8
  ShortString real_name;              // the caller's name as the door logs it
  ShortString city;
  bool name_from_host = true;         // false: a guest who typed name and city
  bool goodbye = false;               // hang up after the download
  bool offer_again = false;
  std::int32_t door_start_seconds = 0;
  std::int32_t file_size = 0;
};

extern DoorState door;

// Every record of the kit and the door back at its defaults (reset_kit_state and the door's own):
// the tests' fresh run.
void reset_door_state();
