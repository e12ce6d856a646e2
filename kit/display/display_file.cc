// The display engine: reads a display file through a DOS memory buffer in runs
// of plain text and whole "@X" codes (a CR, LF or Ctrl-Z, and a code's bytes
// where it lies across the buffer's edge, are taken one at a time), collects
// its lines, converts "@X" colour codes as they are read,
// expands macros unless "$NOMACS$" switched them off, pages through the More
// pager, and hands each line to the handler of its mode: screens and help files
// (help topics are help_topics.cc), the closing text, and result reports, whose
// words never show the caller a directory. A line over 250 characters goes out
// in pieces; a Ctrl-Z, the end of the file or a failed read ends the file.
#include "kit/display/display_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kit/console/colours.h"
#include "kit/console/console_hooks.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/display/display_state.h"
#include "kit/display/help_topics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/util/byte_scan.h"
#include "kit/util/control_bytes.h"
#include "kit/util/paths.h"
#include "platform/files.h"

namespace {

constexpr std::uint16_t MostBufferBytes = 4096;
constexpr int LongestLine = 250;  // a longer line is sent in pieces
constexpr int CodeLength = 4;     // "@X" and the colour's two hex digits
constexpr std::string_view NoMacros = "$NOMACS$";
constexpr std::string_view HelpFileMark = "$HELPFILE$";
constexpr std::string_view NoBuffer = "Can't allocate DISPLAY_FILE buffer!";
constexpr std::string_view InvalidFile = "Invalid file ($3$) deleted!";

// The pager's verdict before a line. The closing text is shown while the call ends, when
// more_check always says stop; there only the caller's abort ends it.
bool display_must_stop(std::int16_t mode) {
  if (mode == DisplayClosing && run.logoff) return output.line_counter >= Stopped;
  return more_check();
}

// Ends the display because the pager or the caller said so.
void display_stop(DisplayState& d) {
  d.count = 0;
  d.stopped = true;
  set_text(d.line, "");
}

// The line of a screen or a help file: its macros, the two directives, or the text itself;
// at the line's end (`ends`) a line end follows while the display shows its lines.
void screen_line(DisplayState& d, bool ends) {
  if (d.macros_on && d.markers) expand_macros(d.line, d.arguments);
  bool line_end_sent = false;
  if (d.line == NoMacros) {
    d.macros_on = !d.macros_on;
  } else if (d.line == HelpFileMark) {
    d.mode = DisplayHelp;
  } else if (d.mode == DisplayHelp) {
    help_line(d);
  } else if (ends && d.displaying) {
    show_plain_line(text_of(d.line));
    line_end_sent = true;
  } else {
    put_text(text_of(d.line));
  }
  set_text(d.line, "");
  if (ends && d.displaying && !line_end_sent) new_line();
}

// A closing-text line: a leading ';' shows as a blank; macros are always expanded.
void closing_line(DisplayState& d) {
  if (d.line.length > 0 && d.line.chars[0] == ';') d.line.chars[0] = ' ';
  show_text(text_of(d.line), d.arguments);
  new_line();
  set_text(d.line, "");
}

// A word of a report that names a file with its directory becomes the file's name: the
// text after the last '\' (or '/', which a macro's value may hold on this host), or after a
// drive's ':'. Other words, "12:30" say, stay whole.
std::string_view report_word(std::string_view word) {
  std::size_t cut = word.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    std::size_t drive = word.find_last_of(':');
    if (drive != std::string_view::npos && drive > cut) cut = drive;
    return word.substr(cut + 1);
  }
  if (word.size() >= 2 && word[1] == ':' && static_cast<unsigned char>(word[0]) >= 'A') return word.substr(2);
  return word;
}

