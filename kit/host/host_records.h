// The host's three records as the kit holds them: the exchange record
// (PCBOARD.SYS), the caller's user record and the values of PCBOARD.DAT.
// The first two are kept byte for byte; the offsets below name the fields the
// kit interprets, every other byte is carried through unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/dos/stored_text.h"
#include "kit/util/short_string.h"

// ---- PCBOARD.SYS ----------------------------------------------------------
constexpr int ExchangeSize = 144;
constexpr int ExchangeTailSize = 1000;

// Offsets and widths of the exchange record's fields.
constexpr int ExDisplay = 0;          // flag, 2
constexpr int ExPrinter = 2;          // flag, 2
constexpr int ExPageBell = 4;         // flag, 2
constexpr int ExCallerAlarm = 6;      // flag, 2
constexpr int ExSysopNext = 8;        // ' ', 'N' or 'X'
constexpr int ExErrorCorrected = 9;   // flag, 2
constexpr int ExGraphicsMode = 11;    // 'Y', 'N' or '7'
constexpr int ExPortSpeed = 13;       // text, 5
constexpr int ExConnectSpeed = 18;    // text, 5
constexpr int ExUserNumber = 23;      // 16-bit
constexpr int ExFirstName = 25;       // text, 15
constexpr int ExLoginMinute = 52;     // 16-bit
constexpr int ExPriorMinutes = 54;    // 16-bit signed
constexpr int ExLoginTime = 56;       // text HH:MM, 5
constexpr int ExMinutesAllowed = 61;  // 16-bit
constexpr int ExDownloadK = 63;       // 16-bit, 7FFFh unlimited
constexpr int ExConference = 65;      // byte
constexpr int ExAddedMinutes = 76;    // 16-bit signed
constexpr int ExCreditMinutes = 78;   // 16-bit signed
constexpr int ExLanguage = 80;        // text, 4
constexpr int ExFullName = 84;        // text, 25
constexpr int ExMinutesLeft = 109;    // 16-bit signed
constexpr int ExComPort = 125;        // '0'..'8' or blank
constexpr int ExLastConference = 142; // 16-bit

struct ExchangeRecord {
  std::uint8_t bytes[ExchangeSize] = {};    // the first 144 bytes of PCBOARD.SYS
  std::uint8_t tail[ExchangeTailSize] = {}; // up to 1000 further bytes, written back unchanged
  std::int16_t main_length = 0;             // bytes of `bytes` read (0..144)
  std::int16_t tail_length = 0;             // bytes of `tail` read (0..1000)
};

// ---- the user file --------------------------------------------------------
constexpr int UserRecordSize = 400;

constexpr int UsName = 0;                 // text, 25
constexpr int UsCity = 25;                // text, 24
constexpr int UsPassword = 49;            // text, 12
constexpr int UsDataPhone = 61;           // text, 13
constexpr int UsHomePhone = 74;           // text, 13
constexpr int UsLastDateOn = 87;          // YYMMDD
constexpr int UsLastTimeOn = 93;          // HH:MM
constexpr int UsExpertMode = 98;          // 'Y' = expert
constexpr int UsLastScanDate = 101;       // YYMMDD
constexpr int UsSecurityLevel = 107;      // byte
constexpr int UsTimesOn = 108;            // 16-bit
constexpr int UsPageLength = 110;         // byte
constexpr int UsFilesUploaded = 111;      // 16-bit
constexpr int UsFilesDownloaded = 113;    // 16-bit
constexpr int UsBytesToday = 115;         // MBF double
constexpr int UsComment1 = 123;           // text, 30
constexpr int UsComment2 = 153;           // text, 30
constexpr int UsMinutesToday = 183;       // 16-bit signed
constexpr int UsExpirationDate = 185;     // YYMMDD, '0' first means none
constexpr int UsExpiredLevel = 191;       // byte
constexpr int UsLastConference = 192;     // byte
constexpr int UsTotalDownloaded = 208;    // MBF double
constexpr int UsTotalUploaded = 216;      // MBF double
constexpr int UsConfShown = 393;          // byte
constexpr int UsWorkFileNumber = 394;     // byte
constexpr int UsExtraDownloadK = 396;     // 16-bit

struct UserRecord {
  std::uint8_t bytes[UserRecordSize] = {};
};

// ---- PCBOARD.DAT ----------------------------------------------------------
struct HostConfig {
  ShortString version_line;          // line 1
  bool format_145 = false;           // line 1 names version 14.5 or later
  StoredText sysop_name = nullptr;   // line 2
  bool local_graphics = false;       // line 5
  StoredText users_path = nullptr;   // line 29
  StoredText download_security_path = nullptr;  // line 33
  StoredText node_status_path = nullptr;        // line 41
  StoredText goodbye_display = nullptr;         // line 47
  StoredText offhook_command = nullptr;         // line 56
  bool offhook_at_logoff = false;    // line 61
  bool accept_all_chars = false;     // line 71
  bool exit_after_call = false;      // line 78
  bool enforce_expiration = false;   // line 81
  bool escape_switch = false;        // line 82
  std::int16_t keyboard_timeout = 0; // line 89, minutes, 0 = none
  bool network = false;              // line 90
  StoredText node_text = nullptr;    // line 91
  std::int16_t chat_poll_seconds = 0;  // line 93
  StoredText board_name = nullptr;   // line 94
  ShortString archive_ext;           // line 96, 4 characters
  StoredText sysop_macros[10] = {};  // lines 97..106
  ShortString colour_code;           // line 110, 10 characters
  ShortString intensity_code;        // line 111, 4 characters
  bool event_active = false;         // line 112
  ShortString event_time;            // line 113, HH:MM
  std::int16_t event_minutes = 0;    // line 114
  bool no_event_reduction = false;   // line 116
  std::int16_t printer_number = 0;   // line 119, 0 = none
  std::int16_t highest_conference = 0;
};

// ---- field access ---------------------------------------------------------
// A fixed-width text field of a record (blank padding kept).
std::string_view record_text(const std::uint8_t* record, int offset, int width);
// A little-endian 16-bit field.
std::uint16_t record_word(const std::uint8_t* record, int offset);
void set_record_word(std::uint8_t* record, int offset, std::uint16_t value);
// Fills a fixed-width field with blanks, then the first characters of text.
void set_record_text(std::uint8_t* record, int offset, int width, std::string_view text);
// A two-character flag is on when its first character is '-'.
bool record_flag(const std::uint8_t* record, int offset);
