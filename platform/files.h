// Files named the DOS way, on a POSIX file system.
//
// One resolver turns a DOS name (C:\PCB\PCBOARD.SYS, at most 64 characters)
// into a host path: '\' and '/' separate components, a leading '/' is a host
// absolute path, drive X: maps to $DOSDRIVE_X (else /), other names are relative
// to the current directory. Components match case-insensitively (a..z only),
// an exact match first; a missing component keeps the spelling given.
// Failures come back as DOS error codes mapped from errno.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DOS error codes the kit reports by name or relies on.
constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyOpen = 4;
constexpr int DosAccessDenied = 5;
constexpr int DosInvalidHandle = 6;
constexpr int DosSharingViolation = 32;
constexpr int DosLockViolation = 33;
constexpr int DosDiskFull = 39;
constexpr int DosFileExists = 80;

// The host path for a DOS name.
std::string resolve_dos_path(std::string_view dos_name);

// The absolute host path for a DOS name (a relative one taken from the current directory), for reports.
std::string absolute_host_path(std::string_view dos_name);

// Opens an existing file: access 0 read, 1 write, 2 read and write. A descriptor, or -1 with *dos_error set.
int file_open(std::string_view dos_name, int access, int* dos_error);

// Added to access 0 of file_open by a caller that reads the file from start to end and knows that no
// other process writes it meanwhile (a display file): file_read then serves its reads from 64 KB
// read at a time, with the same bytes, ends and errors as reads straight from the file. A seek or
// the close drops what was read ahead (the file is open to read only: no write reaches it). Files that other nodes write are opened without it, so
// that each read sees their latest write.
constexpr int FileReadAhead = 0x100;

// Creates or truncates a file for reading and writing. A descriptor, or -1 with *dos_error set.
int file_create(std::string_view dos_name, int* dos_error);

// Creates a file that must not exist yet (DosFileExists when it does), for reading and writing.
int file_create_new(std::string_view dos_name, int* dos_error);

// Reads up to count bytes: the count read (0 at the end), or -1 with *dos_error set.
int file_read(int fd, void* buffer, int count, int* dos_error);

// Writes up to count bytes: the count written, or -1 with *dos_error set.
int file_write(int fd, const void* buffer, int count, int* dos_error);

// Seeks (method 0 start, 1 current, 2 end): the new position, or -1 with *dos_error set.
std::int64_t file_seek(int fd, std::int64_t offset, int method, int* dos_error);

// Closes a descriptor (releasing its append lock).
void file_close(int fd);

// Holds an exclusive lock on the whole file until it is closed, so appends from several nodes keep whole
// lines.
void file_lock_for_append(int fd);

// Deletes a file; false when it could not be deleted.
bool file_delete(std::string_view dos_name);

// True when a regular file of that name exists (a symbolic link followed); a directory, a device or a
// FIFO is no file.
bool file_exists(std::string_view dos_name);

// Renames a file; false when that failed (the target exists, another file system...).
bool file_rename(std::string_view from, std::string_view to);

// A complete new copy of an existing file, written beside it and then put in its place in one step, so the
// file is never found half written and keeps what its owner relies on.
struct FileReplacement {
  int fd = -1;         // the copy, open for writing
  std::string copy;    // its host path
  std::string target;  // the file it replaces: a symbolic link followed to the file it names
};

// Starts a replacement of the file a DOS name stands for: a copy beside it with the file's owner, group and
// mode. False, with nothing made and nothing reported, when the file is missing, may not be written, has
// other hard links, sits in a directory that takes no new files, or its owner, group or mode cannot be
// given to the copy: the file is then written in place.
bool file_replacement_open(std::string_view dos_name, FileReplacement& r);

// Puts the written copy on the disk (fsync) and in the file's place, and closes it; false (the copy
// removed) when that failed.
bool file_replacement_commit(FileReplacement& r);

// Removes and closes a copy that is not to be used (one that could not be written whole).
void file_replacement_abandon(FileReplacement& r);

// Marks a scratch copy being written as held until it is closed, so that file_remove_stale_copies in
// another process leaves it alone; false when another process holds it already.
bool file_hold_copy(int fd);

// Removes the scratch copies of a file ("PCBOARD.SYS.a1B2c3", beside the file a symbolic link names) that
// no running process holds: those a killed process left behind. The number removed.
int file_remove_stale_copies(std::string_view dos_name);

// Sets the length of an open file (cutting or extending it); false when that failed.
bool file_set_length(int fd, std::int64_t length);

// The current directory as a DOS-style name (host path, at most 50 characters used by the kit).
std::string current_directory();

// A test makes any of the operations above fail, or any system call under them, through the injection
// points of platform/faults.h: FaultPoint::FileOperation counts file_open, file_create, file_create_new,
// file_read, file_write, file_seek, file_delete, file_rename, file_set_length, file_replacement_open and
// file_replacement_commit, and fails the chosen one with a DOS error code.

// Makes a directory named the DOS way the current one; false when it cannot be.
bool file_change_dir(std::string_view dos_name);

// The DOS error code for an errno value (ENOENT is "file not found").
int files_dos_error(int errno_value);

// True when two descriptors are the same open file, or the same terminal under another name.
bool same_file_or_terminal(int a, int b);

// The files seam: every file operation above, the POSIX files by default; a test wraps them to see
// which calls the kit makes, and in what order (see docs/layers.md, "The seams"). The resolver, the
// error mapping and same_file_or_terminal are the rules the operations follow, not entries.
struct FilesOps {
  int (*open)(std::string_view dos_name, int access, int* dos_error);
  int (*create)(std::string_view dos_name, int* dos_error);
  int (*create_new)(std::string_view dos_name, int* dos_error);
  int (*read)(int fd, void* buffer, int count, int* dos_error);
  int (*write)(int fd, const void* buffer, int count, int* dos_error);
  std::int64_t (*seek)(int fd, std::int64_t offset, int method, int* dos_error);
  void (*close)(int fd);
  void (*lock_for_append)(int fd);
  bool (*remove)(std::string_view dos_name);
  bool (*exists)(std::string_view dos_name);
  bool (*rename)(std::string_view from, std::string_view to);
  bool (*replacement_open)(std::string_view dos_name, FileReplacement& r);
  bool (*replacement_commit)(FileReplacement& r);
  void (*replacement_abandon)(FileReplacement& r);
  bool (*hold_copy)(int fd);
  int (*remove_stale_copies)(std::string_view dos_name);
  bool (*set_length)(int fd, std::int64_t length);
  std::string (*current_directory)();
  bool (*change_dir)(std::string_view dos_name);
};

// Installs file operations; nullptr restores the POSIX files.
void set_files_ops(const FilesOps* ops);

// The POSIX file operations, for a test that wraps some of them.
const FilesOps* posix_files_ops();
