// Fault injection under the files and the line, for tests.
//
// Each system call through which platform/files and platform/line reach the disk or the caller
// passes an injection point named for it, and the kit's file operations as a whole pass one more.
// A test plans a fault at a point: the n-th call there from now fails with the error it chooses (an
// errno for a system call, a DOS error code for a file operation), once or for several calls in a
// row, or ends the process as a kill at that moment would. Every point counts the calls that pass
// it, so a test can first see how many calls an operation makes and then fail each in turn. The
// disk's free space can be bounded the same way. faults_reset puts all of it back; until a test
// plans something, a point costs a counter's increment beside its system call.
#pragma once

#include <cstdint>

enum class FaultPoint : std::uint8_t {
  FileOperation,  // any one of file_open .. file_replacement_commit (see files.h); fails with a DOS error
  FileOpen,       // open(2) of file_open, file_create, file_create_new
  FileRead,       // read(2) of file_read
  FileWrite,      // write(2) of file_write
  FileSeek,       // lseek(2) of file_seek
  FileTruncate,   // ftruncate(2) of file_set_length
  FileSync,       // fsync(2) of a replacement's commit
  FileRename,     // renameat2(2) or rename(2) of file_rename and of a replacement's commit
  FileUnlink,     // unlink(2) of file_delete
  FileTemp,       // mkostemp(3) of file_replacement_open: the copy beside the file
  FileOwner,      // fchown(2) and fchmod(2) giving that copy the file's owner and mode
  FileLock,       // fcntl(2) locks: the append lock and a copy's hold
  LineOpen,       // open(2) of a device line, socket(2) of a tcp: or unix: line
  LineRead,       // read(2) or recv(2) of the caller's line
  LineWrite,      // write(2) or send(2) of the caller's line
  LineModem,      // ioctl(2) of the line's modem lines (carrier, CTS, DTR)
  LineSettings,   // tcsetattr(2) of a tty line
};
constexpr int FaultPointCount = static_cast<int>(FaultPoint::LineSettings) + 1;

// The exit code of a process that a planned kill ended.
constexpr int FaultKilledExitCode = 137;

// The n-th call at `point` from now (1 = the next) fails with `error`, and so do the `count` - 1 calls
// after it; n 0 switches the point off. A file write failed with ENOSPC (or a file operation failed
// with DosDiskFull) writes nothing and reports no error, as a write to a full disk does.
void fault_at(FaultPoint point, int n, int error, int count = 1);

// The n-th call at `point` from now ends the process before it does anything, with FaultKilledExitCode.
void fault_kill_at(FaultPoint point, int n);

// The disk takes only `bytes` more bytes (-1: as many as the real disk). A file write that would grow
// a file beyond that writes what fits (overwriting a file's own bytes needs no room) and then finds
// the disk full.
void fault_disk_space(std::int64_t bytes);

// The calls that passed `point` since the last faults_reset.
long fault_calls(FaultPoint point);

// Every point off and its count back to 0, the disk as large as the real one.
void faults_reset();

// ---- for the platform's own code ----

// Counts a call at `point`; true when it is to fail, with *error set (the process ends here when a
// kill was planned).
bool fault_take(FaultPoint point, int* error);

// fault_take for a system call: true, with errno set to the planned error, when it is to fail.
bool fault_errno(FaultPoint point);

// The room the disk has left for files to grow by; -1 when it is not bounded.
std::int64_t fault_disk_room();

// Uses up `bytes` of that room.
void fault_use_disk_room(std::int64_t bytes);
