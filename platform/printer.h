// The printer: printer n is the file or device in $LPT<n> (default /dev/lp<n-1>),
// opened for appending at the first character and kept open.
#pragma once

#include <cstdint>

// LPT1 .. LPT9.
constexpr int PrinterCount = 9;

// Prints one character on printer n (1 = the first); false is the printer's time-out.
bool printer_put(int printer_number, std::uint8_t c);

// Closes any open printer.
void printer_close();
