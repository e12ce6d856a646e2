// Reading and rewriting the host's drop files. Each form is a table of the lines
// the bridge uses: numbers with their range, Y/N switches and texts; the few
// lines with a shape of their own (the port, the graphics word, dates) have a
// small reader each.
#include "tools/bridge/drop_file.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::int32_t MaxSpeed = 99999;  // the exchange record holds five digits
constexpr std::int32_t MaxMinutes = 32767;
constexpr std::int32_t SecondsCap = 32767;  // the 16-bit count some hosts cap DOOR.SYS line 18 at

// Code page 437's characters 80h to FFh as Unicode code points.
constexpr std::array<char32_t, 128> Cp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A number line: its place, what the host calls it, whether the bridge needs it, and its range.
struct NumberLine {
  int line;
  const char* what;
  bool required;
  std::int32_t low, high;
  std::int32_t DropCall::*field;
};

struct SwitchLine {
  int line;
  bool DropCall::*field;
};

struct TextLine {
  int line;
  std::size_t width;
  std::string DropCall::*field;
};

// DOOR.SYS, the 52-line form; lines after 19 are left off by some hosts.
constexpr int DoorSysRequired = 19;
constexpr NumberLine DoorSysNumbers[] = {
    {2, "connect speed", true, 0, MaxSpeed, &DropCall::connect_speed},
    {4, "node number", true, 0, 999, &DropCall::node},
    {5, "port speed", false, 0, MaxSpeed, &DropCall::port_speed},
    {15, "security level", true, 0, 255, &DropCall::security},
    {16, "number of calls", false, 0, 65535, &DropCall::times_on},
    {18, "seconds left", true, 0, MaxMinutes * 60, &DropCall::seconds_left},
    {19, "minutes left", true, 0, MaxMinutes, &DropCall::minutes_left},
    {21, "page length", false, 0, 255, &DropCall::page_length},
    {28, "files uploaded", false, 0, 65535, &DropCall::files_uploaded},
    {29, "files downloaded", false, 0, 65535, &DropCall::files_downloaded},
    {30, "kilobytes downloaded today", false, 0, 2000000, &DropCall::k_today},
    {31, "daily kilobyte limit", false, 0, 2000000, &DropCall::k_limit},
    {48, "kilobytes uploaded", false, 0, 2000000, &DropCall::k_uploaded},
    {49, "kilobytes downloaded", false, 0, 2000000, &DropCall::k_downloaded},
};
constexpr SwitchLine DoorSysSwitches[] = {
    {6, &DropCall::display},      {7, &DropCall::printer}, {8, &DropCall::page_bell},
    {9, &DropCall::caller_alarm}, {22, &DropCall::expert}, {38, &DropCall::error_corrected},
};
constexpr TextLine DoorSysTexts[] = {
    {11, 24, &DropCall::city},
    {12, 13, &DropCall::home_phone},
    {13, 13, &DropCall::data_phone},
};
constexpr int DoorSysName = 10;
constexpr int DoorSysLastDate = 17;
constexpr int DoorSysGraphics = 20;
constexpr int DoorSysLastTime = 45;
constexpr int DoorSysSeconds = 18, DoorSysMinutes = 19;
constexpr int DoorSysFileCounts[] = {29, 47};  // downloads in all, downloads today
constexpr int DoorSysKCounts[] = {30, 49};     // kilobytes today, kilobytes in all

// DOOR32.SYS: comm type, handle, speed, host name, record, real name, alias, security, minutes,
// emulation, node; the last two are left off by some hosts.
constexpr int Door32Required = 9;
constexpr NumberLine Door32Numbers[] = {
    {2, "comm handle", true, -1, 65535, &DropCall::handle},
    {3, "connect speed", true, 0, MaxSpeed, &DropCall::connect_speed},
    {8, "security level", true, 0, 255, &DropCall::security},
    {9, "minutes left", true, 0, MaxMinutes, &DropCall::minutes_left},
    {11, "node number", false, 0, 999, &DropCall::node},
};
constexpr int Door32CommType = 1;
constexpr int Door32Name = 6, Door32Alias = 7;
constexpr int Door32Emulation = 10;
constexpr int Door32Minutes = 9;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* form_name(DropKind kind) { return kind == DropKind::DoorSys ? "DOOR.SYS" : "DOOR32.SYS"; }

BridgeError refuse(DropKind kind, int line, const char* what, std::string_view problem) {
  std::string message = std::string(form_name(kind)) + " line " + std::to_string(line) + " (" + what + ") ";
  message += problem;
  return {BridgeBadDropFile, message};
}

// Line n (from 1), trimmed; empty when the file is shorter.
std::string_view line_at(const DropText& text, int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= text.lines.size() ? trimmed(text.lines[n - 1])
                                                                    : std::string_view{};
}

