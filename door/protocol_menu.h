// The protocol menu and the transfer of the offered file.
#pragma once

#include <cstdint>
#include <string_view>

// Lets the caller pick a protocol, estimates the transfer and runs it; sets offer_again and goodbye.
// Choice N, carrier loss or too little time before the event end the program.
void protocol_menu_and_transfer();

// How the command processor is run for a transfer: the program, its command tail, and the 16-bit
// result (low byte the exit code).
using DriverRun = std::uint16_t (*)(std::string_view program, std::string_view parameters);

// Replaces the run of the driver (for tests); nullptr puts the door's own back.
void set_driver_run(DriverRun run);
