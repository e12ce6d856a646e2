// The key decoder: one table of the sequences terminals send (xterm, the Linux
// console and rxvt spellings) with the scan code each stands for, the Alt
// letters, and the rule that swallows any other complete CSI or SS3 sequence
// so that its bytes never reach the kit as typed keys.
#include "platform/key_decoder.h"

namespace {

constexpr std::uint8_t Esc = 27;

struct KeySequence {
  std::string_view bytes;
  std::uint8_t scan;
};

constexpr KeySequence KeySequences[] = {
    // F1..F10
    {"\x1bOP", 0x3B},
    {"\x1bOQ", 0x3C},
    {"\x1bOR", 0x3D},
    {"\x1bOS", 0x3E},
    {"\x1b[11~", 0x3B},
    {"\x1b[12~", 0x3C},
    {"\x1b[13~", 0x3D},
    {"\x1b[14~", 0x3E},
    {"\x1b[[A", 0x3B},
    {"\x1b[[B", 0x3C},
    {"\x1b[[C", 0x3D},
    {"\x1b[[D", 0x3E},
    {"\x1b[[E", 0x3F},
    {"\x1b[15~", 0x3F},
    {"\x1b[17~", 0x40},
    {"\x1b[18~", 0x41},
    {"\x1b[19~", 0x42},
    {"\x1b[20~", 0x43},
    {"\x1b[21~", 0x44},
    // Shift-F1..F10, as xterm sends them
    {"\x1b[1;2P", 0x54},
    {"\x1b[1;2Q", 0x55},
    {"\x1b[1;2R", 0x56},
    {"\x1b[1;2S", 0x57},
    {"\x1b[15;2~", 0x58},
    {"\x1b[17;2~", 0x59},
    {"\x1b[18;2~", 0x5A},
    {"\x1b[19;2~", 0x5B},
    {"\x1b[20;2~", 0x5C},
    {"\x1b[21;2~", 0x5D},
    // Shift-F1..F10, as the Linux console and rxvt send them
    {"\x1b[23~", 0x54},
    {"\x1b[24~", 0x55},
    {"\x1b[25~", 0x56},
    {"\x1b[26~", 0x57},
    {"\x1b[28~", 0x58},
    {"\x1b[29~", 0x59},
    {"\x1b[31~", 0x5A},
    {"\x1b[32~", 0x5B},
    {"\x1b[33~", 0x5C},
    {"\x1b[34~", 0x5D},
    // cursor block
    {"\x1b[H", 0x47},
    {"\x1bOH", 0x47},
    {"\x1b[1~", 0x47},
    {"\x1b[7~", 0x47},
    {"\x1b[A", 0x48},
    {"\x1bOA", 0x48},
    {"\x1b[5~", 0x49},
    {"\x1b[D", 0x4B},
    {"\x1bOD", 0x4B},
    {"\x1b[C", 0x4D},
    {"\x1bOC", 0x4D},
    {"\x1b[F", 0x4F},
    {"\x1bOF", 0x4F},
    {"\x1b[4~", 0x4F},
    {"\x1b[8~", 0x4F},
    {"\x1b[B", 0x50},
    {"\x1bOB", 0x50},
    {"\x1b[6~", 0x51},
    {"\x1b[2~", 0x52},
    {"\x1b[3~", 0x53},
};

// BIOS scan codes of the letters a..z (the keys' positions on a PC keyboard).
constexpr std::uint8_t LetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// A byte that may end ESC O x or ESC [ [ x; a control byte (the next ESC, a typed Enter) never does.
bool is_short_final(char c) {
  return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::uint8_t letter_scan(char c) { return LetterScanCodes[(c >= 'a' ? c - 'a' : c - 'A')]; }

KeyDecodeResult done(int consumed, std::uint8_t scan) { return {KeyDecode::Done, consumed, scan}; }

// A table entry the input starts with, or true in `prefix` when the input is the start of one.
const KeySequence* table_match(std::string_view input, bool& prefix) {
  prefix = false;
  for (const KeySequence& k : KeySequences) {
    if (input.starts_with(k.bytes)) return &k;
    if (k.bytes.starts_with(input)) prefix = true;
  }
  return nullptr;
}

// The length of a complete CSI sequence (ESC [ parameters intermediates final), 0 while incomplete.
int csi_length(std::string_view input) {
  std::size_t i = 2;
  if (input.size() > 2 && input[2] == '[') {  // ESC [ [ x; broken: swallow ESC [ [
    if (input.size() == 3) return 0;
    return is_short_final(input[3]) ? 4 : 3;
  }
  while (i < input.size()) {
    auto c = static_cast<unsigned char>(input[i]);
    if (c >= 0x40 && c <= 0x7E) return static_cast<int>(i + 1);
    if (c < 0x20 || c > 0x3F) return static_cast<int>(i);  // broken: swallow what came before
    ++i;
  }
  return 0;
}

}  // namespace

KeyDecodeResult key_decode(std::string_view input, bool no_more) {
  if (input.empty() || static_cast<std::uint8_t>(input[0]) != Esc) return {};
  bool prefix = false;
  if (const KeySequence* k = table_match(input, prefix))
    return done(static_cast<int>(k->bytes.size()), k->scan);
  if (prefix && !no_more) return {KeyDecode::NeedMore, 0, 0};
  if (input.size() == 1) return no_more ? KeyDecodeResult{} : KeyDecodeResult{KeyDecode::NeedMore, 0, 0};
  if (input[1] == '[' && input.size() > 2) {
    int n = csi_length(input);
    if (n > 0) return done(n, 0);
    return no_more ? done(static_cast<int>(input.size()), 0) : KeyDecodeResult{KeyDecode::NeedMore, 0, 0};
  }
  if (input[1] == 'O' && input.size() > 2 && is_short_final(input[2])) return done(3, 0);
  if (is_letter(input[1])) return done(2, letter_scan(input[1]));
  return {};
}
