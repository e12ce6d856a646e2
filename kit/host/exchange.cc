// PCBOARD.SYS, the door exchange record: read and checked once at the start of
// a call over the modem (the caller, the connection and the derived DoorState
// fields), written back once at exit, whole or with the caller part blanked.
//
// The write-back goes to a copy beside PCBOARD.SYS (a symbolic link followed)
// that takes the file's owner, group and mode and is then renamed into place,
// so the host never finds half a record when a write fails on the way. Where
// no such copy can be made (the directory takes no new files, the owner cannot
// be kept) the record is written in place; a PCBOARD.SYS the door may not write
// at all is the fatal error 112. The bytes written are the same either way.
#include "kit/host/exchange.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/host/host_records.h"
#include "kit/startup/door_state.h"
#include "kit/util/text.h"
#include "platform/files.h"

namespace {

constexpr std::string_view NoCallerMessage = "Not Logged In or Invalid User Number in PCBOARD.SYS! U=$6W$";
constexpr std::uint16_t CantOpenForReading = 9990;
constexpr std::uint16_t CantCreateForWriting = 112;
constexpr int BlankFrom = 9;  // error_corrected ..
constexpr int BlankTo = 127;  // .. com_port

// The user-number bytes that mean "no caller": two blanks, or the characters "-1".
bool no_user_number(const std::uint8_t* bytes) {
  std::string_view pair = record_text(bytes, ExUserNumber, 2);
  return pair == "  " || pair == "-1";
}

// A field's text without trailing blanks (codes of 32 and below), cut to capacity.
void set_trimmed(ShortString& out, int offset, int width, int capacity) {
  set_text(out, record_text(door.exchange.bytes, offset, width), capacity);
  trim_right(out);
}

// The DoorState fields that follow from the record (the full name waits for the user record).
void derive_fields() {
  const std::uint8_t* bytes = door.exchange.bytes;
  door.local_connect = bytes[ExConnectSpeed] == 'L';
  set_trimmed(door.baud_text, ExConnectSpeed, 5, MaxText);
  door.graphics = bytes[ExGraphicsMode] == 'Y';
  set_trimmed(door.first_name, ExFirstName, 15, 20);
  set_trimmed(door.language, ExLanguage, 4, 4);
}

// The record has no logged-in caller: the host's door batch file goes, then the fatal report.
[[noreturn]] void refuse_missing_caller() {
  if (door.mode_letter == '-' || door.mode_letter == 'N' || door.mode_letter == 'R') {
    dos_delete(text_of(door.door_bat_path));
  }
  door.macro_word6 = record_word(door.exchange.bytes, ExUserNumber);
  error_exit(NoCallerMessage);
}

// Writes the record and its tail to an open handle and closes it; a short write is fatal.
void write_record_bytes(std::int16_t handle) {
  const ExchangeRecord& ex = door.exchange;
  auto main_length = static_cast<std::uint16_t>(std::clamp<int>(ex.main_length, 0, ExchangeSize));
  auto tail_length = static_cast<std::uint16_t>(std::clamp<int>(ex.tail_length, 0, ExchangeTailSize));
  write_exact(handle, ex.bytes, main_length);
  write_exact(handle, ex.tail, tail_length);
  dos_close(handle);
}

// Writes a copy beside PCBOARD.SYS and puts it in its place; false when that could not be done.
bool write_through_copy() {
  FileReplacement copy;
  if (!file_replacement_open(text_of(door.exchange_path), copy)) return false;
  write_record_bytes(static_cast<std::int16_t>(copy.fd));
  // The complete new record takes the old one's place in one step: the host never finds it missing.
  return file_replacement_commit(copy);
}

}  // namespace

void read_exchange() {
  ExchangeRecord& ex = door.exchange;
  std::int16_t handle = dos_open(text_of(door.exchange_path), DosOpenRead);
  if (handle < 0) cant_open_exit(CantOpenForReading);
  std::memset(ex.bytes, 0, sizeof ex.bytes);
  ex.main_length = static_cast<std::int16_t>(std::max(0, dos_read(handle, ex.bytes, ExchangeSize)));
  ex.tail_length = static_cast<std::int16_t>(std::max(0, dos_read(handle, ex.tail, ExchangeTailSize)));
  dos_close(handle);
  if (ex.bytes[ExFullName] <= ' ' || no_user_number(ex.bytes)) refuse_missing_caller();
  derive_fields();
}

void write_exchange() {
  set_record_word(door.exchange.bytes, ExLastConference, door.user.bytes[UsLastConference]);
  if (write_through_copy()) return;
  std::int16_t handle = dos_create(text_of(door.exchange_path));
  if (handle < 0) cant_open_exit(CantCreateForWriting);
  write_record_bytes(handle);
}

void blank_and_write_exchange() {
  std::memset(door.exchange.bytes + BlankFrom, ' ', BlankTo - BlankFrom + 1);
  write_exchange();
}
