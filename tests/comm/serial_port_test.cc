// Finding the port (the port table, COMBASE, COMIRQ, NO16550), BIOS mode, and
// closing and reopening the driver.
#include <string>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "platform/settings.h"
#include "tests/comm/com_fixture.h"

namespace {

using PortTest = ComTest;

// The expected state after opening one port with given overrides. An unset variable reaches the
// settings as an empty string, so the table's values then apply.
struct PortCase {
  int port;
  const char* combase;  // nullptr: unset
  const char* comirq;
  bool has_port;
  std::uint16_t base;
  std::uint16_t irq;
};

TEST_F(PortTest, PortTableAndEnvironment) {
  // A port needs both a base and a usable interrupt. COM5 and COM6 have neither by default, so one
  // override alone leaves them without a port, while 760 (0x2F8) with 3 makes COM6 work. Numbers
  // outside the table, 0 and 9, give 0xFFFF for both.
  const PortCase cases[] = {
      {1, nullptr, nullptr, true, 0x3F8, 4},
      {2, nullptr, nullptr, true, 0x2F8, 3},
      {3, nullptr, nullptr, true, 0x3E8, 4},
      {4, nullptr, nullptr, true, 0x2E8, 3},
      {7, nullptr, nullptr, true, 0x2E8, 5},
      {8, nullptr, nullptr, true, 0x3E8, 5},
      {1, "1016", nullptr, true, 0x3F8, 4},  // decimal
      {1, "3F8", nullptr, true, 38, 4},      // only the digits count
      {1, "", nullptr, true, 0x3F8, 4},
      {1, "none", nullptr, true, 0x3F8, 4},
      {3, nullptr, "IRQ5", true, 0x3E8, 5},
      {5, nullptr, nullptr, false, 0, 0},
      {5, "1016", nullptr, false, 1016, 0},
      {6, nullptr, "4", false, 0, 4},
      {6, "760", "3", true, 760, 3},
      {1, nullptr, "9", false, 0x3F8, 9},  // beyond the first interrupt controller
      {0, nullptr, nullptr, false, 0xFFFF, 0xFFFF},
      {9, nullptr, nullptr, false, 0xFFFF, 0xFFFF},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "COM" << c.port << " COMBASE=" << (c.combase ? c.combase : "-")
                                    << " COMIRQ=" << (c.comirq ? c.comirq : "-"));
    reset_kit();
    // The overrides must be in place before the port is opened, because opening is when they are
    // read.
    settings.combase = c.combase != nullptr ? c.combase : "";
    settings.comirq = c.comirq != nullptr ? c.comirq : "";
    open_port(true, c.port);
    EXPECT_EQ(serial.com_base, c.base);
    EXPECT_EQ(serial.com_irq, c.irq);
    EXPECT_EQ(call.port_number != 0, c.has_port);
    EXPECT_EQ(memory_line.is_open, c.has_port);
    com_send("hi");
    // Sending without a port discards the text quietly, so callers need not check for one first.
    EXPECT_EQ(memory_line.from_door, c.has_port ? "hi" : "");
    EXPECT_EQ(com_carrier(), c.has_port);
  }
}

TEST_F(PortTest, No16550LeavesTheFifoAlone) {
  for (const bool no16550 : {false, true}) {
    SCOPED_TRACE(no16550 ? "NO16550" : "FIFO");
    reset_kit();
    settings.no16550 = no16550;
    open_port(true);
    EXPECT_EQ(serial.com_fifo, !no16550);
    com_close();
    // Closing clears the flag in both cases, whatever the setting was.
    EXPECT_FALSE(serial.com_fifo);
  }
}

TEST_F(PortTest, LocalConnectionHasNoPort) {
  run.local_connect = true;
  // A valid port number is set on purpose, so the zero checked below can only come from com_open.
  call.port_number = 1;
  serial.use_bios = false;
  com_open();
  EXPECT_EQ(call.port_number, 0);
  EXPECT_EQ(memory_line.opens, 0);
  com_send("x");
  EXPECT_FALSE(com_char_ready());
  EXPECT_FALSE(com_carrier());
  // With no port there is never a carrier, so a read returns the code at once instead of waiting
  // for a key.
  EXPECT_EQ(com_read_char(), NoCarrierCode);
}

// A line that cannot be opened is a set-up error of the host: the fatal path, naming the line.
TEST_F(PortTest, LineThatCannotBeOpenedIsFatal) {
  memory_line.open_fails = true;
  // The open runs in a child process, so its exit with code 99 does not end the test. The message
  // is then read back from the file the child left in the directory.
  EXPECT_EXIT(open_port(true), ::testing::ExitedWithCode(99), "");
  EXPECT_NE(read_file("$door.err").find("\r\n Error: Can't open the caller's line [/dev/ttyS0]\r\n"),
            std::string::npos)
      << read_file("$door.err");
}

