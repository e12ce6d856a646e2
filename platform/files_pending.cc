// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "platform/files.h"

// Lets callers of the file layer link while touching no file and keeping no state: a function with
// a result returns its type's empty or zero value, and no argument is read or written.
std::string resolve_dos_path(std::string_view dos_name) { return {}; }
int file_open(std::string_view dos_name, int access, int* dos_error) { return {}; }
int file_create(std::string_view dos_name, int* dos_error) { return {}; }
// The count is 0 for any request, with buffer and *dos_error left as the caller had them.
int file_read(int fd, void* buffer, int count, int* dos_error) { return {}; }
int file_write(int fd, const void* buffer, int count, int* dos_error) { return {}; }
std::int64_t file_seek(int fd, std::int64_t offset, int method, int* dos_error) { return {}; }
void file_close(int fd) {}
void file_lock_for_append(int fd) {}
bool file_delete(std::string_view dos_name) { return {}; }
// False for every name, even one just passed to file_create.
bool file_exists(std::string_view dos_name) { return {}; }
bool file_rename(std::string_view from, std::string_view to) { return {}; }
std::string current_directory() { return {}; }
void files_fail_call(int n, int dos_error) {}
