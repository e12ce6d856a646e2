// DoorState: the one process-wide record of the run.
//
// Every part of the kit and the door works on the fields below, grouped by the
// part that owns them. Start-up gives each field its default (init_kit_state);
// the low layers (rings, text files, host records) are records of their own so
// that a test can make a fresh one.
#pragma once

#include <cstdint>

#include "kit/console/local_screen.h"
#include "kit/dos/stored_text.h"
#include "kit/dos/text_file.h"
#include "kit/host/host_records.h"
#include "kit/util/short_string.h"

// line_counter states of the More pager and output pipeline.
constexpr std::int16_t NonStop = -30000;
constexpr std::int16_t Stopped = 1000;
constexpr std::int16_t Aborted = 2000;
constexpr std::int16_t AbortRequested = 9000;

// The key value for "carrier gone or call ended".
constexpr std::uint8_t NoCarrierCode = 227;

constexpr int ComRingSize = 3000;

// One serial ring: 3000 bytes, positions wrap, count 0..3000.
struct ComRing {
  std::uint8_t data[ComRingSize] = {};
  std::int16_t write_pos = 0;
  std::int16_t read_pos = 0;
  std::int16_t count = 0;
};

struct DoorState {
  // ---- command line, environment and derived paths ----
  int argc = 0;                       // parameters after the program name
  ShortString args[4];                // the first four parameters as typed
  ShortString kit_version;            // "3.44 of 11-28-91"
  ShortString kit_short_version;      // "3.4"
  ShortString program_name;           // "Jastek", then the door's own title
  ShortString config_file;            // parameter 1
  ShortString system_dir;             // parameter 2 (C:\ becomes C:)
  ShortString door_bat_path;          // system_dir\$DOOR.BAT
  ShortString door_nam_path;          // system_dir\$DOOR.NAM
  ShortString exchange_path;          // system_dir\PCBOARD.SYS
  ShortString dszlog_path;            // DSZLOG, or system_dir\$DOOR.LOG
  ShortString comspec;                // COMSPEC
  ShortString extuser_name;           // EXTUSER or "EXTUSER"
  ShortString confinfo_name;          // CONFINFO or "CONFINFO"
  ShortString pcb_options;            // PCB, upper case
  StoredText caller_log_path = nullptr;  // from PCBOARD.DAT line 30 (+ node)
  bool caller_log_unwritable = false;    // the caller log failed in a way no later try can mend
  ShortString start_dir;              // current directory at kit_start
  ShortString home_dir;               // copy of start_dir

  // ---- mode flags ----
  char mode_letter = '-';             // first character of parameter 3; 'K' local
  bool no_pause = false;              // parameter 3 is two characters ending in G
  bool local_mode = false;            // last parameter is "LOCAL"
  bool local_connect = true;          // no modem connection
  bool logoff = false;                // the call is ending
  std::int16_t exit_state = -99;      // -85 once logoff processing is done
  bool event_ran = false;             // the event was handed to the host at logoff

  // ---- caller ----
  ShortString baud_text;              // connect speed text, "Local" for a local call
  ShortString full_name;              // 30
  ShortString first_name;             // 20
  ShortString language;               // 4
  bool graphics = false;              // the caller shows ANSI colour
  std::uint16_t security_level = 0;

  // ---- answers ----
  ShortString input_line;             // the caller's last answer, upper case, minus taken words
  ShortString work_line;              // the word taken last (zero byte after it)
  std::int16_t work_number = 0;       // digits of work_line
  std::int16_t input_errors = 0;      // count_input_error's counter
  bool more_flag_enabled = false;     // the More prompt offers F)lag

  // ---- output pipeline and pager ----
  std::int16_t line_counter = 0;      // lines since the last pause, or a pager state
  ShortString current_line;           // text sent since the last CR
  ShortString type_ahead;             // local keys typed during output (128)
  bool printer_echo_on = false;       // caller-log lines echo to the printer
  ShortString current_colour;         // last colour sequence built (30)
  ShortString colour_default;         // entry 0 of ColourWords, the host's default colour (12)