TEST_F(PortTest, OpenRaisesDtrInBothModes) {
  for (bool direct : {true, false}) {
    reset_kit();
    // Lowered first, so that finding it high afterwards proves that opening raised it.
    memory_line.dtr = false;
    open_port(direct);
    EXPECT_TRUE(memory_line.dtr);
    com_lower_dtr();
    EXPECT_FALSE(memory_line.dtr);
    EXPECT_EQ(memory_line.dtr_drops, 1);
    com_raise_dtr();
    EXPECT_TRUE(memory_line.dtr);
  }
}

TEST_F(PortTest, BiosModePassesEveryByteUnchanged) {
  open_port(false);
  call.strip_high_bit = true;
  std::string all;
  // The full range includes 11, 19 and 227, which direct mode would act on or drop, as well as
  // bytes above 127 that bit stripping would change.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  memory_line.to_door = all;
  EXPECT_EQ(received(), all);  // no pause byte, Ctrl-K or 227 rule, no bit-7 stripping
  EXPECT_FALSE(serial.paused);
  memory_line.accept_per_write = 7;  // a slow line still gets the whole text before com_send returns
  // BIOS mode keeps nothing in the ring: com_send itself repeats the write until all is taken,
  // here 36 writes of 7 bytes and a last one of 3.
  com_send(all.substr(0, 255));
  EXPECT_EQ(memory_line.from_door, all.substr(0, 255));
  EXPECT_EQ(serial.tx.count, 0);
  com_drain();
  com_wait_room();
  // Since nothing was queued, neither the drain nor the wait for room has anything to wait for.
  EXPECT_EQ(memory_clock_waited_ms(), 0);
}

TEST_F(PortTest, BiosModeReadWithoutDataOrCarrier) {
  open_port(false);
  memory_line.carrier = false;
  EXPECT_EQ(com_read_char(), NoCarrierCode);
  memory_line.to_door = "k";
  EXPECT_EQ(com_read_char(), 'k');  // a byte already received still comes out
}

TEST_F(PortTest, BiosSendToAStalledLineGivesUpAfterAMinute) {
  open_port(false);
  memory_line.accept_per_write = 0;
  // With no ring to leave the text in, com_send itself waits the minute and then gives the line
  // up. The later send must add no second minute.
  com_send("stuck");
  EXPECT_GE(memory_clock_waited_ms(), 60000);
  EXPECT_LT(memory_clock_waited_ms(), 61000);
  EXPECT_FALSE(com_carrier());
  com_send("more");  // a dead line takes no more time
  EXPECT_LT(memory_clock_waited_ms(), 61000);
}

TEST_F(PortTest, CloseDrainsOnceAndTheSecondCloseDoesNothing) {
  open_port(true);
  memory_line.accept_per_write = 4;
  // The first four bytes leave during the send; the other twelve stay queued, and com_close has to
  // drain them before it lets the driver go.
  com_send("drained at close");
  com_close();
  EXPECT_EQ(memory_line.from_door, "drained at close");
  EXPECT_TRUE(serial.use_bios);
  EXPECT_FALSE(serial.com_installed);
  EXPECT_TRUE(memory_line.is_open);  // kept for a program run for the caller
  // The waited time is noted so that the second close can be shown to wait for nothing and send
  // nothing again.
  long waited = memory_clock_waited_ms();
  com_close();
  EXPECT_EQ(memory_clock_waited_ms(), waited);
  EXPECT_TRUE(serial.use_bios);
  EXPECT_EQ(memory_line.from_door, "drained at close");
}

TEST_F(PortTest, ReopenIsInBiosModeAndReadsTheEnvironmentAgain) {
  open_port(true);
  // Closing leaves use_bios set, and the plain com_open below does not clear it, so the port comes
  // back in BIOS mode although it was first opened in direct mode.
  com_close();
  com_open();
  EXPECT_TRUE(serial.use_bios);
  EXPECT_FALSE(serial.com_installed);
  memory_line.to_door = "\x13";
  EXPECT_EQ(received(), "\x13");  // BIOS mode: Ctrl-S is a plain byte
  com_close();
  // Interrupt 12 lies beyond the first interrupt controller, so the reopened port is refused and
  // its number cleared, which shows that the setting is read at each open.
  settings.comirq = "12";
  com_open();
  EXPECT_EQ(call.port_number, 0);
}

}  // namespace
