// The sysop status line on the local screen's cells: each page byte for byte
// with its colours, the conference pages, the display switch, and the caller
// area left as it was.
#include "kit/sysop/status_line.h"

#include <algorithm>
#include <string>

#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/user_record.h"
#include "kit/sysop/function_keys.h"
#include "platform/screen.h"
#include "tests/sysop/sysop_fixture.h"

namespace {

// Draws the sysop status line and reads it back from the local screen's cells, comparing whole
// rows of text and single colour attributes. The base fixture starts a fresh call before each
// test, and caller() then fills in fixed figures, so the expected rows can be written out in full.
// The kit keeps its state in globals such as call, run, time_accounting and local_screen; a test
// changes them directly and redraws to see the effect. Pages are reached either through
// status_line or through sysop_key, and the later tests check that drawing leaves the caller's
// window, cursor and colour alone.
constexpr int Row1 = 24;  // text_rows + 1 on a 25-row screen
constexpr int Row2 = 25;
constexpr std::uint8_t Inverse = 0x70;
constexpr std::uint8_t Normal = 0x0F;
// Inverse with bit 7 added (0x70 | 0x80), the bit that asks for blinking in a text-mode attribute.
constexpr std::uint8_t BlinkInverse = 0xF0;

// screen_cell counts from 0 while these tests count rows and columns from 1, so attr(24, 73) reads
// cell (23, 72).
std::uint8_t attr(int row, int col) { return screen_cell(screen, row - 1, col - 1).attr; }

class StatusLineTest : public SysopTest {
 protected:
  // The base goes first: its fresh_call sets ExSysopNext to a blank, and caller() then puts 'N'
  // there. In the other order the N would be lost.
  void SetUp() override {
    SysopTest::SetUp();
    caller();
  }
  // A caller with every figure the normal page shows.
  void caller() {
    std::uint8_t* u = call.user.bytes;
    set_text(call.baud_text, "2400");
    set_text(call.full_name, "JOHN DOE");
    set_text(run.program_name, "Zelvan");
    set_text(run.kit_short_version, "3.4");
    call.security_level = 20;
    set_record_text(u, UsCity, 24, "SPRINGFIELD, IL");
    set_record_text(u, UsLastDateOn, 6, "911120");
    set_record_word(u, UsTimesOn, 42);
    set_record_word(u, UsFilesUploaded, 3);
    set_record_word(u, UsFilesDownloaded, 7);
    // The counters are added to below, not set, so they start from zero here; otherwise a second
    // caller() in the same test would pile its bytes on top of the first.
    std::fill_n(u + UsTotalUploaded, 8, 0);
    std::fill_n(u + UsTotalDownloaded, 8, 0);
    // 123880 bytes is 120.98 kilobytes, and the page shows 120k: the extra 1000 bytes prove that
    // the figure is cut, not rounded.
    add_to_mbf_counter(u + UsTotalUploaded, 120 * 1024 + 1000);
    add_to_mbf_counter(u + UsTotalDownloaded, 2048 * 1024);
    set_record_text(u, UsDataPhone, 13, "217-555-0100");
    set_record_text(u, UsHomePhone, 13, "217-555-0199");
    set_record_text(u, UsExpirationDate, 6, "921231");
    set_record_text(u, UsPassword, 12, "SECRET");
    set_record_text(u, UsComment1, 30, "first comment");
    set_record_text(u, UsComment2, 30, "second comment");
    // Yes-or-no fields of the exchange record are two characters of text, "-1" for on and " 0" for
    // off. This one puts the E after the speed in "(2400E)".
    set_record_text(call.exchange.bytes, ExErrorCorrected, 2, "-1");
    set_record_text(call.exchange.bytes, ExLoginTime, 5, "13:50");
    call.exchange.bytes[ExSysopNext] = 'N';
    time_accounting.activity_letter = '0';
  }
};

TEST_F(StatusLineTest, NormalPage) {
  // These four switches together give the "(PA)PF" in row 2; with all of them off, as in the edge
  // cases below, only "()" is left.
  set_record_text(call.exchange.bytes, ExPrinter, 2, "-1");
  set_record_text(call.exchange.bytes, ExCallerAlarm, 2, "-1");
  caller_log_state.printer_echo_on = true;
  diagnostics.debug_capture = true;
  status_line(NormalPage);
  EXPECT_EQ(memory_console_row(Row1),
            " (2400E) JOHN DOE - SPRINGFIELD, IL                         Zelvan 13:50N14:05");
  EXPECT_EQ(memory_console_row(Row2),
            " (11-20-91)  #On=42  Sec0=20  Up=3/120k  Dn=7/2048k  (PA)PF      0 (Home)=Help");
  // The login time fills columns 68 to 72, so the N falls in column 73, the one blinking cell. The
  // inverse bar is checked as far as column 79, one past the last character of row 1.
  for (int col = 1; col <= 79; ++col) {
    EXPECT_EQ(attr(Row1, col), col == 73 ? BlinkInverse : Inverse) << col;
    EXPECT_EQ(attr(Row2, col), Inverse) << col;
  }
}

TEST_F(StatusLineTest, NormalPageEdges) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything; they work because the
    // state they change is global.
    void (*before)();
    int row;
    std::string text;
  };
  // Each case names the one row it looks at. At security level 0 the date, call count and totals
  // all go, but the flags, the activity letter and the help hint keep their columns.
  const Case cases[] = {
      {"security level 0: the flags alone", [] { call.security_level = 0; }, Row2,
       "  ()                                                             0 (Home)=Help"},
      {"a 14-character program name starts at column 53",
       [] { set_text(run.program_name, "FOURTEEN CHARS"); }, Row1,
       " (2400E) JOHN DOE - SPRINGFIELD, IL                 FOURTEEN CHARS 13:50N14:05"},
      {"a long name and city are cut by the program name",
       [] {
         set_text(call.baud_text, "14400");
         // " (14400E) " takes 10 columns, this name 30 and " - " 3, so 17 of the city's 24
         // characters fit before the program name starts at column 61.
         set_text(call.full_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
         set_record_text(call.user.bytes, UsCity, 24, "CITYCITYCITYCITYCITYCITY");
       },
       Row1, " (14400E) ABCDEFGHIJKLMNOPQRSTUVWXYZ1234 - CITYCITYCITYCITYCZelvan 13:50N14:05"},
      {"no error correction, blank sysop_next",
       [] {
         set_record_text(call.exchange.bytes, ExErrorCorrected, 2, " 0");
         call.exchange.bytes[ExSysopNext] = ' ';
       },
       Row1, " (2400) JOHN DOE - SPRINGFIELD, IL                          Zelvan 13:50 14:05"},
      {"the activity letter", [] { time_accounting.activity_letter = '7'; }, Row2,
       " (11-20-91)  #On=42  Sec0=20  Up=3/120k  Dn=7/2048k  ()          7 (Home)=Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back the figures the previous case changed. A new case that alters a field not set in
    // caller() would leak into the cases after it.
    caller();
    c.before();
    status_line(NormalPage);
    EXPECT_EQ(memory_console_row(c.row), c.text);
  }
}

TEST_F(StatusLineTest, TheNodeNumberOnANetworkHost) {
  call.host.network = true;
  savestr(call.host.node_text, "3");
  status_line(NormalPage);
  // The node number and a blank take columns 1 and 2, which moves the opening bracket from column
  // 2 to column 3. Those two columns stay out of the inverse bar.
  EXPECT_EQ(memory_console_row(Row1).substr(0, 10), "3 (2400E) ");
  EXPECT_EQ(attr(Row1, 1), Normal);
  EXPECT_EQ(attr(Row1, 2), Normal);
  EXPECT_EQ(attr(Row1, 3), Inverse);
}

TEST_F(StatusLineTest, HelpAndCallerPages) {
  status_line(HelpPage);
  EXPECT_EQ(memory_console_row(Row1),
            "  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   \x18\x19=+/-5min  v3.4");
  EXPECT_EQ(memory_console_row(Row2),
            "  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat");
  // The help text ends at column 74, so an inverse cell at 78 shows that the bar is painted beyond
  // the text.
  EXPECT_EQ(attr(Row1, 78), Inverse);

  status_line(CallerPage);
  // The mask is twelve stars, the width of the password field, though the password has six
  // characters; its length does not show either.
  EXPECT_EQ(memory_console_row(Row1), "  217-555-0100  /  217-555-0199   E/D: 921231  P/W: ************");
  EXPECT_EQ(memory_console_row(Row2), "  C1: first comment                    C2: second comment");
  EXPECT_EQ(attr(Row2, 79), Inverse);
}

TEST_F(StatusLineTest, ConferencePagesStepThroughTheConferencesAndWrap) {
  // A page covers 70 conferences, with M standing at 0 and a number at every tenth: 0 to 69, 70 to
  // 139, then 140 to 150 where the ruler stops short. The fourth PgUp would start at 210, past the
  // highest, so it wraps to the first page.
  call.host.highest_conference = 150;
  std::string rulers[4];
  for (std::string& r : rulers) {
    sysop_key(ScanPgUp);
    r = memory_console_row(Row1);
  }
  EXPECT_EQ(rulers[0], "       M.........1.........2.........3.........4.........5.........6.........");
  EXPECT_EQ(rulers[1], "       7.........8.........9........10........11........12........13.........");
  EXPECT_EQ(rulers[2], "      14........15");
  EXPECT_EQ(rulers[3], rulers[0]);
  EXPECT_EQ(memory_console_row(Row2), " Areas: 0");

  sysop_key(ScanF1);  // another page between: the next PgUp starts again at 0
  sysop_key(ScanPgUp);
  EXPECT_EQ(memory_console_row(Row1), rulers[0]);
}

TEST_F(StatusLineTest, DisplayOffBlanksTheScreenUntilItIsBackOn) {
  put_text("hello");
  sysop_key(ScanF9);
  for (int row = 1; row <= Row2; ++row) {
    EXPECT_EQ(memory_console_row(row), "") << row;
    EXPECT_EQ(attr(row, 1), Normal) << row;
  }
  // With the display off, neither caller text nor a direct status_line call may reach the screen.
  put_text(" more");
  status_line(NormalPage);
  EXPECT_EQ(memory_console_row(1), "");
  EXPECT_EQ(memory_console_row(Row1), "");
  sysop_key(ScanF9);
  // The second F9 draws the status rows by itself; no status_line call is needed after it.
  EXPECT_NE(memory_console_row(Row1), "");
  // What was written before and during the blank time is not brought back, and writing resumes at
  // the top left corner, so row 1 holds this word alone.
  put_text("back");
  EXPECT_EQ(memory_console_row(1), "back");
}

TEST_F(StatusLineTest, TheCallerAreaIsLeftAsItWas) {
  window_rows(local_screen.text_rows);
  goto_xy(7, 5);
  // A colour the status line does not use itself, so a redraw that failed to restore the attribute
  // would be noticed.
  local_screen.text_attribute = 0x1E;
  status_line(NormalPage);
  EXPECT_EQ(where_x(), 7);
  EXPECT_EQ(where_y(), 5);
  EXPECT_EQ(local_screen.text_attribute, 0x1E);
  // 30 line feeds are more than the 23 text rows, so the area has to scroll; with a window that
  // reached too far, the status rows would scroll away too.
  put_text("\r\n" + std::string(30, '\n'));  // scrolling stays in the caller area
  EXPECT_NE(memory_console_row(Row1), "");
}

// The status line keeps the caller area's colour for itself: the one @X00 marked is still what @XFF
// returns to after a redraw in between.
TEST_F(StatusLineTest, AColourMarkedBeforeARedrawIsReturnedToAfterIt) {
  call.graphics = true;
  window_rows(local_screen.text_rows);
  goto_xy(1, 5);
  show_text("@X1EMARKED");
  // The codes take no columns: MARKED fills 1 to 6 in 0x1E, @X00 remembers that colour, and RED
  // fills 7 to 9 in 0x4F. BACK then lands in 10 to 13.
  show_text("@X00@X4FRED");
  ASSERT_EQ(attr(5, 1), 0x1E);
  ASSERT_EQ(attr(5, 7), 0x4F);
  status_line(NormalPage);
  show_text("@XFFBACK");
  EXPECT_EQ(attr(5, 10), 0x1E) << memory_console_row(5);
  EXPECT_EQ(attr(5, 13), 0x1E);
}

// A sysop terminal that grows during the call gets its rows at the next redraw: the status rows move
// to its bottom and the text stays where it was. One that shrinks again keeps the rows it has.
TEST_F(StatusLineTest, ATerminalThatGrowsGetsItsRows) {
  memory_console.rows = 25;
  local_screen_init();
  status_line_open();
  goto_xy(1, 10);
  put_text("kept text");
  const std::string status = memory_console_row(Row1);
  ASSERT_NE(status, "");
  memory_console.rows = 40;
  status_line(NormalPage);
  // 40 rows less the two status rows.
  EXPECT_EQ(local_screen.text_rows, 38);
  EXPECT_EQ(screen.rows, 40);
  EXPECT_EQ(memory_console_row(10), "kept text");
  // The old status rows now belong to the text area, so they have to be blanked or a stale copy
  // would stay in the middle of the screen.
  EXPECT_EQ(memory_console_row(Row1), "");
  EXPECT_EQ(memory_console_row(Row2), "");
  EXPECT_EQ(memory_console_row(39), status);
  EXPECT_NE(memory_console_row(40), "");
  EXPECT_EQ(where_y(), 10);
  // "kept text" has nine characters from column 1, so the cursor was left at column 10 and must
  // still be there.
  EXPECT_EQ(where_x(), 10);
  put_text("\r\n" + std::string(40, '\n'));  // the text area now scrolls within its 38 rows
  EXPECT_EQ(memory_console_row(39), status);
  memory_console.rows = 30;
  status_line(NormalPage);
  EXPECT_EQ(local_screen.text_rows, 38);
  EXPECT_EQ(memory_console_row(39), status);
}

TEST_F(StatusLineTest, OpenMakesRoomAndCloseBlanksTheRows) {
  // Opens the window to all 25 rows, so that text can stand where the status line is about to go.
  full_window();
  goto_xy(1, Row2);
  put_text("last row");
  status_line_open();
  // Opening scrolls the text up by two rows, from 25 to 23, so the last lines are kept and not
  // overwritten. The cursor goes up with them.
  EXPECT_EQ(memory_console_row(Row2 - 2), "last row");
  EXPECT_EQ(where_y(), local_screen.text_rows);
  EXPECT_NE(memory_console_row(Row1), "");
  status_line_close();
  EXPECT_EQ(memory_console_row(Row1), "");
  EXPECT_EQ(memory_console_row(Row2), "");
}

}  // namespace
