// The one pass that replaces a text's macros at once against the passes: both must make the
// same text and send the same bytes. Byte 0 picks colour (bit 0) and four Enter keys for a
// @WAIT@ (bit 1); the rest, split at NUL bytes, is the text and then the values of $FIRST$,
// $NAME$, @CITY@, $R$, $SCRATCH$, $PLAY$, $2$ and $3$, so that values hold names, names touch
// names and a name may have no value at all.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_differ.h"
#include "kit/console/macros.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"

namespace {

std::vector<std::string_view> parts_of(std::string_view bytes) {
  std::vector<std::string_view> parts;
  for (std::size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1))
    parts.push_back(bytes.substr(0, end));
  parts.push_back(bytes);
  parts.resize(9);
  return parts;
}

// A fresh kit holding the values, and the text expanded with the one pass on or off.
FuzzOutcome expand(std::uint8_t flags, const std::vector<std::string_view>& parts, bool one_pass) {
  fuzz_kit_reset(flags);
  memory_console.keys = (flags & 2) != 0 ? "\r\r\r\r" : "";
  set_text(call.first_name, parts[1], 20);
  set_text(call.full_name, parts[2], 30);
  set_record_text(call.user.bytes, UsCity, 24, parts[3]);
  set_text(work_files.resume_file, parts[4]);
  set_text(work_files.scratch_file, parts[5]);
  set_text(call.home_dir, parts[6]);
  ShortString text = short_text(parts[0]);
  set_macro_one_pass(one_pass);
  expand_macros(text, {.text2 = parts[7], .text3 = parts[8]});
  set_macro_one_pass(true);
  fuzz_check(text.length <= MaxText);
  return fuzz_outcome(text_of(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string_view> parts = parts_of(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  fuzz_same(expand(data[0], parts, true), expand(data[0], parts, false));
  return 0;
}
