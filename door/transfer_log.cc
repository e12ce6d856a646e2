// The result of a transfer. The protocol driver leaves one result line in the
// file DSZLOG names; the door reads it and deletes the file, so that a stale
// result of an earlier run is never taken for this one. A successful download
// is appended to the transfer log and the downloader list, and the offered
// file goes on the caller's download counters.
#include "door/transfer_log.h"

#include "door/door_state.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "kit/util/dates.h"
#include "kit/util/text.h"
#include "platform/settings.h"

namespace {

// The first line of a buffer: up to CR, LF or the Ctrl-Z that ends a text file.
std::string_view first_line(std::string_view bytes) {
  std::size_t end = bytes.find_first_of(std::string_view("\r\n\x1a", 3));
  return bytes.substr(0, end);
}

void add_field(ShortString& record, std::string_view field) {
  add_char(record, ',');
  add_text(record, field);
}

}  // namespace

void transfer_clear_result() {
  const std::string& name = settings.dszlog;
  if (!name.empty() && dos_exists(name)) dos_delete(name);
}

bool transfer_read_result(ShortString& line) {
  const std::string& name = settings.dszlog;
  if (name.empty()) return false;
  std::int16_t handle = dos_open(name, DosOpenRead);
  if (handle < 0) return false;
  // The first line matters only as far as a text holds it, so one read of that much is enough.
  char bytes[MaxText];
  int n = dos_read(handle, bytes, sizeof bytes);
  dos_close(handle);
  if (n < 0) return false;
  // An empty file was read as well: it goes like any other, and holds no result.
  bool deleted = dos_delete(name);
  if (n == 0) return false;
  set_text(line, first_line(std::string_view(bytes, static_cast<std::size_t>(n))));
  return deleted;
}

ShortString transfer_result_field(std::string_view line, int first, int last) {
  ShortString field;
  if (static_cast<std::size_t>(first) <= line.size()) {
    set_text(field, line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
  }
  trim_left(field);
  return field;
}

ShortString transfer_log_record(char choice, std::string_view errors, std::string_view cps) {
  ShortString record = short_text("(D)");
  add_field(record, text_of(door.real_name));
  ShortString date = date_month();
  add_char(date, '-');
  add_text(date, text_of(date_day()));
  add_char(date, '-');
  add_text(date, text_of(date_full_year()));
  add_field(record, text_of(date));
  add_field(record, text_of(system_time()));
  add_field(record, text_of(door.offer_file));
  add_field(record, std::string_view(&choice, 1));
  add_field(record, errors);
  add_field(record, cps);
  return record;
}

ShortString downloader_list_line(char choice, std::string_view cps) {
  ShortString line = door.real_name;
  const ShortString date = system_date();
  const ShortString time = system_time();
  for (std::string_view part : {std::string_view(", "), text_of(door.city), std::string_view(", "),
                                text_of(date), std::string_view(", "), text_of(time),
                                std::string_view(", Protocol: "), std::string_view(&choice, 1),
                                std::string_view(", CPS Rate: "), cps}) {
    add_text(line, part);
  }
  return line;
}

void transfer_append_line(std::string_view file_name, std::string_view line) {
  KitTextFile file;
  kit_text_assign(file, file_name);
  if (!kit_text_append(file)) kit_io_error_exit(file.io_result, text_of(file.name));
  kit_text_write_line(file, line);
  kit_text_close(file);
}

void transfer_count_download() {
  add_to_mbf_counter(call.user.bytes + UsTotalDownloaded, door.file_size);
  add_to_mbf_counter(call.user.bytes + UsBytesToday, door.file_size);
  set_record_word(call.user.bytes, UsFilesDownloaded,
                  static_cast<std::uint16_t>(record_word(call.user.bytes, UsFilesDownloaded) + 1));
}
