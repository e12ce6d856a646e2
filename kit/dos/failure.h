// The one fatal path and the verifying operations that lead to it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/macro_arguments.h"
#include "kit/util/short_string.h"

// The count of invalid answers that ends the call (count_input_error).
struct InputGuards {
  std::int16_t input_errors = 0;
};

extern InputGuards input_guards;

// Writes the $door.err entry, tells the caller and the sysop, closes the port and the capture,
// gives the sysop 15 seconds (when there is a console to read), and ends with exit code 99.
// A failure met on the way is shown after the message, and the path goes on. The message's
// arguments fill its $2$ to $8S$.
[[noreturn]] void fatal_exit(std::string_view message, const MacroArguments& arguments = NoArguments);

// The file the next fatal error concerns: its host path follows the message in $door.err and on the
// console.
void fatal_names_file(std::string_view dos_name);

// error_exit of a message about the file of that DOS name.
[[noreturn]] void file_error_exit(std::string_view message, std::string_view dos_name,
                                  const MacroArguments& arguments = NoArguments);

// Two bells and a line break on the local console, then fatal_exit of "Error: " + message.
[[noreturn]] void error_exit(std::string_view message, const MacroArguments& arguments = NoArguments);

// "[$5W$] Can't open: $3$" with the code and the DOS layer's current file name.
[[noreturn]] void cant_open_exit(std::uint16_t code);

// dos_open, or cant_open_exit(code) when it fails.
std::int16_t open_or_exit(std::string_view name, int access, std::uint16_t code);

void write_exact(std::int16_t handle, const void* buffer, std::uint16_t count);
// dos_set_length, or the fatal write failure report (a write of no bytes, CX=0) when it fails.
void set_length_exact(std::int16_t handle, std::int32_t length);
void read_exact(std::int16_t handle, void* buffer, std::uint16_t count);
void read_record(std::string_view name, std::uint16_t record, void* buffer, std::uint16_t size);
void write_record(std::int16_t handle, std::uint16_t record, const void* buffer, std::uint16_t size);
void write_record_named(std::string_view name, std::uint16_t record, const void* buffer, std::uint16_t size);

// Counts an invalid answer; at the limit the call ends with "Excessive Input Errors!". 0 or less resets.
void count_input_error(std::int16_t limit);

// Empties a command longer than 125 characters after logging the three warning lines.
void check_command_length(ShortString& command);

// Opens the debug capture file for appending; debug_capture := success.
void capture_open();
void capture_close();

// The run-time error report: "Runtime error: " code " PC=" segment ":" offset, through fatal_exit.
[[noreturn]] void runtime_error_exit(int code, std::uint32_t address);

// The run-time error report of an I/O error on a file: the report, then " on file [" name "]".
[[noreturn]] void runtime_file_error_exit(int code, std::uint32_t address, std::string_view dos_name);
