// Frees the stored texts a test of the host files left in the call's records, so that
// resetting the state for the next test loses no heap block.
#pragma once

#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"

inline void free_host_texts() {
  HostConfig& h = call.host;
  for (StoredText* t :
       {&h.sysop_name, &h.users_path, &h.download_security_path, &h.node_status_path, &h.goodbye_display,
        &h.offhook_command, &h.node_text, &h.board_name, &caller_log_state.caller_log_path}) {
    freestr(*t);
  }
  for (StoredText& macro : h.sysop_macros) freestr(macro);
}
