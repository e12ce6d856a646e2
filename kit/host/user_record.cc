// The caller's 400-byte record of the host's user file: read once at start-up,
// where the caller's security level is settled (an expired caller gets the
// expired level when the host enforces expiry), and written back once at exit.
#include "kit/host/user_record.h"

#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/util/dates.h"
#include "kit/util/text.h"

namespace {

// The record number counting from 0; user number 1 is the file's first record.
std::uint16_t record_index() {
  return static_cast<std::uint16_t>(record_word(call.exchange.bytes, ExUserNumber) - 1);
}

// True when the host enforces expiry and the caller's expiration date lies before today.
bool caller_expired() {
  if (!call.host.enforce_expiration) return false;
  std::string_view expires = record_text(call.user.bytes, UsExpirationDate, 6);
  if (expires[0] == '0') return false;
  ShortString today = today_yymmdd();
  return expires < text_of(today);
}

}  // namespace

void read_user_record() {
  read_record(stored_view(call.host.users_path), record_index(), call.user.bytes, UserRecordSize);
  call.security_level = caller_expired() ? call.user.bytes[UsExpiredLevel] : call.user.bytes[UsSecurityLevel];
  if (!run.local_mode) {
    set_text(call.full_name, record_text(call.exchange.bytes, ExFullName, 25), 30);
    trim_right(call.full_name);
  }
}

void write_user_record() {
  write_record_named(stored_view(call.host.users_path), record_index(), call.user.bytes, UserRecordSize);
}
