// Opening and closing the serial port: which port there is (the port table and
// the COMBASE, COMIRQ and NO16550 settings), the caller's line behind it, DTR,
// and the carrier. The speed and character format are never touched: the host
// left them as the caller's connection needs them.
#include <string>

#include "kit/comm/serial.h"
#include "kit/comm/serial_internal.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/startup/door_state.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/line.h"
#include "platform/settings.h"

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
  if (door.port_number < 1 || door.port_number > 8) {
    door.port_number = 0;
    return;
  }
  const PortDefault& d = PortTable[door.port_number - 1];
  door.com_base = setting_or(settings.combase, d.base);
  door.com_irq = setting_or(settings.comirq, d.irq);
  if (door.com_base == 0 || door.com_irq == 0 || door.com_irq > HighestIrq) door.port_number = 0;
}

// Opens the caller's line. One that cannot be opened is a mistake in the host's set-up, not a caller
// who hung up: the fatal path, naming the line and the system's reason, with the host's files untouched.
void open_line() {
  const std::string& comdev = settings.comdev;
  door.port_open = line_open(comdev, door.port_number);
  if (door.port_open) return;
  std::string name = comdev.empty() ? "/dev/ttyS" + std::to_string(door.port_number - 1) : comdev;
  door.port_number = 0;
  // The name and the reason go in as macro values, so that nothing in them is taken for a macro.
  error_exit(line_open_error().empty() ? "Can't open the caller's line [$3$]"
                                       : "Can't open the caller's line [$3$]: $4$",
             {.text3 = name, .text4 = line_open_error()});
}

void set_up() {
  door.paused = false;
  find_port();
  ring_empty(door.rx);
  ring_empty(door.tx);
  if (door.port_number == 0) return;
  open_line();
  if (door.port_number != 0) line_set_dtr(true);
}

}  // namespace

bool com_has_port() { return door.port_number >= 1 && door.port_number <= 8 && door.port_open; }

bool com_direct() { return com_has_port() && door.com_installed; }

void com_open() {
  if (door.local_connect) door.port_number = 0;
  set_up();
  door.com_set_up = true;
  if (door.use_bios || !com_has_port()) return;
  door.com_installed = true;
  door.com_fifo = !settings.no16550;
  ring_empty(door.rx);
}

void com_close() {
  if (com_direct()) com_drain();
  door.com_installed = false;
  door.com_fifo = false;
  if (door.port_open) line_restore();
  door.use_bios = true;
}

bool com_carrier() {
  if (!com_has_port() || door.line_stalled) return false;
  if (!com_direct()) com_bios_poll();
  return line_carrier();
}

void com_lower_dtr() {
  if (com_has_port()) line_set_dtr(false);
}

void com_raise_dtr() {
  if (com_has_port()) line_set_dtr(true);
}
