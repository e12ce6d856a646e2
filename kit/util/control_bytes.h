// The control bytes the kit acts on, named once: in what the caller and the sysop type, in
// display and text files, and in what a program writes to its window.
#pragma once

#include <cstdint>

constexpr std::uint8_t Bell = 0x07;
constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CtrlK = 0x0B;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t CtrlZ = 0x1A;
constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Delete = 0x7F;
