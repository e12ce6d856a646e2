// The carrier watch and the hang-up.
#include "kit/comm/carrier.h"

#include <cstdio>
#include <string>

#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "platform/line.h"
#include "tests/comm/com_fixture.h"

namespace {

// The in-memory line with a carrier that comes back after it was looked at `carrier_back_after` times,
// and the waited time noted when DTR drops.
LineOps wrapped_ops;
int carrier_looks = 0;
// -1 means the carrier stays as the test set it. With 1, the first look still finds it lost and
// the second finds it back.
int carrier_back_after = -1;
long waited_at_dtr_drop = -1;

bool counting_carrier() {
  ++carrier_looks;
  if (carrier_back_after >= 0 && carrier_looks > carrier_back_after) memory_line.carrier = true;
  return memory_line_ops()->carrier();
}

// The time is noted before the call is passed on, and for a drop alone, so raising DTR later
// leaves the reading as it was.
void noting_set_dtr(bool on) {
  if (!on) waited_at_dtr_drop = memory_clock_waited_ms();
  memory_line_ops()->set_dtr(on);
}

class CarrierTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    wrapped_ops = *memory_line_ops();
    wrapped_ops.carrier = counting_carrier;
    wrapped_ops.set_dtr = noting_set_dtr;
    carrier_looks = 0;
    carrier_back_after = -1;
    waited_at_dtr_drop = -1;
    set_line_ops(&wrapped_ops);
    savestr(caller_log_state.caller_log_path, dir + "/CALLER");
    open_port(true);
  }
};

struct CarrierCase {
  const char* name;
  char mode_letter;
  bool logoff_before;
  std::int16_t exit_state;
  int back_after;  // carrier looks before it returns; -1 never
  bool waits;      // the one-second wait
  bool logged;
};

TEST_F(CarrierTest, LossEndsTheCallAndIsLoggedOnlyWhenItLasts) {
  const CarrierCase cases[] = {
      {"mode -: a lasting loss is logged", '-', false, -99, -1, true, true},
      {"mode N: logged too", 'N', false, -99, -1, true, true},
      {"mode R: ends without a line", 'R', false, -99, -1, true, false},
      {"back within the second: ends without a line", '-', false, -99, 1, true, false},
      {"already logging off: no wait, no line", '-', true, -99, -1, false, false},
      {"after logoff processing: no wait, no line", '-', false, -85, -1, false, false},
  };
  for (const CarrierCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir + "/CALLER").c_str());
    memory_line.from_door.clear();
    run.mode_letter = c.mode_letter;
    run.logoff = c.logoff_before;
    run.exit_state = c.exit_state;
    memory_line.carrier = false;
    carrier_looks = 0;
    carrier_back_after = c.back_after;
    long before = memory_clock_waited_ms();
    check_carrier();
    long waited = memory_clock_waited_ms() - before;
    // The line end before the log line checks the carrier again: the nested check must neither wait
    // nor log a second time. The cases run one after another, so a guard left held fails the next.
    EXPECT_TRUE(run.logoff);
    if (c.waits) {
      EXPECT_GE(waited, 1000);
      EXPECT_LT(waited, 1100);
    } else {
      EXPECT_EQ(waited, 0);
    }
    std::string log = read_file("CALLER");
    EXPECT_EQ(log.find("      Carrier Lost ...") != std::string::npos, c.logged) << log;
    EXPECT_EQ(memory_line.from_door.find("Carrier Lost ...") != std::string::npos, c.logged);
    // The line is ended first, so that the notice starts a line of its own.
    if (c.logged) {
      EXPECT_EQ(memory_line.from_door.rfind("\r\n", memory_line.from_door.find("Carrier Lost")), 0u)
          << memory_line.from_door;
    }
  }
}

TEST_F(CarrierTest, LoggedOncePerRun) {
  run.mode_letter = '-';
  memory_line.carrier = false;
  check_carrier();
  check_carrier();
  std::string log = read_file("CALLER");
  EXPECT_EQ(log.find("Carrier Lost"), log.rfind("Carrier Lost"));
  EXPECT_NE(log.find("Carrier Lost"), std::string::npos);
}

TEST_F(CarrierTest, PresentCarrierOrLocalCallChangesNothing) {
  check_carrier();
  EXPECT_FALSE(run.logoff);
  memory_line.carrier = false;
  run.local_connect = true;
  check_carrier();
  EXPECT_FALSE(run.logoff);
  EXPECT_EQ(memory_clock_waited_ms(), 0);
}

TEST_F(CarrierTest, HangUpWaitsLongerWhenTheSpeedsDiffer) {
  const struct {
    const char* port_speed;
    const char* connect_speed;
    long before_drop;  // ms waited before DTR drops (about)
  } cases[] = {{"2400 ", "2400 ", 500}, {"19200", "2400 ", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port_speed);
    set_record_text(call.exchange.bytes, ExPortSpeed, 5, c.port_speed);
    set_record_text(call.exchange.bytes, ExConnectSpeed, 5, c.connect_speed);
    memory_line.accept_per_write = 0;
    com_send("still queued");
    long start = memory_clock_waited_ms();
    memory_line.accept_per_write = -1;
    hang_up();
    EXPECT_NE(memory_line.from_door.find("still queued"), std::string::npos);  // drained first
    EXPECT_FALSE(memory_line.dtr);
    long before = waited_at_dtr_drop - start;
    EXPECT_GE(before, c.before_drop);
    EXPECT_LT(before, c.before_drop + 50);
    long after = memory_clock_waited_ms() - waited_at_dtr_drop;
    EXPECT_GE(after, 500);
    EXPECT_LT(after, 550);
    com_raise_dtr();
  }
}

// A caller that stops reading while the carrier stays is logged as a stalled line; when the carrier is
// gone as well, as a lost carrier.
TEST_F(CarrierTest, ACallerThatStopsReadingIsLoggedAsAStall) {
  for (bool carrier : {true, false}) {
    SCOPED_TRACE(carrier);
    std::remove((dir + "/CALLER").c_str());
    run.logoff = false;
    serial.line_stalled = false;
    run.mode_letter = '-';
    memory_line.carrier = true;
    memory_line.accept_per_write = 0;
    for (int i = 0; i < 100 && !serial.line_stalled; ++i) com_send(std::string(200, 's'));
    ASSERT_TRUE(serial.line_stalled);
    memory_line.carrier = carrier;
    check_carrier();
    EXPECT_TRUE(run.logoff);
    const std::string log = read_file("CALLER");
    EXPECT_EQ(carrier, log.find("Line Stalled: the caller took no output for 60 s") != std::string::npos)
        << log;
    EXPECT_EQ(carrier, log.find("Carrier Lost") == std::string::npos) << log;
    memory_line.accept_per_write = -1;
  }
}

}  // namespace
