// The sysop status line: the two rows under the caller area, drawn straight
// onto the local screen (never sent to the caller) in inverse colours, on one
// of four pages: who is on line and how the call stands, the key summary, the
// conference map and the caller's personal data. Every redraw first follows the
// exchange record's display flag: with the display off the whole local screen
// is blanked instead, so nothing of the call shows until it is back on.
//
// A row is written with the cursor as its pen: "moving to a column" jumps back
// over what was written (what follows overwrites) or pads with blanks. Nothing
// is written past column 79, so a long name or city is cut, never wrapped.
#include "kit/sysop/status_line.h"

#include "kit/comm/carrier.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/run_state.h"
#include "kit/dos/stored_text.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/util/dates.h"
#include "kit/util/numbers.h"

StatusLineState status_line_state;

namespace {

constexpr std::uint8_t LastColumn = 79;
constexpr std::uint8_t ProgramNameEnd = 67;  // the program name ends where the login time begins
constexpr std::uint8_t ActivityColumn = 66;
constexpr int RulerMarks = 70;  // conferences on one conference page
constexpr int RulerLead = 6;    // blanks before the first mark
constexpr int RulerCapacity = RulerLead + RulerMarks;

constexpr std::string_view HelpRow1 =
    "  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   \x18\x19=+/-5min  v";
constexpr std::string_view HelpRow2 =
    "  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat ";

// Writes on the current row, cut so that nothing reaches column 80.
void put(std::string_view text) {
  std::uint8_t x = where_x();
  if (x > LastColumn) return;
  local_plain_write(text.substr(0, static_cast<std::size_t>(LastColumn - x + 1)));
}

void put(const ShortString& text) { put(text_of(text)); }

// A fixed-width field of a record as stored.
void put_field(const std::uint8_t* record, int offset, int width) { put(record_text(record, offset, width)); }

// Jumps back to column c on the same row, or pads with blanks up to it.
void move_to(std::uint8_t c) {
  std::uint8_t x = where_x();
  if (x > c) {
    goto_xy(c, where_y());
    return;
  }
  for (; x < c; ++x) local_plain_write(" ");
}

void line_end() { local_plain_write("\r\n"); }

bool exchange_flag(int offset) { return record_flag(call.exchange.bytes, offset); }

// The node number in normal colours on a network host, else one blank.
void node_mark() {
  if (!call.host.network) {
    put(" ");
    return;
  }
  normal_colours();
  put(stored_view(call.host.node_text));
  put(" ");
  inverse_colours();
}

void help_page() {
  put(HelpRow1);
  put(run.kit_short_version);
  move_to(LastColumn);
  line_end();
  put(HelpRow2);
  move_to(LastColumn);
}

// " (last on)  #On=calls  Sec0=level  Up=files/kbytes  Dn=files/kbytes", for a caller with a level.
void caller_figures() {
  const std::uint8_t* u = call.user.bytes;
  put(" (");
  put(yymmdd_to_date(record_text(u, UsLastDateOn, 6)));
  put(")  #On=");
  put(word_to_text(record_word(u, UsTimesOn)));
  ShortString level = short_text("  Sec$CONFNUM$=");
  expand_macros(level);
  put(level);
  put(word_to_text(call.security_level));
  put("  Up=");
  put(word_to_text(record_word(u, UsFilesUploaded)));
  put("/");
  put(kbytes_text(u + UsTotalUploaded));
  put("  Dn=");
  put(word_to_text(record_word(u, UsFilesDownloaded)));
  put("/");
  put(kbytes_text(u + UsTotalDownloaded));
}

void normal_page() {
  node_mark();
  put("(");
  put(call.baud_text);
  if (exchange_flag(ExErrorCorrected)) put("E");
  put(") ");
  put(call.full_name);
  put(" - ");
  put_field(call.user.bytes, UsCity, 24);
  move_to(static_cast<std::uint8_t>(ProgramNameEnd - run.program_name.length));
  put(run.program_name);
  put(" ");
  put_field(call.exchange.bytes, ExLoginTime, 5);
  blink_inverse_colours();
  put_field(call.exchange.bytes, ExSysopNext, 1);
  inverse_colours();
  put(system_time());
  put(" ");
  line_end();

  if (call.security_level > 0) caller_figures();
  put("  (");
  if (exchange_flag(ExPrinter)) put("P");
  if (exchange_flag(ExPageBell)) put("B");
  if (exchange_flag(ExCallerAlarm)) put("A");
  put(")");
  if (caller_log_state.printer_echo_on) put("P");
  if (diagnostics.debug_capture) put("F");
  move_to(ActivityColumn);
  put(std::string_view(&time_accounting.activity_letter, 1));
  put(" (Home)=Help ");
}

void caller_page() {
  const std::uint8_t* u = call.user.bytes;
  node_mark();
  put(" ");
  put_field(u, UsDataPhone, 13);
  put(" /  ");
  put_field(u, UsHomePhone, 13);
  put("  E/D: ");
  put_field(u, UsExpirationDate, 6);
  put("  P/W: ************");
  move_to(LastColumn);
  line_end();
  put("  C1: ");
  put_field(u, UsComment1, 30);
  put("   C2: ");
  put_field(u, UsComment2, 30);
  move_to(LastColumn);
}

char digit(int n) { return static_cast<char>('0' + n % 10); }

// The marks of conferences first..first+69: M for 0, the tens digit (and the hundreds before it)
// at every tenth, a dot between, a blank past the highest conference.
ShortString conference_ruler(int first, int highest) {
  ShortString ruler;
  ruler.length = RulerCapacity;
  for (int p = 0; p < RulerCapacity; ++p) ruler.chars[p] = p < RulerLead ? ' ' : '.';
  for (int i = 0; i < RulerMarks; ++i) {
    int c = first + i;
    char& mark = ruler.chars[RulerLead + i];
    if (c == 0) {
      mark = 'M';
    } else if (c > highest) {
      mark = ' ';
    } else if (c % 10 == 0) {
      mark = digit(c / 10);
      if ((c / 100) % 10 != 0) ruler.chars[RulerLead + i - 1] = digit(c / 100);
    }
  }
  return ruler;
}

// The caller's conference memberships are not loaded from the host: only the main board,
// conference 0, which every caller is on, is shown as one.
bool member_of(int conference) { return conference == 0; }

void conference_page() {
  int highest = call.host.highest_conference;
  if (status_line_state.status_page == ConferencePage &&
      status_line_state.first_conference + RulerMarks < highest) {
    status_line_state.first_conference =
        static_cast<std::uint16_t>(status_line_state.first_conference + RulerMarks);
  } else {
    status_line_state.first_conference = 0;
  }
  node_mark();
  put(conference_ruler(status_line_state.first_conference, highest));
  move_to(LastColumn);
  line_end();
  ShortString areas = short_text(" Areas: ");
  for (int i = 0; i < RulerMarks; ++i) {
    int c = status_line_state.first_conference + i;
    add_char(areas, c <= highest && member_of(c) ? digit(c) : ' ');
  }
  put(areas);
  move_to(LastColumn);
}

constexpr void (*Pages[])() = {normal_page, help_page, conference_page, caller_page};

// Blanks the two status rows below `text_rows` text rows; the cursor is left on the first.
void blank_status_rows(std::uint8_t text_rows) {
  full_window();
  goto_xy(1, text_rows + 2);
  clear_eol();
  goto_xy(1, text_rows + 1);
  clear_eol();
}

bool display_on() { return exchange_flag(ExDisplay); }

}  // namespace

