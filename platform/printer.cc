// The printer: printer n is the file or device named by $LPT<n>, or /dev/lp<n-1>
// when that is unset. It is opened for appending at its first character and kept
// open for the run. A printer that cannot be opened, or that takes no byte within
// a short wait, has timed out, as a BIOS printer call would report.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/settings.h"

namespace {

constexpr int BusyWaitMs = 500;  // how long a busy device may hold one byte

struct OpenPrinter {
  int fd = -1;
};

OpenPrinter printers[PrinterCount + 1];

// Opens printer n: a path from $LPT<n> may be a plain file and is created when missing;
// the default device is never created.
int open_printer(int n) {
  std::string path = settings.lpt[n - 1];
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (path.empty()) {
    path = "/dev/lp" + std::to_string(n - 1);
  } else {
    flags |= O_CREAT;
  }
  return open(path.c_str(), flags, 0644);
}

// Writes one byte, waiting a little for a busy device; false when it was not taken.
bool write_byte(int fd, std::uint8_t c) {
  for (;;) {
    ssize_t n = write(fd, &c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, BusyWaitMs) > 0 && (p.revents & POLLOUT)) continue;
    }
    return false;
  }
}

}  // namespace

bool printer_put(int printer_number, std::uint8_t c) {
  if (printer_number < 1 || printer_number > PrinterCount) return false;
  OpenPrinter& printer = printers[printer_number];
  if (printer.fd < 0) printer.fd = open_printer(printer_number);
  if (printer.fd < 0) return false;
  if (write_byte(printer.fd, c)) return true;
  // A failed printer is reopened the next time the sysop switches the echo back on.
  close(printer.fd);
  printer.fd = -1;
  return false;
}

void printer_close() {
  for (OpenPrinter& printer : printers) {
    if (printer.fd >= 0) close(printer.fd);
    printer.fd = -1;
  }
}
