// Node status and chat requests, interim form: create_empty_file makes the
// signal files the host looks for (ENDPCB); chat requests from other nodes are
// not looked for yet, so chat_request_poll does nothing until the node status
// file is read.
#include "kit/sysop/node_status.h"

#include "kit/dos/dos_calls.h"

void create_empty_file(std::string_view name) {
  std::int16_t handle = dos_create(name);
  if (handle != -1) dos_close(handle);
}

void chat_request_poll() {}