// A report's first word naming a file right in home_dir is a file the program refused: delete it.
void delete_refused_file(std::string_view copy, std::string_view original) {
  const std::size_t blank = copy.find(' ');
  const std::string_view word = copy.substr(0, blank);
  if (word.empty() || word.size() > static_cast<std::size_t>(PathCapacity)) return;
  ShortString home = call.home_dir;
  for (int i = 0; i < home.length; ++i)
    if (home.chars[i] == '/') home.chars[i] = '\\';
  const ShortString directory = dir_part(word);
  if (directory.length == 0 || !(directory == home)) return;
  // The name as the program wrote it: on this host its '/' separators are what the file layer reads.
  dos_delete(original.substr(0, word.size()));
  log_line(InvalidFile, true, {.text3 = text_of(strip_path(word))});
}

// A result-report line, or (`whole` false) a piece of a long one: a piece goes out through its last
// blank and keeps the word it cut for the next, so that every word is stripped of its directory whole
// and the caller gets one line. The deletion test looks only at a line's start.
void report_line(DisplayState& d, bool line_start, bool whole) {
  ShortString copy = d.line;
  ShortString carried;
  const std::size_t last_blank = text_of(copy).rfind(' ');
  if (!whole && last_blank != std::string_view::npos) {
    carried = short_text(text_of(copy).substr(last_blank + 1));
    cut_text(copy, static_cast<int>(last_blank) + 1);
  }
  if (whole) add_char(copy, ' ');
  for (int i = 0; i < copy.length; ++i)
    if (copy.chars[i] == '/') copy.chars[i] = '\\';
  if (line_start) delete_refused_file(text_of(copy), text_of(d.line));
  if (d.macros_on) expand_macros(copy, d.arguments);
  std::string_view rest = text_of(copy);
  while (!rest.empty()) {
    std::size_t end = rest.find(' ');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    put_text(report_word(rest.substr(0, end)));
    rest.remove_prefix(end);
  }
  if (whole) new_line();
  d.line = carried;
}

// Part of a line sent without a line break: the text before a Ctrl-Z or at the file's end.
void partial_line(DisplayState& d) {
  if (d.mode == DisplayResults) {
    if (d.line.length > 0) report_line(d, !d.continued, true);
  } else {
    screen_line(d, false);
  }
  d.continued = true;
}

// A piece of a line too long to collect whole; the line goes on after it.
void line_piece(DisplayState& d) {
  if (d.mode == DisplayResults) {
    report_line(d, !d.continued, false);
  } else {
    screen_line(d, false);
  }
  d.continued = true;
}

// A line feed: the pager first, then the line by the display's mode.
void line_end(DisplayState& d) {
  if (display_must_stop(d.mode)) display_stop(d);
  if (d.mode == DisplayResults) {
    report_line(d, !d.continued, true);
  } else if (d.mode == DisplayClosing) {
    closing_line(d);
  } else {
    screen_line(d, true);
  }
  d.continued = false;
}

// A line grown past LongestLine goes out as a piece, unless the pager says stop.
void long_line_check(DisplayState& d) {
  if (d.line.length <= LongestLine) return;
  if (display_must_stop(d.mode)) {
    display_stop(d);
  } else {
    line_piece(d);
  }
}

// The colour sequence of an "@X" code joins the line. The sequence never arrives cut short:
// a line without room for it goes out first.
void add_colour(DisplayState& d, std::string_view code) {
  // A copy: the piece's macros may set another colour.
  char colour[MaxText];
  const std::string_view sequence = attribute_sequence_text(code);
  if (!sequence.empty()) std::memcpy(colour, sequence.data(), sequence.size());
  if (d.line.length + sequence.size() > MaxText) line_piece(d);
  add_text(d.line, std::string_view(colour, sequence.size()));
}

// The "@X" code that ends the line becomes its colour sequence.
void convert_code(DisplayState& d) {
  char code[CodeLength];
  std::memcpy(code, d.line.chars + d.line.length - CodeLength, CodeLength);
  cut_text(d.line, d.line.length - CodeLength);
  add_colour(d, std::string_view(code, CodeLength));
}

