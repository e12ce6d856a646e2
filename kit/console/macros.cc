// Macro expansion: the names of messages, prompts, display files and log lines.
//
// Owns the table of macro names in scan order, what each name becomes, and the
// scan itself: names of index 4 to 70 are looked for in turn (one pass over the
// text finds the first of them it holds), and every replacement of index 5 or
// above starts the scan again (at most 20 passes), so names inside a value are
// expanded too. The argument texts $2$, $3$ and $4$
// come last and their values are never scanned. Actions (@CLS@, $NONSTOP$,
// @MORE@, @WAIT@, @BEEP@) run while the text is expanded, before it is shown.
// The values of $2$ to $8S$ are the message's arguments, handed to expand_macros.
#include "kit/console/macros.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "kit/console/colours.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/user_record.h"
#include "kit/util/dates.h"
#include "kit/util/mbf_numbers.h"
#include "kit/util/numbers.h"
#include "kit/util/text.h"

namespace {

constexpr int ValueCapacity = 128;  // a replacement is at most this long
constexpr int PassLimit = 20;
constexpr int ReplaceLimit = 10;  // replacements of one name in one step

// Computes the value of a name; false when the name stays in the text unchanged.
using MacroValue = bool (*)(ShortString& value);
// The value of an argument macro, from the message's arguments.
using ArgumentValue = bool (*)(ShortString& value, const MacroArguments& arguments);

struct MacroEntry {
  std::string_view name;
  MacroValue value;  // null: an argument's ($2$ to $8S$), or handled by the scan itself (see expand_macros)
  ArgumentValue argument = nullptr;  // $5W$, $6W$, $7L$ and $8S$
};

// ---- value helpers ----

bool put(ShortString& value, std::string_view text) {
  set_text(value, text, ValueCapacity);
  return true;
}

// Thousands commas that keep a leading minus sign out of the grouping.
bool put_commas(ShortString& value, std::string_view number) {
  const bool negative = !number.empty() && number[0] == '-';
  put(value, negative ? "-" : "");
  add_commas(value, number.substr(negative ? 1 : 0), ValueCapacity);
  return true;
}

// The whole decimal text of a number and a "k" when `kilo`, with commas: a 32-bit count
// shows all its digits.
template <typename Number>
bool put_number(ShortString& value, Number n, bool kilo = false) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, n).ptr;
  if (kilo) *end++ = 'k';
  return put_commas(value, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

bool put_signed(ShortString& value, std::int16_t n) { return put_number(value, n); }
bool put_word(ShortString& value, std::uint16_t n) { return put_number(value, n); }
bool put_long(ShortString& value, std::int32_t n) { return put_number(value, n); }

// A fixed-width record field without its trailing blanks.
bool put_trimmed(ShortString& value, std::string_view field) {
  put(value, field);
  trim_right(value);
  return true;
}

// A host configuration text, trimmed; no stored text leaves the name in place.
bool put_stored(ShortString& value, const StoredText& text) {
  if (text == nullptr) return false;
  return put_trimmed(value, stored_view(text));
}

bool put_kbytes(ShortString& value, int offset) {
  return put_number(value, mbf_double_to_long(call.user.bytes + offset) / 1024, true);
}

std::string_view exchange_text(int offset, int width) {
  return record_text(call.exchange.bytes, offset, width);
}
std::string_view user_text(int offset, int width) { return record_text(call.user.bytes, offset, width); }
std::uint16_t user_word(int offset) { return record_word(call.user.bytes, offset); }
std::int16_t download_k() { return static_cast<std::int16_t>(record_word(call.exchange.bytes, ExDownloadK)); }
std::int16_t minutes_left() {
  return static_cast<std::int16_t>(record_word(call.exchange.bytes, ExMinutesLeft));
}

bool connect_speed(ShortString& v) { return put_trimmed(v, exchange_text(ExConnectSpeed, 5)); }

// ---- the table, in scan order ----

constexpr std::array<MacroEntry, 71> MacroNames = {{
    {"$DISP-", nullptr},
    {"$2$", nullptr},
    {"$3$", nullptr},
    {"$4$", nullptr},
    {"$5W$", nullptr, [](ShortString& v, const MacroArguments& a) { return put_word(v, a.word5); }},
    {"$6W$", nullptr, [](ShortString& v, const MacroArguments& a) { return put_word(v, a.word6); }},
    {"$7L$", nullptr, [](ShortString& v, const MacroArguments& a) { return put_long(v, a.long7); }},
    {"$8S$", nullptr,
     [](ShortString& v, const MacroArguments& a) {
       return put_commas(v, text_of(mbf_single_to_text(a.single8.data())));
     }},
    {"$C$", connect_speed},
    {"$B$", [](ShortString& v) { return put_trimmed(v, exchange_text(ExPortSpeed, 5)); }},
    {"$N$", [](ShortString& v) { return put_signed(v, call.port_number); }},
    {"$R$", [](ShortString& v) { return put(v, text_of(work_files.resume_file)); }},
    {"$@$",
     [](ShortString& v) {
       put(v, "@");
       add_text(v, text_of(call.system_dir), ValueCapacity);
       add_text(v, "\\$DOOR.NAM", ValueCapacity);
       return true;
     }},
    {"$FIRST$", [](ShortString& v) { return put(v, text_of(call.first_name)); }},
    {"$SCRATCH$", [](ShortString& v) { return put(v, text_of(work_files.scratch_file)); }},
    {"$MAIL$", [](ShortString& v) { return put(v, text_of(work_files.mail_file)); }},
    {"$SYSOP$", [](ShortString& v) { return put_stored(v, call.host.sysop_name); }},
    {"$NAME$", [](ShortString& v) { return put(v, text_of(call.full_name)); }},
    {"$CONF$", [](ShortString& v) { return put_signed(v, call.user.bytes[UsConfShown]); }},
    {"$TIME$", [](ShortString& v) { return put_signed(v, minutes_left()); }},
    {"$NODE$", [](ShortString& v) { return put_stored(v, call.host.node_text); }},
    {"$CONFNUM$", [](ShortString& v) { return put(v, "0"); }},
    {"@BOARDNAME@", [](ShortString& v) { return put_stored(v, call.host.board_name); }},
    {"@BYTELIMIT@",
     [](ShortString& v) {
       if (download_k() == UnlimitedDownloadK) return put(v, "Unlimited");
       return put_number(v, download_k(), true);
     }},
    {"@BYTESLEFT@",
     [](ShortString& v) {
       if (download_k() == UnlimitedDownloadK) return put(v, "Unlimited");
       return put_number(v, kbytes_left(), true);
     }},
    {"@CITY@", [](ShortString& v) { return put_trimmed(v, user_text(UsCity, 24)); }},
    {"@DATAPHONE@", [](ShortString& v) { return put_trimmed(v, user_text(UsDataPhone, 13)); }},
    {"@DAYBYTES@", [](ShortString& v) { return put_kbytes(v, UsBytesToday); }},
    {"@DLBYTES@", [](ShortString& v) { return put_kbytes(v, UsTotalDownloaded); }},
    {"@DLFILES@", [](ShortString& v) { return put_word(v, user_word(UsFilesDownloaded)); }},
    {"@EXPDATE@", [](ShortString& v) { return put(v, text_of(yymmdd_to_date(user_text(UsExpirationDate, 6)))); }},
    {"@FIRST@", [](ShortString& v) { return put(v, text_of(call.first_name)); }},
    {"@HOMEPHONE@", [](ShortString& v) { return put_trimmed(v, user_text(UsHomePhone, 13)); }},
    {"@INCONF@", [](ShortString& v) { return put(v, ""); }},
    {"@LASTDATEON@", [](ShortString& v) { return put(v, text_of(yymmdd_to_date(user_text(UsLastDateOn, 6)))); }},
    {"@LASTTIMEON@", [](ShortString& v) { return put(v, user_text(UsLastTimeOn, 5)); }},
    // The number of calls lives in a message base this system does not have.
    {"@NUMCALLS@", [](ShortString& v) { return put(v, "-1"); }},
    {"@NUMTIMESON@", [](ShortString& v) { return put_word(v, user_word(UsTimesOn)); }},
    {"@SECURITY@", [](ShortString& v) { return put_word(v, call.security_level); }},
    {"@SYSDATE@", [](ShortString& v) { return put(v, text_of(system_date())); }},
    {"@SYSTIME@", [](ShortString& v) { return put(v, text_of(system_time())); }},
    {"@TIMELEFT@", [](ShortString& v) { return put_signed(v, minutes_left()); }},
    {"@TIMELIMIT@", [](ShortString& v) { return put_word(v, record_word(call.exchange.bytes, ExMinutesAllowed)); }},
    {"@TIMEUSED@", [](ShortString& v) { return put_signed(v, minutes_used()); }},
    {"@UPBYTES@", [](ShortString& v) { return put_kbytes(v, UsTotalUploaded); }},
    {"@UPFILES@", [](ShortString& v) { return put_word(v, user_word(UsFilesUploaded)); }},
    {"@USER@", [](ShortString& v) { return put(v, text_of(call.full_name)); }},
    {"$LASTMSGNO$", [](ShortString& v) { return put(v, "0"); }},
    {"$MSGCOUNT$", [](ShortString& v) { return put(v, "0"); }},
    {"$YES$", [](ShortString& v) { return put(v, "YES"); }},
    {"$NO$", [](ShortString& v) { return put(v, "NO"); }},
    {"@EVENT@", [](ShortString& v) { return put(v, text_of(call.host.event_time)); }},
    {"$RED$", [](ShortString& v) { return put(v, text_of(colour_red())); }},
    {"$GREEN$", [](ShortString& v) { return put(v, text_of(colour_green())); }},
    {"$YELLOW$", [](ShortString& v) { return put(v, text_of(colour_yellow())); }},
    {"$BLUE$", [](ShortString& v) { return put(v, text_of(colour_blue())); }},
    {"$MAGENTA$", [](ShortString& v) { return put(v, text_of(colour_magenta())); }},
    {"$CYAN$", [](ShortString& v) { return put(v, text_of(colour_cyan())); }},
    {"$WHITE$", [](ShortString& v) { return put(v, text_of(colour_white())); }},
    {"$GRAY$", [](ShortString& v) { return put(v, text_of(colour_gray())); }},
    {"$DEFAULT$", [](ShortString& v) { return put(v, text_of(colour_word(0))); }},
    {"@CLS@",
     [](ShortString& v) {
       output.line_counter = 1;
       return put(v, "\x1b[2J\f");
     }},
    {"$CLREOL$", [](ShortString& v) { return put(v, "\x1b[K"); }},
    {"$NONSTOP$",
     [](ShortString& v) {
       output.line_counter = NonStop;
       return put(v, "");
     }},
    {"@MORE@",
     [](ShortString& v) {
       force_more();
       return put(v, "");
     }},
    {"@WAIT@",
     [](ShortString& v) {
       wait_for_enter();
       return put(v, "");
     }},
    {"$IFMEMBER-", nullptr},
    {"$PLAY$", [](ShortString& v) { return put(v, text_of(call.home_dir)); }},
    {"@X", nullptr},
    {"@BEEP@",
     [](ShortString& v) {
       bell();
       return put(v, "");
     }},
    {"@BPS@", connect_speed},
}};

constexpr int FirstScanned = 4;  // the scan starts here and comes back here after a replacement
constexpr int MembershipIndex = 66;
constexpr int AttributeIndex = 68;

constexpr int FirstNotArgument = 8;  // $C$, the first name whose value is not a message's argument

// Every name the scan reaches has one way to its value, except the two it handles itself; the
// arguments' values come from the message.
constexpr bool table_complete() {
  for (int i = FirstScanned; i < static_cast<int>(MacroNames.size()); ++i) {
    const bool has_value = MacroNames[i].value != nullptr || MacroNames[i].argument != nullptr;
    if (has_value == (i == MembershipIndex || i == AttributeIndex)) return false;
    if ((MacroNames[i].argument != nullptr) != (i < FirstNotArgument)) return false;
    if (MacroNames[i].value != nullptr && MacroNames[i].argument != nullptr) return false;
  }
  return MacroNames[MembershipIndex].name == "$IFMEMBER-" && MacroNames[AttributeIndex].name == "@X";
}
static_assert(table_complete());

// The value of a scanned name; false when the name stays in the text unchanged.
bool value_of(int index, ShortString& value, const MacroArguments& arguments) {
  const MacroEntry& entry = MacroNames[index];
  return entry.argument != nullptr ? entry.argument(value, arguments) : entry.value(value);
}

// Position (from 0) of the first occurrence of name at or after `from`; npos when none.
std::size_t find_name(const ShortString& work, std::string_view name, std::size_t from = 0) {
  return text_of(work).find(name, from);
}

constexpr int BucketCount = 512;  // '$' or '@', then any byte

// The scanned names by their first two characters ('$' or '@', then any byte), so that
// one pass over a text finds which names it holds.
struct NameIndex {
  // Bucket k holds order[start[k]] to order[start[k + 1] - 1].
  std::array<std::uint8_t, BucketCount + 1> start{};
  std::array<std::uint8_t, MacroNames.size()> order{};
};

constexpr int bucket_of(char first, char second) {
  return (first == '@' ? 256 : 0) + static_cast<std::uint8_t>(second);
}

// Buckets in ascending table index, so the first match in a bucket is its lowest.
constexpr NameIndex make_name_index() {
  NameIndex index;
  std::array<int, BucketCount + 1> count{};
  for (int i = FirstScanned; i < static_cast<int>(MacroNames.size()); ++i)
    ++count[bucket_of(MacroNames[i].name[0], MacroNames[i].name[1]) + 1];
  for (int k = 0; k < BucketCount; ++k) count[k + 1] += count[k];
  for (int k = 0; k <= BucketCount; ++k) index.start[k] = static_cast<std::uint8_t>(count[k]);
  for (int i = FirstScanned; i < static_cast<int>(MacroNames.size()); ++i)
    index.order[count[bucket_of(MacroNames[i].name[0], MacroNames[i].name[1])]++] =
        static_cast<std::uint8_t>(i);
  return index;
}

constexpr NameIndex ScanIndex = make_name_index();

// Every scanned name starts with '$' or '@' and is at least two characters long.
constexpr bool names_indexable() {
  for (int i = FirstScanned; i < static_cast<int>(MacroNames.size()); ++i) {
    std::string_view n = MacroNames[i].name;
    if (n.size() < 2 || (n[0] != '$' && n[0] != '@')) return false;
  }
  return true;
}
static_assert(names_indexable());

// The lowest table index in [from, below) whose name begins at p, a '$' or '@' with a
// character after it; `below` when none does.
inline int name_at(std::string_view t, std::size_t p, int from, int below) {
  const int k = bucket_of(t[p], t[p + 1]);
  for (int j = ScanIndex.start[k]; j < ScanIndex.start[k + 1]; ++j) {
    const int i = ScanIndex.order[j];
    if (i >= below) break;
    if (i < from) continue;
    // The bucket holds names with the text's first two characters: the rest is compared here.
    const std::string_view name = MacroNames[i].name;
    if (t.size() - p < name.size()) continue;
    std::size_t c = 2;
    while (c < name.size() && t[p + c] == name[c]) ++c;
    if (c == name.size()) return i;
  }
  return below;
}

// Calls found(p) for each '$' or '@' with a character after it, left to right, while it
// returns true. The next of each is found by its own search, so that the text between
// them is passed over quickly.
template <typename Found>
void each_marker(std::string_view t, Found found) {
  std::size_t dollar = t.find('$');
  std::size_t at = t.find('@');
  while (true) {
    const std::size_t p = std::min(dollar, at);
    if (p == std::string_view::npos || p + 1 >= t.size() || !found(p)) return;
    if (p == dollar) {
      dollar = t.find('$', p + 1);
    } else {
      at = t.find('@', p + 1);
    }
  }
}

// The lowest table index at or after `from` whose name occurs in the text; the table's
// size when none does. The same answer as searching the text for each name in turn.
int first_name_present(const ShortString& work, int from) {
  int best = static_cast<int>(MacroNames.size());
  const std::string_view t = text_of(work);
  each_marker(t, [&](std::size_t p) {
    best = name_at(t, p, from, best);
    return best > from;
  });
  return best;
}

constexpr int NoName = static_cast<int>(MacroNames.size());

// No scanned name begins another, so that at most one name begins at any character.
constexpr bool no_name_begins_another() {
  for (int i = FirstScanned; i < NoName; ++i)
    for (int j = FirstScanned; j < NoName; ++j)
      if (i != j && MacroNames[j].name.starts_with(MacroNames[i].name)) return false;
  return true;
}
static_assert(no_name_begins_another());

// The names whose values act (clear the screen, stop or force the pager, wait, ring): only
// the passes reach them, each in its turn.
constexpr std::array<bool, MacroNames.size()> Acts = [] {
  std::array<bool, MacroNames.size()> acts{};
  for (int i = 0; i < NoName; ++i)
    for (std::string_view name : {"@CLS@", "$NONSTOP$", "@MORE@", "@WAIT@", "@BEEP@"})
      if (MacroNames[i].name == name) acts[i] = true;
  return acts;
}();

// How far past a mark the names of its bucket reach, and at least its two characters: a
// replacement closer than that can change which name begins there.
constexpr std::array<std::uint8_t, BucketCount> BucketReach = [] {
  std::array<std::uint8_t, BucketCount> reach{};
  reach.fill(2);
  for (int i = FirstScanned; i < NoName; ++i) {
    std::uint8_t& r = reach[bucket_of(MacroNames[i].name[0], MacroNames[i].name[1])];
    r = std::max(r, static_cast<std::uint8_t>(MacroNames[i].name.size()));
  }
  return reach;
}();

constexpr int ValuePool = 512;  // the values of one text's names, end to end

// A '$' or '@' of the text and the name beginning there (NoName for none).
struct NameMark {
  std::uint8_t at;
  std::uint8_t index;
};

// Every name of the text replaced by its value in one pass, where that is what the passes
// would make of it: each name stands apart from the others and is none that acts or that
// the scan handles itself, none occurs more than ReplaceLimit times, no value holds a '$'
// or '@', the result fits, and no other '$' or '@' lies close enough before a replaced
// name to begin a new name across its value. The passes then replace each name by its
// value and do nothing else, whatever their order. False, with the text unchanged and no
// value computed that acts, where any of this does not hold. `argument_names` tells whether the
// result can hold $2$, $3$ or $4$: only where the text held a '$' before a '2', '3' or '4', as
// a mark just before a replaced name never lets a new one form.
bool expand_in_one_pass(ShortString& work, const MacroArguments& arguments, bool& argument_names) {
  const std::string_view t = text_of(work);
  NameMark marks[MaxText];
  int count = 0;
  bool usable = true;
  argument_names = false;
  each_marker(t, [&](std::size_t p) {
    const int i = name_at(t, p, FirstScanned, NoName);
    if (t[p] == '$' && t[p + 1] >= '2' && t[p + 1] <= '4') argument_names = true;
    usable = i == NoName || !(i == MembershipIndex || i == AttributeIndex || Acts[i]);
    marks[count++] = NameMark{static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(i)};
    return usable;
  });
  if (!usable) return false;

  // Names apart from each other, how often each occurs, and which occur, in table order.
  std::array<std::uint8_t, MacroNames.size()> occurs{};
  std::uint8_t names[MaxText];
  int distinct = 0;
  std::size_t match_end = 0;
  for (int k = 0; k < count; ++k) {
    const std::uint8_t i = marks[k].index;
    if (i == NoName) continue;
    if (marks[k].at < match_end || ++occurs[i] > ReplaceLimit) return false;
    match_end = marks[k].at + MacroNames[i].name.size();
    if (occurs[i] == 1) names[distinct++] = i;
  }
  std::sort(names, names + distinct);

  // The values, once each and in table order; -1 for a name that has none here.
  char pool[ValuePool];
  std::array<std::int16_t, MacroNames.size()> value_start;
  std::array<std::uint8_t, MacroNames.size()> value_size;
  int pooled = 0;
  ShortString value;  // every value that is there sets all of it
  for (int n = 0; n < distinct; ++n) {
    const int i = names[n];
    if (!value_of(i, value, arguments)) {
      value_start[i] = -1;
      continue;
    }
    const std::string_view v = text_of(value);
    if (std::any_of(v.begin(), v.end(), [](char c) { return c == '$' || c == '@'; })) return false;
    if (pooled + static_cast<int>(v.size()) > ValuePool) return false;
    std::memcpy(pool + pooled, v.data(), v.size());
    value_start[i] = static_cast<std::int16_t>(pooled);
    value_size[i] = static_cast<std::uint8_t>(v.size());
    pooled += static_cast<int>(v.size());
  }
  auto replaced = [&](const NameMark& m) { return m.index != NoName && value_start[m.index] >= 0; };

  // The replaced name after each mark, found from the end. The passes cut the text at
  // MaxText after each replacement: no order of them may take it past that.
  constexpr std::uint16_t NoneAfter = 2 * MaxText;
  std::uint16_t next_start[MaxText];
  std::uint16_t next = NoneAfter;
  std::size_t longest = t.size();
  for (int k = count - 1; k >= 0; --k) {
    next_start[k] = next;
    if (!replaced(marks[k])) continue;
    next = marks[k].at;
    const std::size_t name_size = MacroNames[marks[k].index].name.size();
    if (value_size[marks[k].index] > name_size) longest += value_size[marks[k].index] - name_size;
  }
  if (longest > static_cast<std::size_t>(MaxText)) return false;

  // The text again, each replaced name now its value. Every other mark must stay clear of
  // the next replaced name, also one inside a name replaced later: until then it stands.
  // Within MaxText: the longest order of replacements was measured above.
  char out[MaxText];
  std::size_t written = 0;
  auto append = [&](const char* from, std::size_t n) {
    if (n > 0) std::memcpy(out + written, from, n);
    written += n;
  };
  std::size_t copied = 0;  // the text before this is in out
  for (int k = 0; k < count; ++k) {
    const NameMark& m = marks[k];
    if (!replaced(m)) {
      if (m.at + BucketReach[bucket_of(t[m.at], t[m.at + 1])] > next_start[k]) return false;
      continue;
    }
    append(t.data() + copied, m.at - copied);
    append(pool + value_start[m.index], value_size[m.index]);
    copied = m.at + MacroNames[m.index].name.size();
  }
  append(t.data() + copied, t.size() - copied);
  set_text(work, std::string_view(out, written));
  return true;
}

// Replaces the `count` characters at `at` with new_text, cutting the text at 255.
void replace_at(ShortString& work, std::size_t at, std::size_t count, std::string_view new_text) {
  delete_chars(work, static_cast<int>(at), static_cast<int>(count));
  insert_text(work, static_cast<int>(at), new_text);
}

bool upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// @X codes: valid ones become their colour sequence; an invalid one is marked "@x" and left.
void expand_attribute_codes(ShortString& work) {
  std::size_t p = find_name(work, "@X");
  while (p != std::string_view::npos) {
    std::string_view t = text_of(work);
    if (p + 3 < t.size() && upper_hex(t[p + 2]) && upper_hex(t[p + 3])) {
      const char code[4] = {t[p], t[p + 1], t[p + 2], t[p + 3]};
      ShortString sequence = attribute_sequence(std::string_view(code, 4));
      replace_all(work, std::string_view(code, 4), text_of(sequence));
      p = find_name(work, "@X", p + 1);
    } else {
      // Lower case keeps the same place from being taken again on the next pass.
      work.chars[p + 1] = 'x';
      p = std::string_view::npos;
    }
  }
}

// $IFMEMBER-n$: "YES" or "NO " for conference n. No membership table is loaded in this
// system, so every caller belongs to the main board (conference 0) and to no other.
void expand_membership(ShortString& work) {
  constexpr std::string_view name = "$IFMEMBER-";
  for (int k = 0; k < ReplaceLimit; ++k) {
    std::size_t p = find_name(work, name);
    if (p == std::string_view::npos) return;
    std::string_view t = text_of(work);
    std::size_t end = p + name.size();
    std::int32_t conference = 0;
    while (end < t.size() && t[end] >= '0' && t[end] <= '9') {
      if (conference < 100000) conference = conference * 10 + (t[end] - '0');
      ++end;
    }
    if (end < t.size()) ++end;  // the closing character after the number
    replace_at(work, p, end - p, conference == 0 ? "YES" : "NO ");
  }
}

// $2$, $3$ and $4$ in one pass from left to right; their values are never scanned.
void expand_arguments(ShortString& work, const MacroArguments& arguments) {
  const std::array<std::string_view, 3> values = {arguments.text2, arguments.text3, arguments.text4};
  int done[3] = {0, 0, 0};
  std::size_t p = 0;
  while ((p = find_name(work, "$", p)) != std::string_view::npos) {
    std::string_view t = text_of(work);
    std::size_t skip = 1;
    for (int n = 0; n < 3; ++n) {
      std::string_view name = MacroNames[1 + n].name;
      if (t.substr(p, name.size()) != name || done[n] >= ReplaceLimit) continue;
      std::string_view value = values[n].substr(0, MacroArgumentCapacity);
      replace_at(work, p, name.size(), value);
      ++done[n];
      skip = value.size();
      break;
    }
    p += skip;
  }
}

// One name found in the work text: replaces it; true when the scan is to start again.
bool expand_entry(ShortString& work, int index, const MacroArguments& arguments) {
  if (index == MembershipIndex) {
    expand_membership(work);
  } else if (index == AttributeIndex) {
    expand_attribute_codes(work);
  } else {
    ShortString value;
    if (value_of(index, value, arguments)) replace_all(work, MacroNames[index].name, text_of(value));
  }
  return index > FirstScanned;
}

bool one_pass_on = true;

// A debug run with a language set shows texts beginning with "{" as they are written.
bool kept_for_debug(const ShortString& text) {
  return diagnostics.debug_capture && call.exchange.bytes[ExLanguage] != ' ' && text.length > 0 &&
         text.chars[0] == '{';
}

}  // namespace

