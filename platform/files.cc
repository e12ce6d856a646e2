// Files named the DOS way on a POSIX file system: the path resolver, the
// errno-to-DOS error mapping, the descriptor calls behind the kit's DOS layer,
// the read-ahead of display files, the append lock and the test seam that makes
// chosen calls fail.
//
// Descriptors are the kit's DOS handles. Every operation that can fail passes
// the file-operation injection point first, so a test can make the n-th one fail
// with a DOS error of its choosing without touching the disk, and every system
// call that changes or reads a file passes its own point (platform/faults.h).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/faults.h"
#include "platform/settings.h"

namespace {

// ---- fault injection (platform/faults.h) ----

// True when this file operation is one a test asked to fail; *dos_error is then set.
bool files_take_failure(int* dos_error) { return fault_take(FaultPoint::FileOperation, dos_error); }

// How many of count bytes at the descriptor's position fit on a disk with bounded room: all that
// overwrite what the file holds, and as many more as there is room for; the room is used up.
std::size_t files_room_for(int fd, std::size_t count) {
  const std::int64_t free_space = fault_disk_room();
  if (free_space < 0) return count;
  struct stat st;
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (fstat(fd, &st) != 0 || at < 0 || !S_ISREG(st.st_mode)) return count;
  auto within = static_cast<std::size_t>(std::max<off_t>(0, st.st_size - at));
  std::size_t growth = count > within ? count - within : 0;
  auto room = static_cast<std::size_t>(free_space);
  if (growth <= room) {
    fault_use_disk_room(static_cast<std::int64_t>(growth));
    return count;
  }
  fault_use_disk_room(free_space);
  return within + room;
}

// ---- errno to DOS error codes ----

struct ErrnoCode {
  int errno_value;
  int dos_error;
};

// DOS codes a developer recognises; ENOENT is settled by files_missing_code.
constexpr ErrnoCode ErrnoCodes[] = {
    {ENOTDIR, DosPathNotFound},
    {ENAMETOOLONG, DosPathNotFound},
    {ELOOP, DosPathNotFound},
    {EMFILE, DosTooManyOpen},
    {ENFILE, DosTooManyOpen},
    {EACCES, DosAccessDenied},
    {EPERM, DosAccessDenied},
    {EROFS, DosAccessDenied},
    {EISDIR, DosAccessDenied},
    {EBADF, DosInvalidHandle},
    {ENOMEM, 8},
    {EINVAL, 1},
    {ENODEV, 15},
    {ENXIO, 15},
    {EXDEV, 17},
    {ESPIPE, 25},
    {EIO, 31},
    {EBUSY, DosSharingViolation},
    {ETXTBSY, DosSharingViolation},
    {EAGAIN, DosLockViolation},
    {EDEADLK, DosLockViolation},
    {ENOLCK, 36},
    {ENOSPC, DosDiskFull},
    {EDQUOT, DosDiskFull},
    {EEXIST, DosFileExists},
    {EFBIG, DosDiskFull},
};
constexpr int DosGeneralFailure = 31;

int files_errno_code(int e) {
  for (const ErrnoCode& c : ErrnoCodes)
    if (c.errno_value == e) return c.dos_error;
  return DosGeneralFailure;
}

// ENOENT means "file not found" when the directory holding the file exists, else "path not found".
int files_missing_code(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat st;
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosFileNotFound;
  return DosPathNotFound;
}

int files_path_code(int e, const std::string& path) {
  return e == ENOENT ? files_missing_code(path) : files_errno_code(e);
}

// ---- the resolver ----

// The kit's upper-casing: a..z only.
char files_upcase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool files_same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (files_upcase(a[i]) != files_upcase(b[i])) return false;
  return true;
}

