// The sysop function keys: the extended keys of the local keyboard that steer
// the call (lock-out, disconnect, time, flags, capture, input file, macros,
// shell, chat) and the status-line page each one leaves on the screen.
#pragma once

#include <cstdint>

// BIOS scan codes of the sysop keys, as the keyboard delivers them after a 0 byte.
constexpr std::uint8_t ScanF1 = 0x3B;
constexpr std::uint8_t ScanF2 = 0x3C;
constexpr std::uint8_t ScanF3 = 0x3D;
constexpr std::uint8_t ScanF4 = 0x3E;
constexpr std::uint8_t ScanF5 = 0x3F;
constexpr std::uint8_t ScanF6 = 0x40;
constexpr std::uint8_t ScanF7 = 0x41;
constexpr std::uint8_t ScanF8 = 0x42;
constexpr std::uint8_t ScanF9 = 0x43;
constexpr std::uint8_t ScanF10 = 0x44;
constexpr std::uint8_t ScanHome = 0x47;
constexpr std::uint8_t ScanUp = 0x48;
constexpr std::uint8_t ScanPgUp = 0x49;
constexpr std::uint8_t ScanDown = 0x50;
constexpr std::uint8_t ScanPgDn = 0x51;
constexpr std::uint8_t ScanShiftF1 = 0x54;
constexpr std::uint8_t ScanShiftF10 = 0x5D;
constexpr std::uint8_t ScanAltA = 0x1E;
constexpr std::uint8_t ScanAltB = 0x30;
constexpr std::uint8_t ScanAltF = 0x21;
constexpr std::uint8_t ScanAltI = 0x17;
constexpr std::uint8_t ScanAltM = 0x32;
constexpr std::uint8_t ScanAltN = 0x31;
constexpr std::uint8_t ScanAltP = 0x19;
constexpr std::uint8_t ScanAltX = 0x2D;

// The local keyboard has just delivered the 0 of an extended key: reads its scan code and acts on it.
void poll_sysop_key();

// Performs the action of a scan code (none for an unknown one), then redraws the status line.
void sysop_key(std::uint8_t scan);

// F5: the command processor of COMSPEC as the sysop's shell; the call waits and goes on after it.
void dos_shell();

// Alt-I: starts taking keys from a text file the sysop names, or stops when it already does.
void sysop_input_from_file();

// F2: the caller's security level becomes 0 and the call ends (not on a local call).
void lock_out();
