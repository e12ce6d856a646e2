// File-request checks.
//
// The file-security list is a text of records of four comma-separated fields
// (directory, file pattern, security level, password), read with the line
// reader: directories, patterns and passwords upper-cased, a trailing '\'
// removed. A request's own directory and name keep the case it was written in,
// so a request in lower case only meets records with an empty directory.
#include "kit/display/file_request.h"

#include <algorithm>
#include <cstring>

#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/display/display_file.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/line_reader.h"
#include "kit/util/paths.h"
#include "kit/util/text.h"

namespace {

constexpr std::uint16_t CantOpenSecurityList = 701;
constexpr int RequestCapacity = 128;
constexpr int ListNameCapacity = 50;
constexpr int DisplayNameCapacity = 50;
constexpr std::int16_t PasswordLength = 20;

constexpr std::string_view InsufficientSecurity = "Insufficient Download Security for";
constexpr std::string_view PasswordPrompt = "$YELLOW$Enter password for ($3$) access: ";
constexpr std::string_view WrongPassword = "Incorrect password given for ($4$)";
constexpr std::string_view RejectedRequest = "Rejected DISP request: ";
constexpr std::string_view NoSecurityList = "No file-security list set (PCBOARD.DAT line 33)";

// Passwords that ask for nothing.
constexpr std::string_view OpenPasswords[] = {"FREE", "NOTIME"};

constexpr std::uint16_t LevelFieldMax = 10;
constexpr std::uint32_t HighestLevel = 65535;

struct SecurityRecord {
  ShortString directory;
  ShortString pattern;
  std::uint16_t level = 0;
  ShortString password;
};

SecurityRecord read_security_record() {
  SecurityRecord r;
  readbas_dir_field(r.directory);
  readbas_dir_field(r.pattern);
  ShortString level;
  readbas_field(level, LevelFieldMax);
  r.level = security_level_of(text_of(level));
  readbas_dir_field(r.password);
  for (std::string_view open : OpenPasswords)
    if (r.password == open) set_text(r.password, "");
  return r;
}

// Overwrites what the caller typed, so no copy of it stays in memory.
void forget(ShortString& typed) {
  std::memset(typed.chars, 0, sizeof typed.chars);
  typed.length = 0;
}

// The refusal line, shown, logged and paused on.
void refuse(std::string_view text, const MacroArguments& arguments) {
  log_line(text, true, arguments);
  pause_if_needed();
}

}  // namespace

std::uint16_t security_level_of(std::string_view text) {
  std::uint32_t level = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    level = std::min(level * 10 + static_cast<std::uint32_t>(c - '0'), HighestLevel);
  }
  return static_cast<std::uint16_t>(level);
}

bool file_request_allowed(std::string_view file_name, std::string_view list_name) {
  file_name = file_name.substr(0, RequestCapacity);
  const ShortString directory = dir_part(file_name);
  const ShortString name = strip_path(file_name);
  // Without a list no file can be checked: the request is refused, and the sysop told what is missing.
  if (list_name.empty()) {
    log_line(NoSecurityList, true);
    return false;
  }
  readbas_open(list_name.substr(0, ListNameCapacity));
  if (!line_reader.reader_ok) cant_open_exit(CantOpenSecurityList);
  while (!readbas_eof()) {
    SecurityRecord r = read_security_record();
    if (r.directory.length > 0 && r.directory != text_of(directory)) continue;
    if (!wildcard_match(text_of(r.pattern), text_of(name))) continue;
    readbas_close();
    bool own_name = r.pattern.length == 0 || r.pattern == "*.*";
    const ShortString& shown = own_name ? name : r.pattern;
    return password_check(text_of(shown), r.level, text_of(r.password),
                          InsufficientSecurity);
  }
  readbas_close();
  return true;
}

bool password_check(std::string_view shown_name, std::uint16_t level, std::string_view password,
                    std::string_view refusal) {
  if (call.security_level < level) {
    ShortString text = short_text(refusal);
    add_text(text, " ($3$)");
    refuse(text_of(text), {.text3 = shown_name});
    return false;
  }
  if (password.empty()) return true;
  show_text(PasswordPrompt, {.text3 = shown_name});
  ShortString typed;
  edit_line(typed, PasswordLength, false);
  new_line();
  if (typed.length == 0 || run.logoff) {
    forget(typed);
    return false;
  }
  upcase_text(typed);
  bool right = typed == password;
  forget(typed);
  if (right) return true;
  refuse(WrongPassword, {.text4 = shown_name});
  return false;
}

void display_request(std::string_view name) {
  name = name.substr(0, DisplayNameCapacity);
  if (dos_exists(name) && file_request_allowed(name, stored_view(call.host.download_security_path))) {
    show_display(name);
    return;
  }
  ShortString text = short_text(RejectedRequest);
  add_text(text, name);
  log_line(text_of(text), true);
}
