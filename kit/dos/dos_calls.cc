// The DOS handle calls of the kit: open, create, read, write, seek, close,
// delete, exists and rename, the names recorded per handle, and the report step
// that turns every failed open, create, read, write or seek into one line of the
// diagnostic output, and a second with the host path that was tried, followed by
// the 3-second pause.
//
// The layer's request block is the one process-wide `dos` record; the calls
// themselves go to platform/files, whose descriptors are the kit's handles.
#include "kit/dos/dos_calls.h"

#include "kit/util/control_bytes.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/files.h"

DosLayer dos;

namespace {

constexpr std::int32_t ReportPauseMs = 3000;
constexpr int FirstNamedHandle = 2;
constexpr int LastNamedHandle = 10;

// Operation names by report code.
enum DosOperation { OpOpen, OpCreate, OpClose, OpTimes, OpRead, OpWrite, OpRseek, OpLseek, OpLock, OpUnlock };
constexpr std::string_view OperationNames[] = {"OPEN",  "CREAT", "CLOSE", "TIMES", "READ",
                                               "WRITE", "RSEEK", "LSEEK", "LOCK",  "UNLCK"};

struct ErrorText {
  int code;
  std::string_view text;
};

// The DOS errors the report line names in words; any other shows as its number.
constexpr ErrorText ErrorTexts[] = {
    {DosFileNotFound, "FILE NOT FOUND"},
    {DosPathNotFound, "DIR NOT FOUND"},
    {DosAccessDenied, "ACCESS DENIED"},
};

ShortString dos_error_text(int code) {
  for (const ErrorText& e : ErrorTexts)
    if (e.code == code) return short_text(e.text);
  return int_to_text(static_cast<std::int16_t>(code));
}

// Makes a name the current file name: cut to 64 characters and trailing blanks and controls removed.
// False when nothing is left, so that the call is not made.
bool dos_prepare_name(std::string_view name) {
  set_text(dos.current_name, name, DosNameCapacity);
  trim_right(dos.current_name);
  return dos.current_name.length > 0;
}

// The report step for a call that failed with `code`: the line, the pause, and -1 for the caller.
int dos_report_failure(DosOperation op, int code) {
  dos.last_error = static_cast<std::int16_t>(code);
  ShortString line = short_text(" DOS error [");
  add_text(line, text_of(dos_error_text(code)));
  add_text(line, "] on file [");
  add_text(line, text_of(dos.current_name));
  add_text(line, "] during [");
  add_text(line, OperationNames[op]);
  add_text(line, "]");
  write_diagnostic_line(text_of(line));
  if (dos.current_name.length > 0) write_diagnostic_line(host_path_line(text_of(dos.current_name)));
  tick_delay(ReportPauseMs);
  return -1;
}

// The report step for a call that succeeded: no error is left behind, so that a caller reading the
// last error after a later failure never takes an old byte count or handle for an error code.
int dos_report_success(int result) {
  dos.last_error = 0;
  return result;
}

void dos_record_handle_name(int handle) {
  if (handle >= FirstNamedHandle && handle <= LastNamedHandle)
    dos.handle_names[handle - FirstNamedHandle] = dos.current_name;
}

// One try of an open: the handle, or -1 with *code set.
int dos_try_open(int access, int* code) {
  int handle = file_open(text_of(dos.current_name), access, code);
  if (handle >= 0) dos_record_handle_name(handle);
  return handle;
}

}  // namespace

bool dos_error_may_clear(int code) {
  return code == DosSharingViolation || code == DosLockViolation || code == DosTooManyOpen;
}

std::string host_path_line(std::string_view dos_name) {
  return " Host path [" + absolute_host_path(dos_name) + "]";
}

std::int16_t dos_open(std::string_view name, int access) {
  dos.last_error = 0;  // an open that makes no call (no name, no tries) leaves no older code behind
  for (int attempt = 1; attempt <= dos.retry_count; ++attempt) {
    if (!dos_prepare_name(name)) return -1;
    int code = 0;
    int handle = dos_try_open(access, &code);
    if (handle >= 0) return static_cast<std::int16_t>(dos_report_success(handle));
    // A missing file is an answer, not a failure: no report, no pause, no retry (but the code is kept).
    if (code == DosFileNotFound) {
      dos.last_error = DosFileNotFound;
      return -1;
    }
    dos_report_failure(OpOpen, code);
    if (!dos_error_may_clear(code)) return -1;
  }
  return -1;
}