bool present(const DropText& text, int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= text.lines.size();
}

// A whole decimal number with an optional sign; false for anything else.
bool read_number(std::string_view s, std::int64_t& value) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc{} && end == s.data() + s.size();
}

BridgeError read_numbers(const DropText& text, DropKind kind, const NumberLine* table, std::size_t count,
                         DropCall& call) {
  for (std::size_t i = 0; i < count; ++i) {
    const NumberLine& n = table[i];
    std::string_view s = line_at(text, n.line);
    if (s.empty()) {
      if (n.required) return refuse(kind, n.line, n.what, "is empty");
      continue;
    }
    std::int64_t value = 0;
    if (!read_number(s, value)) return refuse(kind, n.line, n.what, "is not a number: " + std::string(s));
    // Out-of-range values mean the most or the least the host's records can hold.
    call.*n.field = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, n.low, n.high));
  }
  return {};
}

// The caller's name in code page 437: present and printable, cut to what the records hold.
BridgeError read_name(const DropText& text, DropKind kind, int line, DropCall& call) {
  call.full_name = to_cp437(line_at(text, line));
  const char* what = "caller's name";
  if (call.full_name.empty()) return refuse(kind, line, what, "is empty");
  for (unsigned char c : call.full_name) {
    if (c < ' ' || c == 0x7F) return refuse(kind, line, what, "holds control characters");
  }
  call.name = std::string(trimmed(std::string_view(call.full_name).substr(0, CallerNameWidth)));
  return {};
}

// A text line in code page 437 without control characters, cut to its field.
std::string plain_text(std::string_view s, std::size_t width) {
  std::string out;
  for (char c : to_cp437(s)) {
    if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F) out += c;
  }
  return out.substr(0, width);
}

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// MM/DD/YY (or with dashes) as YYMMDD; empty for any other shape.
std::string yymmdd(std::string_view s) {
  if (s.size() != 8 || (s[2] != '/' && s[2] != '-') || s[5] != s[2]) return {};
  std::string mm(s.substr(0, 2)), dd(s.substr(3, 2)), yy(s.substr(6, 2));
  if (!all_digits(mm) || !all_digits(dd) || !all_digits(yy)) return {};
  return yy + mm + dd;
}

std::string hh_mm(std::string_view s) {
  if (s.size() != 5 || s[2] != ':' || !all_digits(s.substr(0, 2)) || !all_digits(s.substr(3, 2))) return {};
  return std::string(s);
}

bool yes(std::string_view s) { return !s.empty() && (s.front() == 'Y' || s.front() == 'y'); }

// Line 1 of DOOR.SYS: COM0: for a local caller, COMn: for a serial port.
bool read_port(std::string_view s, DropCall& call) {
  if (s.size() < 4 || (s.substr(0, 3) != "COM" && s.substr(0, 3) != "com")) return false;
  s.remove_prefix(3);
  if (!s.empty() && s.back() == ':') s.remove_suffix(1);
  std::int64_t port = 0;
  if (!read_number(s, port) || port < 0 || port > 8) return false;
  call.port = static_cast<std::int32_t>(port);
  call.line = port == 0 ? DropLine::Local : DropLine::Port;
  return true;
}

// GR colour, NG plain text, 7E a seven-bit caller; other words name a graphics terminal.
char graphics_letter(std::string_view word) {
  if (word.empty() || word.front() == 'N' || word.front() == 'n') return 'N';
  return word.front() == '7' ? '7' : 'Y';
}

BridgeError need_lines(const DropText& text, DropKind kind, int required, const char* last_what) {
  if (text.lines.size() >= static_cast<std::size_t>(required)) return {};
  return {BridgeBadDropFile, std::string(form_name(kind)) + " has " + std::to_string(text.lines.size()) +
                                 " lines; line " + std::to_string(required) + " (" + last_what +
                                 ") and the ones before it are needed"};
}

BridgeError parse_door_sys(const DropText& text, DropCall& call) {
  const DropKind kind = DropKind::DoorSys;
  call.kind = kind;
  if (BridgeError e = need_lines(text, kind, DoorSysRequired, "minutes left"); e.failed()) return e;
  if (BridgeError e = read_numbers(text, kind, DoorSysNumbers, std::size(DoorSysNumbers), call); e.failed()) {
    return e;
  }
  if (BridgeError e = read_name(text, kind, DoorSysName, call); e.failed()) return e;
  for (const SwitchLine& s : DoorSysSwitches) {
    if (present(text, s.line)) call.*s.field = yes(line_at(text, s.line));
  }
  for (const TextLine& t : DoorSysTexts) call.*t.field = plain_text(line_at(text, t.line), t.width);
  call.graphics = graphics_letter(line_at(text, DoorSysGraphics));
  call.last_date_on = yymmdd(line_at(text, DoorSysLastDate));
  call.last_time_on = hh_mm(line_at(text, DoorSysLastTime));
  // The seconds are the finer count; a host that leaves them at 0 gives the minutes only, and one
  // that caps them at 32767 (546 minutes) gives the rest in the minutes.
  if (call.seconds_left == 0 || (call.seconds_left == SecondsCap && call.minutes_left * 60 > SecondsCap)) {
    call.seconds_left = call.minutes_left * 60;
  }
  call.minutes_left = call.seconds_left / 60;
  return {};
}

