// Building and writing the node's files. Every record starts as the host would
// have it for a fresh caller (blanks in PCBOARD.SYS, zeros in the user record)
// and gets the drop file's values in the kit's own fields.
#include "tools/bridge/node_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "kit/util/clocks.h"
#include "kit/util/dates.h"
#include "kit/util/paths.h"
#include "kit/util/real6.h"
#include "kit/util/text.h"
#include "platform/files.h"

namespace {

// Serves as both threshold and stored value: a negative limit, or one of 32767 KB and up, is
// written as this word.
constexpr std::uint16_t UnlimitedDownloadK = 0x7FFF;
// Counted from 1, so node_host_config subtracts 1 for the index. NodeLine must stay the largest,
// because the template is padded only that far.
constexpr int UsersLine = 29, PortLine = 52, NodeLine = 91;
// A caller on a descriptor still needs a port for the door to open its line.
constexpr std::string_view HandlePort = "COM1";

// Both texts are two characters wide, to fill the two-byte flag fields.
const char* flag(bool on) { return on ? "-1" : " 0"; }

std::string upper(std::string_view text) {
  ShortString s = short_text(text);
  upcase_text(s);
  return std::string(text_of(s));
}

// A negative speed becomes 0, so no minus sign gets into a speed field.
std::string speed_text(std::int32_t speed) { return std::to_string(std::max<std::int32_t>(0, speed)); }

void put_mbf_double(std::uint8_t* record, int offset, double value) {
  real_to_mbf_double(double_to_real6(value), record + offset);
}

// Takes LF and CR LF ends alike. A final line without a line end still counts, while a line end
// closing the text adds no empty line: "A\r\nB" and "A\r\nB\n" both give A and B.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

std::string node_exchange(const DropCall& call) {
  std::uint8_t ex[ExchangeSize];
  std::memset(ex, ' ', sizeof ex);
  const bool local = call.line == DropLine::Local;
  const std::string name = upper(call.name);
  set_record_text(ex, ExDisplay, 2, flag(call.display));
  set_record_text(ex, ExPrinter, 2, flag(call.printer));
  set_record_text(ex, ExPageBell, 2, flag(call.page_bell));
  set_record_text(ex, ExCallerAlarm, 2, flag(call.caller_alarm));
  set_record_text(ex, ExErrorCorrected, 2, flag(call.error_corrected));
  ex[ExGraphicsMode] = static_cast<std::uint8_t>(call.graphics);
  set_record_text(ex, ExConnectSpeed, 5, local ? "Local" : speed_text(call.connect_speed));
  // The port speed falls back to the connect speed, then to 19200: port 0 with connect 2400 gives
  // "2400", and both at 0 give "19200".
  set_record_text(ex, ExPortSpeed, 5,
                  speed_text(call.port_speed > 0      ? call.port_speed
                             : call.connect_speed > 0 ? call.connect_speed
                                                      : 19200));
  // Must be a number whose two bytes are not both blanks, since node_outcome takes two blanks here
  // as the door having ended the call.
  set_record_word(ex, ExUserNumber, NodeUserNumber);
  // A name without a blank goes in whole, because find then returns npos; "ANN LEE" gives "ANN".
  set_record_text(ex, ExFirstName, 15, std::string_view(name).substr(0, name.find(' ')));
  set_record_word(ex, ExLoginMinute, static_cast<std::uint16_t>(minutes_now()));
  set_record_word(ex, ExPriorMinutes, 0);
  set_record_text(ex, ExLoginTime, 5, text_of(system_time()));
  set_record_word(ex, ExMinutesAllowed, static_cast<std::uint16_t>(call.minutes_left));
  // A limit of 0 is not unlimited and is stored as 0. What reaches the cast lies between 0 and
  // 32766, so it fits the word.
  const bool unlimited = call.k_limit < 0 || call.k_limit >= UnlimitedDownloadK;
  set_record_word(ex, ExDownloadK, unlimited ? UnlimitedDownloadK : static_cast<std::uint16_t>(call.k_limit));
  ex[ExConference] = 0;
  set_record_word(ex, ExAddedMinutes, 0);
  // Starts at zero so that what node_outcome reads afterwards is the door's own credit.
  set_record_word(ex, ExCreditMinutes, 0);
  set_record_text(ex, ExFullName, 25, name);
  set_record_word(ex, ExMinutesLeft, static_cast<std::uint16_t>(call.minutes_left));
  // One character: port 2 gives '2', and a caller on a descriptor gets '1' to agree with the COM1
  // that node_host_config writes.
  ex[ExComPort] = static_cast<std::uint8_t>(local                         ? '0'
                                            : call.line == DropLine::Port ? '0' + call.port
                                                                          : '1');
  set_record_word(ex, ExLastConference, 0);
  // The length is passed because the record holds zero bytes, at which a plain C string would
  // stop.
  return std::string(reinterpret_cast<const char*>(ex), sizeof ex);
}

std::string node_user_record(const DropCall& call) {
  UserRecord user;
  std::uint8_t* us = user.bytes;
  set_record_text(us, UsName, 25, upper(call.name));
  set_record_text(us, UsCity, 24, call.city);
  // The caller's password stays with the host: the door has no use for it.
  set_record_text(us, UsPassword, 12, "");
  set_record_text(us, UsDataPhone, 13, call.data_phone);
  set_record_text(us, UsHomePhone, 13, call.home_phone);
  const std::string today(text_of(today_yymmdd()));
  // A drop file without a last call gets today's date, and the present time below, rather than an
  // empty field.
  set_record_text(us, UsLastDateOn, 6, call.last_date_on.empty() ? today : call.last_date_on);
  set_record_text(us, UsLastTimeOn, 5,
                  call.last_time_on.empty() ? text_of(system_time()) : call.last_time_on);
  us[UsExpertMode] = call.expert ? 'Y' : 'N';
  set_record_text(us, UsLastScanDate, 6, today);
  us[UsSecurityLevel] = static_cast<std::uint8_t>(call.security);
  set_record_word(us, UsTimesOn, static_cast<std::uint16_t>(call.times_on));
  us[UsPageLength] = static_cast<std::uint8_t>(call.page_length);
  set_record_word(us, UsFilesUploaded, static_cast<std::uint16_t>(call.files_uploaded));
  // Also the starting point for the host's count: main subtracts the drop file's number from what
  // node_outcome reads back, so 10 here and 12 afterwards make 2 files added.
  set_record_word(us, UsFilesDownloaded, static_cast<std::uint16_t>(call.files_downloaded));
  put_mbf_double(us, UsBytesToday, 1024.0 * call.k_today);
  // No expiration: the host has decided the caller's level already.
  set_record_text(us, UsExpirationDate, 6, "000000");
  us[UsExpiredLevel] = static_cast<std::uint8_t>(call.security);
  // Kilobytes become bytes here, and main reverses it: 500 KB goes in as 512000, and 512100 on
  // return counts as 1 KB more, rounded up.
  put_mbf_double(us, UsTotalDownloaded, 1024.0 * call.k_downloaded);
  put_mbf_double(us, UsTotalUploaded, 1024.0 * call.k_uploaded);
  return std::string(reinterpret_cast<const char*>(us), UserRecordSize);
}

std::string node_host_config(std::string_view template_text, const DropCall& call,
                             std::string_view system_dir) {
  std::vector<std::string> lines = split_lines(template_text);
  // Only ever grows the list, so the three line indexes are valid and a longer template keeps its
  // lines past 91.
  if (lines.size() < static_cast<std::size_t>(NodeLine)) lines.resize(NodeLine);
  lines[UsersLine - 1] = std::string(text_of(join_path(system_dir, NodeUsersName)));
  const char* port = call.line == DropLine::Local ? "NONE" : nullptr;
  lines[PortLine - 1] = port != nullptr               ? port
                        : call.line == DropLine::Port ? "COM" + std::to_string(call.port)
                                                      : std::string(HandlePort);
  lines[NodeLine - 1] = std::to_string(call.node);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A missing or short file leaves its fields at their defaults, which main turns into no credit and
// no downloads, since it clamps negative differences to zero.
NodeOutcome node_outcome(std::string_view exchange, std::string_view user_record) {
  NodeOutcome out;
  if (exchange.size() >= static_cast<std::size_t>(ExchangeSize)) {
    const auto* ex = reinterpret_cast<const std::uint8_t*>(exchange.data());
    // A call the door ended comes back with the caller's part blanked.
    out.call_ended = record_text(ex, ExUserNumber, 2) == "  ";
    // Read as signed, so 0xFFFE means -2 minutes. Skipped for an ended call, where two blanks
    // would read as 8224 minutes.
    if (!out.call_ended) out.credit_minutes = static_cast<std::int16_t>(record_word(ex, ExCreditMinutes));
  }
  if (user_record.size() >= static_cast<std::size_t>(UserRecordSize)) {
    const auto* us = reinterpret_cast<const std::uint8_t*>(user_record.data());
    out.files_downloaded = record_word(us, UsFilesDownloaded);
    out.bytes_downloaded = std::trunc(real6_to_double(mbf_double_to_real(us + UsTotalDownloaded)));
  }
  return out;
}

BridgeError write_whole_file(const std::string& path, std::string_view bytes) {
  file_remove_stale_copies(path);  // what a bridge killed while writing this file left behind
  std::string scratch = path + ".XXXXXX";
  // The scratch file lies in the target's own folder, as rename cannot cross file systems; mkstemp
  // puts the real name into the string, which rename and unlink use later.
  const int fd = mkstemp(scratch.data());
  auto failed = [&](int err) {
    return BridgeError{BridgeCantWrite, "cannot write " + path + ": " + std::strerror(err)};
  };
  if (fd < 0) return failed(errno);
  file_hold_copy(fd);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again, and a partial one continues from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const int err = errno;
  // mkstemp makes the file readable by its owner alone, hence the fchmod. The fsync comes before
  // the rename so that the name never moves to data not yet flushed.
  const bool complete = done == bytes.size() && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  // The order of the tests matters: close runs in every case, rename only once the copy is
  // complete and closed.
  if (close(fd) != 0 || !complete || rename(scratch.c_str(), path.c_str()) != 0) {
    const int why = complete ? errno : err;
    unlink(scratch.c_str());
    return failed(why != 0 ? why : EIO);
  }
  return {};
}

// When the file cannot be opened `bytes` is left untouched; when reading fails midway it holds the
// part read so far.
bool read_whole_file(const std::string& path, std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  // fread returns 0 at the end and on an error alike, so ferror has to tell them apart before the
  // stream is closed.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}