std::int16_t dos_create(std::string_view name) {
  if (!dos_prepare_name(name)) return -1;
  int code = 0;
  int handle = file_create(text_of(dos.current_name), &code);
  if (handle < 0) return static_cast<std::int16_t>(dos_report_failure(OpCreate, code));
  dos_record_handle_name(handle);
  return static_cast<std::int16_t>(dos_report_success(handle));
}

std::int16_t dos_open_error() {
  return dos.last_error != 0 ? dos.last_error : static_cast<std::int16_t>(DosFileNotFound);
}

std::int16_t dos_create_new(std::string_view name) {
  if (!dos_prepare_name(name)) return -1;
  int code = 0;
  int handle = file_create_new(text_of(dos.current_name), &code);
  // An existing file is an answer (another node made it first), not a failure.
  if (handle < 0 && code == DosFileExists) {
    dos.last_error = DosFileExists;
    return -1;
  }
  if (handle < 0) return static_cast<std::int16_t>(dos_report_failure(OpCreate, code));
  dos_record_handle_name(handle);
  return static_cast<std::int16_t>(dos_report_success(handle));
}

int dos_read(std::int16_t handle, void* buffer, std::uint16_t count) {
  if (dos.retry_count < 1) return 0;
  for (int attempt = 1; attempt <= dos.retry_count; ++attempt) {
    int code = 0;
    int n = file_read(handle, buffer, count, &code);
    if (n >= 0) return dos_report_success(n);
    dos_report_failure(OpRead, code);
    // Only a region locked by another program is worth another try.
    if (code != DosLockViolation) return -1;
  }
  return -1;
}

int dos_write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  int code = 0;
  int n = file_write(handle, buffer, count, &code);
  n = n >= 0 ? dos_report_success(n) : dos_report_failure(OpWrite, code);
  dos.short_write = n != count;
  return n;
}

namespace {

void dos_seek(std::int16_t handle, std::int64_t offset, int method, DosOperation op) {
  int code = 0;
  std::int64_t at = file_seek(handle, offset, method, &code);
  if (at < 0) {
    dos.position = dos_report_failure(op, code);
    return;
  }
  dos.position = static_cast<std::int32_t>(at);
  dos_report_success(0);
}

}  // namespace

void dos_lseek(std::int16_t handle, std::int32_t offset, int method) {
  dos_seek(handle, offset, method, OpLseek);
}

void dos_rseek(std::int16_t handle, std::uint16_t record, std::uint16_t size, int method) {
  std::uint32_t offset = static_cast<std::uint32_t>(record) * size;
  dos_seek(handle, offset, method, OpRseek);
}

std::int32_t dos_position() { return dos.position; }

void dos_seek_eof_mark(std::int16_t handle) {
  constexpr int BlockSize = 128;
  dos_lseek(handle, 0, 2);
  std::int32_t size = dos.position;
  if (size <= 0) return;
  std::int32_t at = (size - 1) & ~static_cast<std::int32_t>(BlockSize - 1);
  dos_lseek(handle, at, 0);
  std::uint8_t block[BlockSize];
  int n = dos_read(handle, block, BlockSize);
  if (n <= 0) {
    // The last block could not be read (or, with no retries allowed, was not): append at the end
    // rather than over text of unknown bytes.
    dos_lseek(handle, size, 0);
    return;
  }
  for (int i = 0; i < n && block[i] != CtrlZ; ++i) ++at;
  dos_lseek(handle, at, 0);
}

void dos_close(std::int16_t handle) { file_close(handle); }

bool dos_set_length(std::int16_t handle, std::int32_t length) { return file_set_length(handle, length); }

bool dos_delete(std::string_view name) {
  return dos_prepare_name(name) && file_delete(text_of(dos.current_name));
}

bool dos_exists(std::string_view name) {
  return dos_prepare_name(name) && file_exists(text_of(dos.current_name));
}

bool dos_rename(std::string_view from, std::string_view to) {
  ShortString target = short_text(to, DosNameCapacity);
  trim_right(target);
  if (target.length == 0 || !dos_prepare_name(from)) return false;
  return file_rename(text_of(dos.current_name), text_of(target));
}

void dos_lock_append(std::int16_t handle) {
  if (handle >= 0) file_lock_for_append(handle);
}

std::string_view dos_handle_name(std::int16_t handle) {
  if (handle >= FirstNamedHandle && handle <= LastNamedHandle)
    dos.current_name = dos.handle_names[handle - FirstNamedHandle];
  return text_of(dos.current_name);
}