// Text of the file joins the line: an "@X" code it completes becomes its colour sequence
// at once, and a line now over LongestLine goes out as a piece.
void join_line(DisplayState& d, std::string_view text) {
  add_text(d.line, text);
  const int n = d.line.length;
  if (n >= CodeLength && d.line.chars[n - CodeLength] == '@' && d.line.chars[n - CodeLength + 1] == 'X')
    convert_code(d);
  long_line_check(d);
}

// A More prompt inside the file must not bring back a colour of the file afterwards.
void forget_file_colour() {
  if (colours.current_colour.length > 0) set_text(colours.current_colour, "");
}

// The buffer's next byte and those after it.
const std::uint8_t* next_bytes(const DisplayState& d) { return d.buffer + d.index - 1; }

// Refills an exhausted buffer; at the end of the file or after a failed read the Ctrl-Z
// left in the first byte is what comes next.
void refill(DisplayState& d) {
  d.buffer[0] = CtrlZ;
  d.index = 1;
  const int got = dos_read(d.handle, d.buffer, d.size);
  d.count = static_cast<std::int16_t>(got > 0 ? got : 0);
}

// One byte of the file on its own: a line's end, a Ctrl-Z, a CR (ignored: lines end at
// their line feed) or a byte of text.
void take_byte(DisplayState& d) {
  const std::uint8_t b = *next_bytes(d);
  ++d.index;
  if (b == CarriageReturn) return;
  if (b == LineFeed) {
    line_end(d);
  } else if (b == CtrlZ) {
    // The count goes first, so that a choice point in the last text can still rewind the file.
    d.count = 0;
    partial_line(d);
  } else {
    const char c = static_cast<char>(b);
    join_line(d, std::string_view(&c, 1));
  }
}

// The bytes a plain run stops before: each needs the byte-at-a-time path.
constexpr std::array<bool, 256> RunEnds = [] {
  std::array<bool, 256> ends{};
  for (std::uint8_t b : {CarriageReturn, LineFeed, CtrlZ}) ends[b] = true;
  return ends;
}();

// The bytes a plain run is looked at more closely before: those that end it, and '@'.
constexpr std::array<bool, 256> RunStops = [] {
  std::array<bool, 256> stops = RunEnds;
  stops['@'] = true;
  return stops;
}();

// True when no '@' lies in the line's last three characters: no code begun there waits
// for the next bytes to complete it.
inline bool no_code_pending(const ShortString& line) {
  const int n = line.length;
  return !(n >= 1 && line.chars[n - 1] == '@') && !(n >= 2 && line.chars[n - 2] == '@') &&
         !(n >= 3 && line.chars[n - 3] == '@');
}

// True when none of the eight bytes at `from` is below 0x20 (where CR, LF and Ctrl-Z lie)
// or an '@': the word tests of each byte at once, exact for "any".
inline bool word_runs_on(const std::uint8_t* from) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t Highs = 0x8080808080808080ULL;
  std::uint64_t x;
  std::memcpy(&x, from, sizeof x);
  const std::uint64_t at = x ^ (Ones * '@');
  return ((((x - Ones * 0x20) & ~x) | ((at - Ones) & ~at)) & Highs) == 0;
}

// How many of the `most` bytes at `from` come before the first that stops a run.
int run_length(const std::uint8_t* from, int most) {
  int n = 0;
  while (true) {
    while (n + 8 <= most && word_runs_on(from + n)) n += 8;
    const int end = std::min(n + 8, most);
    for (; n < end; ++n)
      if (RunStops[from[n]]) return n;
    if (n >= most) return n;
  }
}

// How many of the buffer's next bytes join the line as they are: none of them ends a line
// or may start an "@X" code (an '@' before an 'X' or at the buffer's end), no code is
// pending, and the run stops where the line would pass LongestLine, which the last of its
// bytes may do.
int plain_run(const DisplayState& d) {
  if (d.index > d.count) return 0;  // the Ctrl-Z of the file's end
  const int room = LongestLine + 1 - d.line.length;
  if (room <= 0 || !no_code_pending(d.line)) return 0;
  const std::uint8_t* from = next_bytes(d);
  const int available = d.count - d.index + 1;
  const int most = available < room ? available : room;
  int n = 0;
  while (true) {
    n += run_length(from + n, most - n);
    if (n >= most || from[n] != '@' || n + 1 >= available || from[n + 1] == 'X') return n;
    ++n;  // an '@' that starts no code
  }
}