void status_line(std::uint8_t page) {
  // Kept here, not in saved_attribute: that one is the colour @X00 marked for a later @XFF.
  const std::uint8_t caller_attribute = local_screen.text_attribute;
  check_carrier();
  std::uint8_t x = where_x();
  std::uint8_t y = std::min(where_y(), local_screen.text_rows);
  // A terminal that grew: the old status rows join the text area, blank, and the rows move down.
  const std::uint8_t old_rows = local_screen.text_rows;
  if (local_screen_grow()) blank_status_rows(old_rows);
  full_window();
  goto_xy(1, local_screen.text_rows + 1);
  inverse_colours();
  if (!display_on()) {
    normal_colours();
    clear_screen();
    hide_cursor();
    x = 1;
    y = 1;
  } else if (page < std::size(Pages)) {
    Pages[page]();
  }
  window_rows(local_screen.text_rows);
  goto_xy(x, y);
  status_line_state.status_page = page;
  local_screen.text_attribute = caller_attribute;
}

void status_line_update() { status_line(NormalPage); }

void status_line_open() {
  if (where_y() > local_screen.text_rows) local_plain_write("\r\n\r\n");
  window_rows(local_screen.text_rows);
  goto_xy(1, local_screen.text_rows);
  status_line(NormalPage);
}

void status_line_close() {
  blank_status_rows(local_screen.text_rows);
  goto_xy(1, local_screen.text_rows);
}
