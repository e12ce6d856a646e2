// Files named the DOS way on a POSIX file system: the path resolver, the
// errno-to-DOS error mapping, the descriptor calls behind the kit's DOS layer,
// the append lock and the test seam that makes chosen calls fail.
//
// Descriptors are the kit's DOS handles. Every call that can fail goes through
// files_take_failure() first, so a test can make the n-th one fail with a DOS
// error of its choosing without touching the disk.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// ---- test seam ----

struct FailPlan {
  int countdown = 0;  // calls still to pass before the first failure; 0 = off
  int count = 0;      // how many calls in a row fail once it is reached
  int dos_error = 0;
};

FailPlan fail_plan;

// True when this call is one the test asked to fail; *dos_error is then set.
bool files_take_failure(int* dos_error) {
  if (fail_plan.countdown <= 0) return false;
  if (--fail_plan.countdown > 0) return false;
  *dos_error = fail_plan.dos_error;
  if (--fail_plan.count > 0) fail_plan.countdown = 1;
  return true;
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
    {EBUSY, 32},
    {ETXTBSY, 32},
    {EAGAIN, 33},
    {EDEADLK, 33},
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
    std::string var = "DOSDRIVE_";
    var += files_upcase(rest[0]);
    rest.remove_prefix(2);
    const char* root = std::getenv(var.c_str());
    return (root != nullptr && root[0] != '\0') ? std::string(root) : std::string("/");
  }
  return {};  // relative to the current directory
}

// Opens a resolved path, refusing a directory as DOS does.
int files_open_path(const std::string& path, int flags, int* dos_error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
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

int file_open(std::string_view dos_name, int access, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  constexpr int Flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (access < 0 || access > 2) {
    *dos_error = 12;  // invalid access code
    return -1;
  }
  return files_open_path(resolve_dos_path(dos_name), Flags[access], dos_error);
}

int file_create(std::string_view dos_name, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  return files_open_path(resolve_dos_path(dos_name), O_RDWR | O_CREAT | O_TRUNC, dos_error);
}

int file_create_new(std::string_view dos_name, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  return files_open_path(resolve_dos_path(dos_name), O_RDWR | O_CREAT | O_EXCL, dos_error);
}

namespace {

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

}  // namespace

int file_read(int fd, void* buffer, int count, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  auto* bytes = static_cast<char*>(buffer);
  return files_transfer([&](int at, std::size_t n) { return ::read(fd, bytes + at, n); }, count, false,
                        dos_error);
}

int file_write(int fd, const void* buffer, int count, int* dos_error) {
  if (files_take_failure(dos_error)) return *dos_error == DosDiskFull ? 0 : -1;
  const auto* bytes = static_cast<const char*>(buffer);
  return files_transfer([&](int at, std::size_t n) { return ::write(fd, bytes + at, n); }, count, true,
                        dos_error);
}

std::int64_t file_seek(int fd, std::int64_t offset, int method, int* dos_error) {
  if (files_take_failure(dos_error)) return -1;
  constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method < 0 || method > 2) {
    *dos_error = 1;  // invalid function
    return -1;
  }
  off_t at = ::lseek(fd, static_cast<off_t>(offset), Whence[method]);
  if (at < 0) {
    *dos_error = files_errno_code(errno);
    return -1;
  }
  return at;
}

void file_close(int fd) {
  if (fd >= 0) ::close(fd);
}

void file_lock_for_append(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  // A file system without OFD locks leaves the append unlocked rather than failing it.
  while (fcntl(fd, F_OFD_SETLKW, &lock) < 0 && errno == EINTR) {
  }
}

bool file_delete(std::string_view dos_name) {
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  return ::unlink(resolve_dos_path(dos_name).c_str()) == 0;
}

bool file_exists(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  struct stat st;
  return ::stat(resolve_dos_path(dos_name).c_str(), &st) == 0;
}

bool file_rename(std::string_view from, std::string_view to) {
  int dos_error = 0;
  if (files_take_failure(&dos_error)) return false;
  // DOS never replaces an existing target.
  std::string source = resolve_dos_path(from);
  std::string target = resolve_dos_path(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: check, then rename.
  return !files_entry_exists(target) && ::rename(source.c_str(), target.c_str()) == 0;
}

namespace {

// Gives the copy the target's owner, group and mode (the mode last: a change of owner clears set-id bits).
bool files_copy_owner_and_mode(int fd, const struct stat& target) {
  struct stat own;
  if (fstat(fd, &own) != 0) return false;
  if ((own.st_uid != target.st_uid || own.st_gid != target.st_gid) &&
      fchown(fd, target.st_uid, target.st_gid) != 0)
    return false;
  return fchmod(fd, target.st_mode & 07777) == 0;
}

}  // namespace

bool file_replacement_open(std::string_view dos_name, FileReplacement& r) {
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
  std::string name = r.target + ".XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (!files_copy_owner_and_mode(fd, target)) {
    ::close(fd);
    ::unlink(name.c_str());
    return false;
  }
  r.fd = fd;
  r.copy = std::move(name);
  return true;
}

bool file_replacement_commit(FileReplacement& r) {
  if (::rename(r.copy.c_str(), r.target.c_str()) == 0) return true;
  ::unlink(r.copy.c_str());
  return false;
}

std::string current_directory() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return std::string(buf.data());
}

bool file_change_dir(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  return ::chdir(resolve_dos_path(dos_name).c_str()) == 0;
}

void files_fail_call(int n, int dos_error) { files_fail_calls(n, 1, dos_error); }

void files_fail_calls(int n, int count, int dos_error) {
  fail_plan = FailPlan{};
  if (n <= 0 || count <= 0) return;
  fail_plan.countdown = n;
  fail_plan.count = count;
  fail_plan.dos_error = dos_error;
}

int files_dos_error(int errno_value) {
  return errno_value == ENOENT ? DosFileNotFound : files_errno_code(errno_value);
}
