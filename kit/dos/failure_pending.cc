// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/dos/failure.h"

// Bodies of two kinds for the fatal path and the checks around it: the functions declared noreturn
// abort the process, because returning from one is undefined behaviour, and the others hand
// control straight back without doing anything.
[[noreturn]] void fatal_exit(std::string_view message) { std::abort(); }
[[noreturn]] void error_exit(std::string_view message) { std::abort(); }
[[noreturn]] void cant_open_exit(std::uint16_t code) { std::abort(); }
std::int16_t open_or_exit(std::string_view name, int access, std::uint16_t code) { return {}; }
void write_exact(std::int16_t handle, const void* buffer, std::uint16_t count) {}
// Returns with the buffer as the caller left it.
void read_exact(std::int16_t handle, void* buffer, std::uint16_t count) {}
void read_record(std::string_view name, std::uint16_t record, void* buffer, std::uint16_t size) {}
void write_record(std::int16_t handle, std::uint16_t record, const void* buffer, std::uint16_t size) {}
void write_record_named(std::string_view name, std::uint16_t record, const void* buffer, std::uint16_t size) {}
void count_input_error(std::int16_t limit) {}
// The command keeps its text, whatever its length.
void check_command_length(ShortString& command) {}
void capture_open() {}
void capture_close() {}
[[noreturn]] void runtime_error_exit(int code, std::uint32_t address) { std::abort(); }