BridgeError parse_door32(const DropText& text, DropCall& call) {
  const DropKind kind = DropKind::Door32;
  call.kind = kind;
  if (BridgeError e = need_lines(text, kind, Door32Required, "minutes left"); e.failed()) return e;
  // Comm type 0 is what hosts write for a caller on standard input and output as well as for a
  // local one: the handle, not the type, says where the caller is.
  const std::string_view type = line_at(text, Door32CommType);
  if (type != "0" && type != "1" && type != "2") {
    return refuse(kind, Door32CommType, "comm type", "is not 0, 1 or 2: " + std::string(type));
  }
  call.line = DropLine::Handle;
  call.telnet = type == "2";
  if (BridgeError e = read_numbers(text, kind, Door32Numbers, std::size(Door32Numbers), call); e.failed()) {
    return e;
  }
  // Hosts that keep no real names leave line 6 empty; the alias stands in for it.
  const int name_line = line_at(text, Door32Name).empty() ? Door32Alias : Door32Name;
  if (BridgeError e = read_name(text, kind, name_line, call); e.failed()) return e;
  // A telnet connection is error-free; so is the socket a host proxies.
  call.error_corrected = call.telnet;
  const std::string_view emulation = line_at(text, Door32Emulation);
  call.graphics = emulation.empty() || emulation == "0" ? 'N' : 'Y';
  call.seconds_left = call.minutes_left * 60;
  return {};
}

// Puts a number in place of line n when the file has it.
void set_line(DropText& text, int n, std::int64_t value) {
  if (present(text, n)) text.lines[n - 1] = std::to_string(value);
}

void add_to_line(DropText& text, int n, std::int32_t added) {
  std::int64_t value = 0;
  if (!present(text, n) || added == 0 || !read_number(line_at(text, n), value)) return;
  set_line(text, n, value + added);
}

// Decodes one UTF-8 sequence at s[i]; false when the bytes are not UTF-8.
bool utf8_next(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
  cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (extra > 0 && cp < 0x80) return false;  // an overlong form is not text
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace

DropText drop_split(std::string_view bytes) {
  DropText text;
  const std::size_t z = bytes.find(CtrlZ);
  if (z != std::string_view::npos) {
    text.ctrl_z = true;
    bytes = bytes.substr(0, z);
  }
  const std::size_t first_lf = bytes.find('\n');
  if (first_lf != std::string_view::npos && (first_lf == 0 || bytes[first_lf - 1] != '\r'))
    text.line_end = "\n";
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.lines.emplace_back(line);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
  }
  return text;
}

std::string drop_join(const DropText& text) {
  std::string out;
  for (const std::string& line : text.lines) out += line + text.line_end;
  if (text.ctrl_z) out += CtrlZ;
  return out;
}

BridgeError drop_parse(const DropText& text, DropCall& call) {
  call = DropCall{};
  const std::string_view first = line_at(text, 1);
  if (read_port(first, call)) return parse_door_sys(text, call);
  if (first.size() == 1 && first.front() >= '0' && first.front() <= '9') return parse_door32(text, call);
  return {BridgeBadDropFile,
          "not a DOOR.SYS or DOOR32.SYS drop file: line 1 is neither COMn: nor a comm type"};
}

void drop_update(DropText& text, DropKind kind, const DropResult& result) {
  const std::int32_t seconds = std::max<std::int32_t>(0, result.seconds_left);
  if (kind == DropKind::Door32) {
    set_line(text, Door32Minutes, seconds / 60);
    return;
  }
  set_line(text, DoorSysSeconds, seconds);
  set_line(text, DoorSysMinutes, seconds / 60);
  for (int n : DoorSysFileCounts) add_to_line(text, n, result.files_added);
  for (int n : DoorSysKCounts) add_to_line(text, n, result.k_added);
}

std::string to_cp437(std::string_view text) {
  // Bytes that do not read as UTF-8, or plain ASCII, are code page 437 already.
  std::string out;
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    if (!utf8_next(text, i, cp)) return std::string(text);
    multibyte = multibyte || cp >= 0x80;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto* hit = std::find(Cp437High.begin(), Cp437High.end(), cp);
    out += hit == Cp437High.end() ? '?' : static_cast<char>(0x80 + (hit - Cp437High.begin()));
  }
  return multibyte ? out : std::string(text);
}
