// PCBOARD.SYS, the door exchange record: read and checked once at the start of
// a call over the modem (the caller, the connection and the call's fields
// derived from it), written back once at exit, whole or with the caller part blanked.
//
// The write-back goes to a copy beside PCBOARD.SYS (a symbolic link followed)
// that takes the file's owner, group and mode, is put on the disk and then
// renamed into place, so the host never finds half a record when a write fails
// on the way. Where no such copy can be made or written (the directory takes no
// new files, the owner cannot be kept, the disk is full) the record is written
// over the old one in place; a PCBOARD.SYS the door may not write at all is the
// fatal error 112. The bytes written are the same either way. Copies a killed
// process left behind are removed when the record is next read.
#include "kit/host/exchange.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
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
  set_text(out, record_text(call.exchange.bytes, offset, width), capacity);
  trim_right(out);
}

// The call's fields that follow from the record (the full name waits for the user record).
void derive_fields() {
  const std::uint8_t* bytes = call.exchange.bytes;
  run.local_connect = bytes[ExConnectSpeed] == 'L';
  set_trimmed(call.baud_text, ExConnectSpeed, 5, MaxText);
  call.graphics = bytes[ExGraphicsMode] == 'Y';
  set_trimmed(call.first_name, ExFirstName, 15, 20);
  set_trimmed(call.language, ExLanguage, 4, 4);
}

// The record has no logged-in caller: the host's door batch file goes, then the fatal report.
[[noreturn]] void refuse_missing_caller() {
  if (run.mode_letter == '-' || run.mode_letter == 'N' || run.mode_letter == 'R') {
    dos_delete(text_of(call.door_bat_path));
  }
  error_exit(NoCallerMessage, {.word6 = record_word(call.exchange.bytes, ExUserNumber)});
}

// The record and its tail as they go back to the file, in one piece.
struct RecordImage {
  std::uint8_t bytes[ExchangeSize + ExchangeTailSize];
  std::uint16_t length = 0;
};

RecordImage record_image() {
  const ExchangeRecord& ex = call.exchange;
  RecordImage image;
  auto main_length = static_cast<std::uint16_t>(std::clamp<int>(ex.main_length, 0, ExchangeSize));
  auto tail_length = static_cast<std::uint16_t>(std::clamp<int>(ex.tail_length, 0, ExchangeTailSize));
  std::memcpy(image.bytes, ex.bytes, main_length);
  std::memcpy(image.bytes + main_length, ex.tail, tail_length);
  image.length = static_cast<std::uint16_t>(main_length + tail_length);
  return image;
}

// Writes a copy beside PCBOARD.SYS and puts it in its place; false, with no copy left, when that could
// not be done (no copy can be made there, or the disk is too full for one).
bool write_through_copy(const RecordImage& image) {
  FileReplacement copy;
  if (!file_replacement_open(text_of(call.exchange_path), copy)) return false;
  int dos_error = 0;
  if (file_write(copy.fd, image.bytes, image.length, &dos_error) != image.length) {
    file_replacement_abandon(copy);
    return false;
  }
  // The complete new record takes the old one's place in one step: the host never finds it missing.
  return file_replacement_commit(copy);
}

// Writes the record over the old one and only then sets the file's length, so that a kill on the way
// leaves the old record or the new one, never an empty file. 144 bytes fit where 144 bytes were, even
// on a full disk. A missing file is created; a short write or a length that cannot be set is fatal,
// naming PCBOARD.SYS.
void write_in_place(const RecordImage& image) {
  std::string_view name = text_of(call.exchange_path);
  std::int16_t handle = dos_exists(name) ? dos_open(name, DosOpenReadWrite) : dos_create(name);
  if (handle < 0) cant_open_exit(CantCreateForWriting);
  write_exact(handle, image.bytes, image.length);
  set_length_exact(handle, image.length);
  dos_close(handle);
}

}  // namespace

void read_exchange() {
  ExchangeRecord& ex = call.exchange;
  std::int16_t handle = dos_open(text_of(call.exchange_path), DosOpenRead);
  if (handle < 0) cant_open_exit(CantOpenForReading);
  std::memset(ex.bytes, 0, sizeof ex.bytes);
  ex.main_length = static_cast<std::int16_t>(std::max(0, dos_read(handle, ex.bytes, ExchangeSize)));
  ex.tail_length = static_cast<std::int16_t>(std::max(0, dos_read(handle, ex.tail, ExchangeTailSize)));
  dos_close(handle);
  // Copies that a door or bridge killed while writing this file back left behind.
  file_remove_stale_copies(text_of(call.exchange_path));
  if (ex.bytes[ExFullName] <= ' ' || no_user_number(ex.bytes)) refuse_missing_caller();
  derive_fields();
}

void write_exchange() {
  set_record_word(call.exchange.bytes, ExLastConference, call.user.bytes[UsLastConference]);
  const RecordImage image = record_image();
  if (!write_through_copy(image)) write_in_place(image);
}

void blank_and_write_exchange() {
  std::memset(call.exchange.bytes + BlankFrom, ' ', BlankTo - BlankFrom + 1);
  write_exchange();
}