// The buffer's next n bytes, a plain run, join the line in one copy.
void take_bytes(DisplayState& d, int n) {
  const std::string_view text(reinterpret_cast<const char*>(next_bytes(d)), static_cast<std::size_t>(n));
  d.index = static_cast<std::int16_t>(d.index + n);
  join_line(d, text);
}

// A whole "@X" code of the buffer joins the line as its colour sequence, as join_line would
// make of its four bytes, without copying them first.
void take_code(DisplayState& d) {
  const std::string_view code(reinterpret_cast<const char*>(next_bytes(d)), CodeLength);
  d.index = static_cast<std::int16_t>(d.index + CodeLength);
  add_colour(d, code);
  long_line_check(d);
}

// True when the buffer's next bytes are a whole "@X" code that join_line would convert at its
// fourth byte and at no earlier one: no code pending, the code within the buffer and free of
// line ends, and the line short enough that its first three bytes leave it within LongestLine.
bool whole_code_next(const DisplayState& d) {
  if (d.index + 3 > d.count || d.line.length + 3 > LongestLine || !no_code_pending(d.line)) return false;
  const std::uint8_t* from = next_bytes(d);
  return from[0] == '@' && from[1] == 'X' && !RunEnds[from[2]] && !RunEnds[from[3]];
}

// The bytes the whole-line step stops at: the control bytes (a line feed, a CR and a Ctrl-Z
// among them) and '@' (a code may begin there); while no marker of a macro is seen, '$' too.
using LineStops = ByteClass<0x20, '@'>;
using LineStopsWithDollar = ByteClass<0x20, '@', '$'>;

// A whole line of the buffer in one step, where the steps above would only join its text
// and codes and then end it: nothing of the line is collected yet, the buffer holds its
// line feed, no CR comes before that but one just before it, no Ctrl-Z, and the line with
// its codes converted stays within LongestLine. One pass finds the line's end and its codes;
// a line left with no '$' or '@' has no macros to look for. False, with nothing taken and
// no colour set, otherwise.
bool take_line(DisplayState& d) {
  if (d.line.length != 0 || d.index > d.count) return false;
  const std::uint8_t* from = next_bytes(d);
  const int available = d.count - d.index + 1;
  ShortString& line = d.line;
  auto give_up = [&line] {
    set_text(line, "");
    forget_file_colour();  // a code read on the way set it: the steps read the code again
    return false;
  };
  // The bytes from p to q join the line as they are.
  auto join_text = [&](int p, int q) {
    if (line.length + (q - p) > LongestLine) return false;
    add_text(line, std::string_view(reinterpret_cast<const char*>(from + p), static_cast<std::size_t>(q - p)));
    return true;
  };
  bool markers = false;  // a '$' or '@' is left in the line
  int p = 0;             // the bytes before p are in the line
  for (int q = 0;; ++q) {
    const auto rest = static_cast<std::size_t>(available - q);
    q += static_cast<int>(markers ? find_in_class<LineStops>(from + q, rest)
                                  : find_in_class<LineStopsWithDollar>(from + q, rest));
    if (q == available) return give_up();  // the line feed is not in the buffer
    const std::uint8_t b = from[q];
    if (b == LineFeed || (b == CarriageReturn && q + 1 < available && from[q + 1] == LineFeed)) {
      if (!join_text(p, q)) return give_up();
      d.index = static_cast<std::int16_t>(d.index + q + (b == CarriageReturn ? 2 : 1));
      break;
    }
    if (b == CarriageReturn || b == CtrlZ) return give_up();
    if (b == '$') markers = true;
    if (b != '@') continue;
    if (q + CodeLength >= available || from[q + 1] != 'X' || RunEnds[from[q + 2]] || RunEnds[from[q + 3]]) {
      markers = true;  // an '@' that starts no code stays in the text
      continue;
    }
    if (!join_text(p, q)) return give_up();
    // Closer to LongestLine, the steps take the code's bytes one by one and cut the line there.
    if (line.length + CodeLength - 1 > LongestLine) return give_up();
    // @X00 notes the screen's colour for a later @XFF: the steps alone read those two.
    const std::uint8_t high = from[q + 2];
    if (high == from[q + 3] && (high == '0' || high == 'F')) return give_up();
    const std::string_view colour =
        attribute_sequence_text(std::string_view(reinterpret_cast<const char*>(from + q), CodeLength));
    if (line.length + colour.size() > LongestLine) return give_up();
    // A code that leaves nothing can join an '@' before it to the bytes after it.
    if (colour.empty() && !no_code_pending(line)) return give_up();
    add_text(line, colour);
    q += CodeLength - 1;
    p = q + 1;
  }
  forget_file_colour();
  d.markers = markers;
  line_end(d);
  d.markers = true;
  return true;
}

