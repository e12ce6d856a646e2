// Opening and closing the serial port: which port there is (the port table and
// the COMBASE, COMIRQ and NO16550 settings), the caller's line behind it, DTR,
// and the carrier. The speed and character format are never touched: the host
// left them as the caller's connection needs them.
#include <string>

#include "kit/comm/serial.h"
#include "kit/comm/serial_internal.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/line.h"
#include "platform/settings.h"

SerialState serial;

namespace {

struct PortDefault {
  std::uint16_t base;
  std::uint16_t irq;
};

// COM1..COM8 when the environment gives no value; ports 5 and 6 need both values.
constexpr PortDefault PortTable[8] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3},
                                      {0, 0},     {0, 0},     {0x2E8, 5}, {0x3E8, 5}};

// Only the first interrupt controller's lines have vectors and mask bits.
constexpr std::uint16_t HighestIrq = 7;

std::uint16_t setting_or(const std::string& setting, std::uint16_t fallback) {
  std::uint16_t value = digits_to_word(setting);
  return value != 0 ? value : fallback;
}

// Finds the port's base and IRQ; without both (or with an IRQ beyond the table) there is no port.
void find_port() {
  if (call.port_number < 1 || call.port_number > 8) {
    call.port_number = 0;
    return;
  }
  const PortDefault& d = PortTable[call.port_number - 1];
  serial.com_base = setting_or(settings.combase, d.base);
  serial.com_irq = setting_or(settings.comirq, d.irq);
  if (serial.com_base == 0 || serial.com_irq == 0 || serial.com_irq > HighestIrq) call.port_number = 0;
}

// Opens the caller's line. One that cannot be opened is a mistake in the host's set-up, not a caller
// who hung up: the fatal path, naming the line and the system's reason, with the host's files untouched.
void open_line() {
  const std::string& comdev = settings.comdev;
  serial.port_open = line_open(comdev, call.port_number);
  if (serial.port_open) return;
  std::string name = comdev.empty() ? line_device_of_port(call.port_number) : comdev;
  call.port_number = 0;
  // The name and the reason go in as macro values, so that nothing in them is taken for a macro.
  error_exit(line_open_error().empty() ? "Can't open the caller's line [$3$]"
                                       : "Can't open the caller's line [$3$]: $4$",
             {.text3 = name, .text4 = line_open_error()});
}

void set_up() {
  serial.paused = false;
  find_port();
  ring_empty(serial.rx);
  ring_empty(serial.tx);
  if (call.port_number == 0) return;
  open_line();
  if (call.port_number != 0) line_set_dtr(true);
}

}  // namespace

bool com_has_port() { return call.port_number >= 1 && call.port_number <= 8 && serial.port_open; }

bool com_direct() { return com_has_port() && serial.com_installed; }

void com_open() {
  if (run.local_connect) call.port_number = 0;
  set_up();
  serial.com_set_up = true;
  if (serial.use_bios || !com_has_port()) return;
  serial.com_installed = true;
  serial.com_fifo = !settings.no16550;
  ring_empty(serial.rx);
}

void com_close() {
  if (com_direct()) com_drain();
  serial.com_installed = false;
  serial.com_fifo = false;
  if (serial.port_open) line_restore();
  serial.use_bios = true;
}

bool com_carrier() {
  if (!com_has_port() || serial.line_stalled) return false;
  if (!com_direct()) com_bios_poll();
  return line_carrier();
}

void com_lower_dtr() {
  if (com_has_port()) line_set_dtr(false);
}

void com_raise_dtr() {
  if (com_has_port()) line_set_dtr(true);
}
