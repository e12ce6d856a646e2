// The caller's 400-byte record of the host's user file: read once at start-up,
// where the caller's security level is settled (an expired caller gets the
// expired level when the host enforces expiry), and written back once at exit.
#include "kit/host/user_record.h"

#include "kit/dos/failure.h"
#include "kit/host/host_records.h"
#include "kit/startup/door_state.h"
#include "kit/util/dates.h"
#include "kit/util/text.h"

namespace {

// The record number counting from 0; user number 1 is the file's first record.
std::uint16_t record_index() {
  return static_cast<std::uint16_t>(record_word(door.exchange.bytes, ExUserNumber) - 1);
}

// True when the host enforces expiry and the caller's expiration date lies before today.
bool caller_expired() {
  if (!door.host.enforce_expiration) return false;
  std::string_view expires = record_text(door.user.bytes, UsExpirationDate, 6);
  if (expires[0] == '0') return false;
  ShortString today = today_yymmdd();
  return expires < text_of(today);
}

}  // namespace

void read_user_record() {
  read_record(stored_view(door.host.users_path), record_index(), door.user.bytes, UserRecordSize);
  door.security_level = caller_expired() ? door.user.bytes[UsExpiredLevel] : door.user.bytes[UsSecurityLevel];
  if (!door.local_mode) {
    set_text(door.full_name, record_text(door.exchange.bytes, ExFullName, 25), 30);
    trim_right(door.full_name);
  }
}

void write_user_record() {
  write_record_named(stored_view(door.host.users_path), record_index(), door.user.bytes, UserRecordSize);
}
