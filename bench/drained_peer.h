// The caller's line of the benchmarks: a socketpair whose far end a thread
// reads and throws away as fast as it can, until the near end closes, and the
// kit's serial driver opened on the near end for a modem call.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "door/door_state.h"
#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/startup/startup.h"
#include "platform/clock.h"
#include "platform/line.h"
#include "platform/memory/memory_console.h"
#include "platform/settings.h"

struct DrainedPeer {
  int near_fd = -1;
  int far_fd = -1;
  std::thread reader;
  DrainedPeer() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    near_fd = sv[0];
    far_fd = sv[1];
    reader = std::thread([fd = far_fd] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPeer() {
    shutdown(near_fd, SHUT_RDWR);
    reader.join();
    close(near_fd);
    close(far_fd);
  }
  DrainedPeer(const DrainedPeer&) = delete;
  DrainedPeer& operator=(const DrainedPeer&) = delete;
};

// A fresh kit on the POSIX line and clock whose caller is the peer, with the interrupt
// driver (direct) or the BIOS driver; the local screen is the in-memory console.
inline void open_line_to(const DrainedPeer& peer, bool direct) {
  set_clock_ops(nullptr);  // real waits for room
  set_line_ops(nullptr);   // the POSIX line
  memory_console_install();
  reset_door_state();
  install_kit_hooks();
  run.local_connect = false;
  call.port_number = 1;
  serial.use_bios = !direct;
  settings.comdev = "fd:" + std::to_string(peer.near_fd);
  com_open();
}

// Sends what is still queued and closes the line.
inline void close_line() {
  com_drain();
  com_close();
  line_close();
}