DisplaySteps steps = DisplaySteps::All;

void show_bytes(DisplayState& d) {
  const bool lines = steps == DisplaySteps::All;
  const bool runs = steps != DisplaySteps::BytesOnly;
  do {
    forget_file_colour();
    if (d.index > d.count) refill(d);
    if (lines && take_line(d)) {
      // the whole line is taken
    } else if (const int run = runs ? plain_run(d) : 0; run > 0) {
      take_bytes(d, run);
    } else if (runs && whole_code_next(d)) {
      take_code(d);
    } else {
      take_byte(d);
    }
    if (!d.displaying && d.count == 0 && !d.stopped) help_miss(d);
  } while (d.count != 0);
}

// A quarter of the largest free block, at most 4096 bytes; 0 when there is no room.
std::uint16_t buffer_size() {
  const std::int32_t quarter = dos_maxavail() / 4;
  if (quarter < 1) return 0;
  return static_cast<std::uint16_t>(quarter < MostBufferBytes ? quarter : MostBufferBytes);
}

}  // namespace

void set_display_steps(DisplaySteps chosen) { steps = chosen; }

void display_rewind(DisplayState& d) {
  dos_lseek(d.handle, 0, 0);
  d.count = 1;
  d.index = 2;
}

void display_file(std::string_view name, std::int16_t mode, const MacroArguments& arguments) {
  if (name.empty() || display_must_stop(mode)) return;
  const ShortString chosen = display_choose_file(name);
  if (chosen.length == 0) return;
  DisplayState d;
  d.mode = mode;
  d.arguments = arguments;
  // Read from start to end, and written by no node meanwhile: read ahead.
  d.handle = dos_open(text_of(chosen), DosOpenRead | FileReadAhead);
  if (d.handle == -1) return;
  default_colour();
  d.size = buffer_size();
  if (d.size == 0) {
    dos_close(d.handle);
    log_line(NoBuffer, true);
    return;
  }
  dos_getmem(d.buffer, d.size);
  if (d.mode == DisplayHelp && call.input_line.length > 0) help_start(d, text_of(call.input_line));
  show_bytes(d);
  partial_line(d);
  dos_close(d.handle);
  dos_freemem(d.buffer);
  hook_status_line();
  // An abort ends only this file.
  if (output.line_counter >= Aborted) output.line_counter = 1;
}

void show_display(std::string_view name, const MacroArguments& arguments) {
  display_file(name, DisplayNormal, arguments);
}

void show_help(std::string_view name) { display_file(name, DisplayHelp); }

void show_results() {
  const ShortString report = work_files.resume_file;
  if (!dos_exists(text_of(report))) return;
  bell();
  display_file(text_of(report), DisplayResults);
  dos_delete(text_of(report));
  new_line();
}
