// The names of the kit's work files, built once at start-up from the caller's
// work-file number, the host's archive extension, the node and CAPFILE.
#include <string>

#include "kit/dos/diagnostics.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"
#include "platform/settings.h"

WorkFileNames work_files;

namespace {

constexpr int WorkNameCapacity = 50;

// The upper-case text a + b, cut to the capacity of a work-file name.
ShortString work_name(std::string_view a, std::string_view b) {
  ShortString name = short_text(a, WorkNameCapacity);
  add_text(name, b, WorkNameCapacity);
  upcase_text(name);
  return name;
}

}  // namespace

void build_work_file_names() {
  ShortString number = int_to_text(call.user.bytes[UsWorkFileNumber]);
  std::string_view ext = text_of(call.host.archive_ext);
  work_files.scratch_file = work_name(text_of(number), ext);
  work_files.mail_file = work_name(text_of(number), ext);
  // The root of the current drive on a DOS host; here the directory the host started the door in,
  // which a program run for the caller shares, so both find the report under the same name.
  set_text(work_files.resume_file, "$DOOR.RES");
  const std::string& capfile = settings.capfile;
  if (!capfile.empty()) {
    set_text(diagnostics.capture_file, capfile, WorkNameCapacity);
    return;
  }
  diagnostics.capture_file = work_name("DEBUG", call.host.network ? stored_view(call.host.node_text) : "");
  add_text(diagnostics.capture_file, ".OUT", WorkNameCapacity);
}