bool files_entry_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The on-disk spelling of `name` in directory `dir` ("" when none matches); the smallest
// spelling wins when several differ only in case, so the choice does not depend on readdir order.
std::string files_match_in(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (files_same_name(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

std::string files_join(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

// The directory a name starts from and the part of the name after that start.
std::string files_start_dir(std::string_view& rest) {
  if (!rest.empty() && rest[0] == '/') {
    rest.remove_prefix(1);
    return "/";
  }
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    const std::string& root = settings.dos_drive[files_upcase(rest[0]) - 'A'];
    rest.remove_prefix(2);
    return root.empty() ? std::string("/") : root;
  }
  return {};  // relative to the current directory
}

// ---- read-ahead (FileReadAhead) ----

constexpr std::size_t ReadAheadBytes = 64 * 1024;
constexpr int ReadAheadSlots = 4;  // files read ahead at once; any more are read straight

// The bytes read from a file ahead of its DOS reads: bytes[at, end) come next; the descriptor's
// own position is end - at bytes further on. Only a file open to read is read ahead: a write to it
// fails without moving anything, so only a seek and the close drop what was read.
struct ReadAhead {
  int fd = -1;
  std::size_t at = 0;
  std::size_t end = 0;
  std::unique_ptr<char[]> bytes;
};
ReadAhead read_aheads[ReadAheadSlots];

ReadAhead* files_read_ahead_of(int fd) {
  for (ReadAhead& r : read_aheads)
    if (r.fd == fd && fd >= 0) return &r;
  return nullptr;
}

void files_drop_read_ahead(int fd) {
  if (ReadAhead* r = files_read_ahead_of(fd)) r->fd = -1;
}

// Reads a newly opened file ahead when a slot is free; else it reads straight, as any other.
void files_start_read_ahead(int fd) {
  ReadAhead* r = nullptr;
  for (ReadAhead& slot : read_aheads)
    if (slot.fd < 0) r = &slot;
  if (r == nullptr) return;
  if (!r->bytes) r->bytes = std::make_unique<char[]>(ReadAheadBytes);
  r->fd = fd;
  r->at = r->end = 0;
}

// Opens a resolved path, refusing a directory as DOS does.
int files_open_path(const std::string& path, int flags, int* dos_error) {
  int fd = fault_errno(FaultPoint::FileOpen) ? -1 : ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    *dos_error = files_path_code(errno, path);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *dos_error = DosAccessDenied;
    return -1;
  }
  files_drop_read_ahead(fd);  // a slot left by a descriptor closed some other way
  return fd;
}

}  // namespace

std::string resolve_dos_path(std::string_view dos_name) {
  std::string_view rest = dos_name;
  std::string path = files_start_dir(rest);
  bool matching = true;  // once a component is missing, the rest cannot exist
  while (!rest.empty()) {
    std::size_t cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty()) continue;
    std::string exact = files_join(path, part);
    if (matching && !files_entry_exists(exact) && part != "." && part != "..") {
      std::string found = files_match_in(path, part);
      if (!found.empty()) {
        path = files_join(path, found);
        continue;
      }
      matching = false;
    }
    path = std::move(exact);
  }
  return path.empty() ? std::string(".") : path;
}

std::string absolute_host_path(std::string_view dos_name) {
  std::string path = resolve_dos_path(dos_name);
  if (path.front() == '/') return path;
  return files_join(current_directory(), path == "." ? std::string_view() : std::string_view(path));
}

