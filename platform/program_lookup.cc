// Finding programs and batch files. A name with a folder (a host path, or a DOS
// name with a drive or '\') is resolved as it says; a bare name is looked for
// in the folders of PATH (the current folder first where DOS would look there
// first: for the command processor and for batch files), each matched without
// regard to case, as the kit matches every DOS name.
#include "platform/program_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace {

bool is_regular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_runnable(const std::string& path) { return is_regular(path) && ::access(path.c_str(), X_OK) == 0; }

bool has_folder(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

bool ends_with_bat(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'b' && (ext[2] | 0x20) == 'a' && (ext[3] | 0x20) == 't';
}

// The folders a bare name is looked for in: the current one first when asked, then PATH.
std::vector<std::string> search_dirs(bool current_first) {
  std::vector<std::string> dirs;
  if (current_first) dirs.emplace_back(".");
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t cut = rest.find(':');
    std::string_view dir = rest.substr(0, cut);
    dirs.emplace_back(dir.empty() ? "." : std::string(dir));
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  return dirs;
}

// The host path of `name` in `dir`, matched without regard to case; empty when it is no regular file.
std::string find_in(const std::string& dir, const std::string& name) {
  std::string dos = dir[0] == '/' ? dir : "./" + dir;
  std::string path = resolve_dos_path(dos + "/" + name);
  return is_regular(path) ? path : std::string();
}

// A path found in the current folder as the host path from the root, so that it holds in any folder.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return std::string(cwd) + "/" + std::string(rest);
}

ProgramLookup judged(const std::string& path) {
  if (!is_regular(path)) return {ProgramFound::Missing, path};
  return {is_runnable(path) ? ProgramFound::Runnable : ProgramFound::NotExecutable, path};
}

// The host path `name` stands for: as given when it has a '/' or '\', else the first match in the
// search folders; empty unless `fits` accepts it.
std::string lookup_named(const std::string& name, bool current_first, bool (*fits)(const std::string&)) {
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string path = resolve_dos_path(name);
    return fits(path) ? path : std::string();
  }
  for (const std::string& dir : search_dirs(current_first)) {
    std::string found = find_in(dir, name);
    if (!found.empty() && fits(found)) return found;
  }
  return {};
}

}  // namespace

ProgramLookup lookup_command_processor(std::string_view comspec) {
  std::string name(comspec);
  if (name.empty()) return {};
  if (has_folder(name)) return judged(resolve_dos_path(name));
  ProgramLookup first_seen{ProgramFound::Missing, name};
  for (const std::string& dir : search_dirs(true)) {
    std::string found = find_in(dir, name);
    if (found.empty()) continue;
    ProgramLookup look = judged(absolute(found));
    if (look.found == ProgramFound::Runnable) return look;
    if (first_seen.found == ProgramFound::Missing) first_seen = look;
  }
  return first_seen;
}

std::string lookup_batch_file(const std::string& word) {
  return lookup_named(ends_with_bat(word) ? word : word + ".BAT", true, is_regular);
}

std::string lookup_program(const std::string& word) { return lookup_named(word, false, is_runnable); }
