// The fuzz targets' fresh kit on the in-memory platform: a local call of a caller
// with 60 minutes from 14:00 and a 23-line page, whose output goes to the local
// screen. Without keys the one-minute keyboard time-out ends the call, so no
// target can wait for ever.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "door/door_state.h"
#include "kit/host/call_state.h"
#include "kit/startup/startup.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"

// Bit 0 of flags turns colour on.
inline void fuzz_kit_reset(std::uint8_t flags) {
  memory_clock_install(LocalTime{1991, 11, 28, 14, 5, 0, 0});
  memory_console_install();
  memory_line_install();
  reset_door_state();
  install_kit_hooks();
  call.exchange.bytes[ExDisplay] = '-';
  set_record_word(call.exchange.bytes, ExMinutesAllowed, 60);
  set_record_word(call.exchange.bytes, ExLoginMinute, 14 * 60);
  call.user.bytes[UsPageLength] = 23;
  call.host.keyboard_timeout = 1;
  call.graphics = (flags & 1) != 0;
}

// The fuzz bytes as keys typed at the local keyboard, without extended keys: the sysop's
// keys would open a chat or a shell that wait for the sysop, not for the time-out.
inline void fuzz_kit_keys(const std::uint8_t* data, std::size_t size) {
  memory_console.keys.assign(reinterpret_cast<const char*>(data), size);
  std::erase(memory_console.keys, '\0');
}

// A scratch folder as the current directory, made once per fuzzing run.
inline const std::string& fuzz_scratch_dir() {
  static const std::string dir = [] {
    char templ[] = "/tmp/zelvan-fuzz.XXXXXX";
    const char* made = mkdtemp(templ);
    if (made == nullptr || chdir(made) != 0) __builtin_trap();
    return std::string(made);
  }();
  return dir;
}