void expand_macros(ShortString& text, const MacroArguments& arguments) {
  std::string_view t = text_of(text);
  if (t.find('$') == std::string_view::npos && t.find('@') == std::string_view::npos) return;
  if (kept_for_debug(text)) return;

  bool argument_names = true;
  if (one_pass_on && expand_in_one_pass(text, arguments, argument_names)) {
    if (!argument_names) return;
    // On a copy: an argument text may be a view of the text itself.
    ShortString work = text;
    expand_arguments(work, arguments);
    text = work;
    return;
  }
  ShortString work = text;
  int pass = 1;
  const int names = static_cast<int>(MacroNames.size());
  int from = FirstScanned;
  for (int i = first_name_present(work, from); i < names; i = first_name_present(work, from)) {
    const ShortString before = work;
    bool again = expand_entry(work, i, arguments) && pass < PassLimit;
    // A name left as it was (it has no value here) is the first one again on every new
    // pass until the passes run out: they are counted as spent at once.
    if (again && from == FirstScanned && work == before) {
      pass = PassLimit;
      again = false;
    }
    if (again) ++pass;
    from = again ? FirstScanned : i + 1;
  }
  expand_arguments(work, arguments);
  text = work;
}

void set_macro_one_pass(bool on) { one_pass_on = on; }
