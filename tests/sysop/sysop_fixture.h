// A call as the sysop keys see it: a caller on the in-memory line, the local
// screen on, an hour allowed from 14:05, and the caller log in the scratch
// directory.
#pragma once

#include <cstdio>
#include <string>

#include "kit/comm/serial.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"
#include "tests/host/host_texts.h"
#include "tests/support/kit_test.h"

class SysopTest : public KitTest {
 protected:
  static constexpr std::int16_t LoginMinute = 14 * 60 + 5;

  void SetUp() override {
    KitTest::SetUp();
    fresh_call();
  }
  void TearDown() override {
    free_host_texts();
    KitTest::TearDown();
  }
  // The start of every case: a modem call with the local display on and a caller log.
  void fresh_call() {
    free_host_texts();
    reset_kit();
    std::remove((dir + "/CALLER").c_str());
    set_record_text(call.exchange.bytes, ExDisplay, 2, "-1");
    set_record_text(call.exchange.bytes, ExPrinter, 2, " 0");
    set_record_text(call.exchange.bytes, ExPageBell, 2, " 0");
    set_record_text(call.exchange.bytes, ExCallerAlarm, 2, " 0");
    call.exchange.bytes[ExSysopNext] = ' ';
    set_record_word(call.exchange.bytes, ExLoginMinute, LoginMinute);
    set_record_word(call.exchange.bytes, ExMinutesAllowed, 60);
    savestr(caller_log_state.caller_log_path, "CALLER");
    open_memory_line();
  }
  std::string caller_log() { return read_file("CALLER"); }
  // What the caller's line received, as text.
  static std::string to_caller() { return memory_line.from_door; }
};