namespace {

int posix_open(std::string_view dos_name, int access, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  constexpr int Flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const bool read_ahead = access == FileReadAhead;  // read only, and read ahead
  if (read_ahead) access = 0;
  if (access < 0 || access > 2) {
    *dos_error = 12;  // invalid access code
    return -1;
  }
  int fd = files_open_path(resolve_dos_path(dos_name), Flags[access], dos_error);
  if (fd >= 0 && read_ahead) files_start_read_ahead(fd);
  return fd;
}

int posix_create(std::string_view dos_name, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  return files_open_path(resolve_dos_path(dos_name), O_RDWR | O_CREAT | O_TRUNC, dos_error);
}

int posix_create_new(std::string_view dos_name, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  return files_open_path(resolve_dos_path(dos_name), O_RDWR | O_CREAT | O_EXCL, dos_error);
}

// True for the errors with which a write finds the disk full: DOS shows those as a short write.
bool files_disk_full(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

// Moves count bytes with one read or write call per chunk until all are done, the end of the
// file, or an error: the count moved, or -1 with *dos_error set when the first call failed.
template <typename Chunk>
int files_transfer(Chunk chunk, int count, bool full_disk_is_short, int* dos_error) {
  int done = 0;
  while (done < count) {
    ssize_t n = chunk(done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && full_disk_is_short && files_disk_full(errno)) break;
    if (n < 0) {
      if (done > 0) break;
      *dos_error = files_errno_code(errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

// read(2) of file_read, through its injection point.
ssize_t files_read_call(int fd, char* into, std::size_t n) {
  return fault_errno(FaultPoint::FileRead) ? -1 : ::read(fd, into, n);
}

// A file's next count bytes from its read-ahead, refilled with one read call (the same injection
// point) where the straight reads would have called read for what is left: the same bytes, the same
// end and the same error, at the same byte.
int files_read_ahead(ReadAhead& r, char* bytes, int count, int* dos_error) {
  auto take_chunk = [&](int at, std::size_t n) -> ssize_t {
    if (r.at == r.end) {
      ssize_t got = files_read_call(r.fd, r.bytes.get(), ReadAheadBytes);
      if (got <= 0) return got;
      r.at = 0;
      r.end = static_cast<std::size_t>(got);
    }
    std::size_t k = std::min(n, r.end - r.at);
    std::memcpy(bytes + at, r.bytes.get() + r.at, k);
    r.at += k;
    return static_cast<ssize_t>(k);
  };
  return files_transfer(take_chunk, count, false, dos_error);
}

int posix_read(int fd, void* buffer, int count, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  auto* bytes = static_cast<char*>(buffer);
  if (ReadAhead* r = files_read_ahead_of(fd)) return files_read_ahead(*r, bytes, count, dos_error);
  return files_transfer([&](int at, std::size_t n) { return files_read_call(fd, bytes + at, n); }, count,
                        false, dos_error);
}

int posix_write(int fd, const void* buffer, int count, int* dos_error) {
  if (files_take_failure(dos_error)) return *dos_error == DosDiskFull ? 0 : -1;
  const auto* bytes = static_cast<const char*>(buffer);
  auto fits = static_cast<int>(files_room_for(fd, static_cast<std::size_t>(std::max(count, 0))));
  auto write_chunk = [&](int at, std::size_t n) -> ssize_t {
    return fault_errno(FaultPoint::FileWrite) ? -1 : ::write(fd, bytes + at, n);
  };
  return files_transfer(write_chunk, fits, true, dos_error);
}

bool posix_set_length(int fd, std::int64_t length) {
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  while (fault_errno(FaultPoint::FileTruncate) || ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::int64_t posix_seek(int fd, std::int64_t offset, int method, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method < 0 || method > 2) {
    *dos_error = 1;  // invalid function
    return -1;
  }
  // From where the reads have come to, not from the end of what was read ahead.
  ReadAhead* r = files_read_ahead_of(fd);
  if (r != nullptr && method == 1) offset -= static_cast<std::int64_t>(r->end - r->at);
  off_t at = fault_errno(FaultPoint::FileSeek) ? -1 : ::lseek(fd, static_cast<off_t>(offset), Whence[method]);
  if (at < 0) {
    *dos_error = files_errno_code(errno);
    return -1;  // the position has not moved: what was read ahead still comes next
  }
  if (r != nullptr) r->at = r->end = 0;
  return at;
}

void posix_close(int fd) {
  files_drop_read_ahead(fd);
  if (fd >= 0) ::close(fd);
}

void posix_lock_for_append(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  // A file system without OFD locks leaves the append unlocked rather than failing it.
  while ((fault_errno(FaultPoint::FileLock) || fcntl(fd, F_OFD_SETLKW, &lock) < 0) && errno == EINTR) {
  }
}

bool posix_delete(std::string_view dos_name) {
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  return !fault_errno(FaultPoint::FileUnlink) && ::unlink(resolve_dos_path(dos_name).c_str()) == 0;
}

bool posix_exists(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  struct stat st;
  // A directory, a device or a FIFO where a file is looked for is no file: shown, it would never end.
  return ::stat(resolve_dos_path(dos_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool posix_rename(std::string_view from, std::string_view to) {
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  // DOS never replaces an existing target.
  std::string source = resolve_dos_path(from);
  std::string target = resolve_dos_path(to);
  if (fault_errno(FaultPoint::FileRename)) return false;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: check, then rename.
  return !files_entry_exists(target) && ::rename(source.c_str(), target.c_str()) == 0;
}

// The scratch copy's name: the file's own name and six characters mkostemp chooses.
constexpr const char* CopySuffix = ".XXXXXX";
constexpr std::size_t CopyTagLength = 6;

// Takes an exclusive lock on the whole file without waiting; false when another process holds one.
bool files_try_lock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fault_errno(FaultPoint::FileLock) || fcntl(fd, F_OFD_SETLK, &lock) < 0) {
    if (errno != EINTR) return errno == EINVAL;  // no OFD locks here: nothing can be told apart
  }
  return true;
}

bool files_tag_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// True for a scratch copy's name: base, a dot and six letters or digits.
bool files_is_copy_of(std::string_view entry, std::string_view base) {
  if (entry.size() != base.size() + 1 + CopyTagLength || entry.substr(0, base.size()) != base ||
      entry[base.size()] != '.')
    return false;
  for (char c : entry.substr(base.size() + 1))
    if (!files_tag_char(c)) return false;
  return true;
}

// Gives the copy the target's owner, group and mode (the mode last: a change of owner clears set-id bits).
bool files_copy_owner_and_mode(int fd, const struct stat& target) {
  struct stat own;
  if (fstat(fd, &own) != 0) return false;
  if ((own.st_uid != target.st_uid || own.st_gid != target.st_gid) &&
      (fault_errno(FaultPoint::FileOwner) || fchown(fd, target.st_uid, target.st_gid) != 0))
    return false;
  return !fault_errno(FaultPoint::FileOwner) && fchmod(fd, target.st_mode & 07777) == 0;
}

bool posix_replacement_open(std::string_view dos_name, FileReplacement& r) {
  r = FileReplacement{};
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  char* real = ::realpath(resolve_dos_path(dos_name).c_str(), nullptr);
  if (real == nullptr) return false;
  r.target = real;
  std::free(real);
  struct stat target;
  if (::stat(r.target.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_nlink != 1 ||
      ::faccessat(AT_FDCWD, r.target.c_str(), W_OK, AT_EACCESS) != 0)
    return false;
  std::string name = r.target + CopySuffix;
  int fd = fault_errno(FaultPoint::FileTemp) ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Held from the start, so that another process sweeping stale copies leaves this one alone.
  if (!files_try_lock(fd) || !files_copy_owner_and_mode(fd, target)) {
    ::close(fd);
    ::unlink(name.c_str());
    return false;
  }
  r.fd = fd;
  r.copy = std::move(name);
  return true;
}

bool posix_replacement_commit(FileReplacement& r) {
  int dos_error = 0;
  // On the disk before it takes the old file's place: a crash then leaves the old record or the new one.
  bool ok = !files_take_failure(&dos_error) && !fault_errno(FaultPoint::FileSync) && ::fsync(r.fd) == 0 &&
            !fault_errno(FaultPoint::FileRename) && ::rename(r.copy.c_str(), r.target.c_str()) == 0;
  if (!ok) ::unlink(r.copy.c_str());
  ::close(r.fd);
  r.fd = -1;
  return ok;
}

void posix_replacement_abandon(FileReplacement& r) {
  if (r.fd < 0) return;
  ::unlink(r.copy.c_str());
  ::close(r.fd);
  r.fd = -1;
}

bool posix_hold_copy(int fd) { return files_try_lock(fd); }

int posix_remove_stale_copies(std::string_view dos_name) {
  // Beside the file a symbolic link names, where file_replacement_open makes them.
  std::string host_path = resolve_dos_path(dos_name);
  if (char* real = ::realpath(host_path.c_str(), nullptr)) {
    host_path = real;
    std::free(real);
  }
  std::string::size_type slash = host_path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  std::string base = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (const dirent* e = readdir(d)) {
    if (!files_is_copy_of(e->d_name, base)) continue;
    std::string path = files_join(folder, e->d_name);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // Only a plain file that no running process holds; the lock keeps a new holder out meanwhile.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && files_try_lock(fd) && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  closedir(d);
  return removed;
}

std::string posix_current_directory() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return std::string(buf.data());
}

bool posix_change_dir(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  return ::chdir(resolve_dos_path(dos_name).c_str()) == 0;
}

constexpr FilesOps PosixFilesOps = {
    .open = posix_open,
    .create = posix_create,
    .create_new = posix_create_new,
    .read = posix_read,
    .write = posix_write,
    .seek = posix_seek,
    .close = posix_close,
    .lock_for_append = posix_lock_for_append,
    .remove = posix_delete,
    .exists = posix_exists,
    .rename = posix_rename,
    .replacement_open = posix_replacement_open,
    .replacement_commit = posix_replacement_commit,
    .replacement_abandon = posix_replacement_abandon,
    .hold_copy = posix_hold_copy,
    .remove_stale_copies = posix_remove_stale_copies,
    .set_length = posix_set_length,
    .current_directory = posix_current_directory,
    .change_dir = posix_change_dir,
};
const FilesOps* ops = &PosixFilesOps;

}  // namespace

int files_dos_error(int errno_value) {
  return errno_value == ENOENT ? DosFileNotFound : files_errno_code(errno_value);
}

// A second path to the same device, or /dev/tty for the terminal it stands for: both are the
// controlling terminal of one session.
bool same_file_or_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (!S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode)) return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  pid_t session_a = 0, session_b = 0;
  return ioctl(a, TIOCGSID, &session_a) == 0 && ioctl(b, TIOCGSID, &session_b) == 0 && session_a == session_b;
}

int file_open(std::string_view dos_name, int access, int* dos_error) {
  return ops->open(dos_name, access, dos_error);
}
int file_create(std::string_view dos_name, int* dos_error) { return ops->create(dos_name, dos_error); }
int file_create_new(std::string_view dos_name, int* dos_error) {
  return ops->create_new(dos_name, dos_error);
}
int file_read(int fd, void* buffer, int count, int* dos_error) {
  return ops->read(fd, buffer, count, dos_error);
}
int file_write(int fd, const void* buffer, int count, int* dos_error) {
  return ops->write(fd, buffer, count, dos_error);
}
std::int64_t file_seek(int fd, std::int64_t offset, int method, int* dos_error) {
  return ops->seek(fd, offset, method, dos_error);
}
void file_close(int fd) { ops->close(fd); }
void file_lock_for_append(int fd) { ops->lock_for_append(fd); }
bool file_delete(std::string_view dos_name) { return ops->remove(dos_name); }
bool file_exists(std::string_view dos_name) { return ops->exists(dos_name); }
bool file_rename(std::string_view from, std::string_view to) { return ops->rename(from, to); }
bool file_replacement_open(std::string_view dos_name, FileReplacement& r) {
  return ops->replacement_open(dos_name, r);
}
bool file_replacement_commit(FileReplacement& r) { return ops->replacement_commit(r); }
void file_replacement_abandon(FileReplacement& r) { ops->replacement_abandon(r); }
bool file_hold_copy(int fd) { return ops->hold_copy(fd); }
int file_remove_stale_copies(std::string_view dos_name) { return ops->remove_stale_copies(dos_name); }
bool file_set_length(int fd, std::int64_t length) { return ops->set_length(fd, length); }
std::string current_directory() { return ops->current_directory(); }
bool file_change_dir(std::string_view dos_name) { return ops->change_dir(dos_name); }
void set_files_ops(const FilesOps* new_ops) { ops = new_ops ? new_ops : &PosixFilesOps; }
const FilesOps* posix_files_ops() { return &PosixFilesOps; }