  // ---- key input ----
  bool key_from_caller = false;       // the last key came from the caller's line
  bool input_from_file = false;       // the sysop types from input_file
  KitTextFile input_file;
  bool chat_active = false;           // the sysop chat is on
  std::int16_t last_warned_minutes = 99;  // minutes left at the last low-time check
  ShortString caller_sequence;        // the caller's key sequence begun with ESC, not yet whole
  std::int32_t caller_sequence_ms = 0;  // when its ESC came (milliseconds since midnight)

  // ---- sysop status line ----
  std::uint8_t status_page = 0;       // page drawn last: 0 normal, 1 help, 2 conferences, 3 caller
  std::uint16_t first_conference = 0; // first conference number of the conference page

  // ---- time accounting ----
  char activity_letter = '0';         // shown on the status line
  bool event_notice_pending = true;   // "Time limit reduced" not yet shown

  // ---- diagnostics and capture ----
  bool debug_capture = false;         // VEXDEBUG is ON and the capture file is open
  KitTextFile capture;                // the debug capture file
  KitTextFile* diagnostic_output = nullptr;  // null: the console's standard output

  // ---- work files ----
  ShortString scratch_file;
  ShortString mail_file;
  ShortString resume_file;
  ShortString capture_file;

  // ---- local screen ----
  std::uint8_t text_rows = 23;        // rows above the two status rows
  bool direct_video = true;           // false: PCB holds "/BIO" or OVCRT is set
  std::uint16_t saved_attribute = 0;  // kept by save_attribute and the @X00 code
  bool cursor_moved = false;          // the ANSI interpreter moved the cursor
  std::uint8_t text_attribute = 0x07; // the present text attribute (light grey on black)
  std::uint8_t window_x1 = 1;         // the text window, counted from 1
  std::uint8_t window_y1 = 1;
  std::uint8_t window_x2 = 80;
  std::uint8_t window_y2 = 25;
  AnsiState ansi;                     // the local ANSI interpreter between writes

  // ---- serial driver ----
  std::int16_t port_number = 0;       // 0 = none, 1..8 = COM1..COM8
  std::uint16_t com_base = 0xFFFF;    // UART base, 0xFFFF until set up
  std::uint16_t com_irq = 0xFFFF;
  bool use_bios = true;               // BIOS mode; false = direct (interrupt) mode
  bool port_open = false;             // the line is open
  bool com_set_up = false;            // com_open has run: from then on a missing carrier is a caller gone
  std::uint8_t pause_char = 19;       // the byte that pauses output
  bool paused = false;                // output held by the pause byte
  bool ignore_cts = false;
  bool strip_high_bit = false;        // seven-bit caller
  ComRing rx;
  ComRing tx;
  bool com_installed = false;         // direct mode is open (the service routine is in place)
  bool com_fifo = false;              // the 16550 receive FIFO is in use (NO16550 not ON)
  bool line_stalled = false;          // output could not leave for too long: the carrier counts as lost

  // ---- line reader ----
  KitTextFile reader_file;
  std::uint8_t* reader_buffer = nullptr;  // 8704 bytes while a file is open
  ShortString reader_name;
  bool reader_ok = false;
  std::uint16_t reader_line_number = 0;
  char comment_char = '#';

  // ---- node status and chat requests ----
  bool record_file_end = false;       // the last record-file open or read found nothing
  bool chat_request_armed = true;     // cleared once a chat request has been announced
  std::int32_t last_chat_poll = 0;    // seconds since midnight (plus 86400 past midnight) of the last poll

  // ---- utilities ----
  std::uint8_t multitasker_kind = 3;  // 3 until detected; 2 = none (always so on Linux)

  // ---- the host's records ----
  ExchangeRecord exchange;            // PCBOARD.SYS
  UserRecord user;                    // the caller's record of the user file
  HostConfig host;                    // PCBOARD.DAT

  // ---- the door ----
  ShortString offer_file;             // control file line 2
  ShortString download_dir;           // line 3
  ShortString guest_name;             // line 4
  ShortString downloader_list_file;   // line 5
  ShortString transfer_log_file;      // line 6
  ShortString welcome_display;        // line 7
  ShortString offer_display;          // line 8
  ShortString real_name;              // the caller's name as the door logs it
  ShortString city;
  bool name_from_host = true;         // false: a guest who typed name and city
  bool goodbye = false;               // hang up after the download
  bool offer_again = false;
  std::int32_t door_start_seconds = 0;
  std::int32_t file_size = 0;
};

// The process-wide state.
extern DoorState door;
