// Colour words and @X attribute codes turned into ANSI SGR sequences.
//
// Owns the tables that map the kit's nine colour words and the PC text
// attribute (background nibble, foreground nibble) onto SGR parameters, and
// the operations that build the sequence for a caller with colour. For a
// caller without colour every sequence is the empty text, so colour words and
// @X codes vanish from what the caller sees; only clear_to_eol is always sent.
#include "kit/console/colours.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/host/call_state.h"

ColourState colours;

namespace {

constexpr int ColourCodeCapacity = 30;
constexpr int ColourWordCapacity = 12;

// SGR parameters of the colour words; entry 0 is replaced by the host's default colour.
constexpr std::array<std::string_view, 9> ColourWords = {"0",      "0;1;31", "0;1;32", "0;1;33", "0;1;34",
                                                         "0;1;35", "0;1;36", "0;1;37", "0"};

// SGR fragments for the PC foreground colour 0..15 (bright colours use bold).
constexpr std::array<std::string_view, 16> ForegroundCodes = {
    ";30",   ";34",   ";32",   ";36",   ";31",   ";35",   ";33",   "",
    ";1;30", ";1;34", ";1;32", ";1;36", ";1;31", ";1;35", ";1;33", ";1"};

// SGR fragments for the high nibble of the attribute (8..15 carry the blink bit).
constexpr std::array<std::string_view, 16> BackgroundCodes = {
    "",   ";44",   ";42",   ";46",   ";41",   ";45",   ";43",   ";47",
    ";5", ";5;44", ";5;42", ";5;46", ";5;41", ";5;45", ";5;43", ";5;47"};

// The SGR parameters of every attribute, background nibble first: "0", then the parts above.
struct AttributeParams {
  std::uint8_t size = 0;
  char text[15] = {};
};
constexpr std::array<AttributeParams, 256> AttributeTable = [] {
  std::array<AttributeParams, 256> table{};
  for (int b = 0; b < 16; ++b) {
    for (int f = 0; f < 16; ++f) {
      AttributeParams& p = table[b * 16 + f];
      p.text[p.size++] = '0';
      for (std::string_view part : {ForegroundCodes[f], BackgroundCodes[b]})
        for (char c : part) p.text[p.size++] = c;
    }
  }
  return table;
}();

// A code character as a nibble: "0".."9" and "A".."F" give 0..15, anything else lies outside.
int code_nibble(char c) {
  int v = static_cast<unsigned char>(c) - 48;
  if (v > 9) v -= 7;
  return v;
}

// Sets current_colour to the sequence of the SGR parameters in code.
void set_colour_sequence(std::string_view code) {
  ShortString& current = colours.current_colour;
  current.length = 0;
  if (call.graphics) {
    // ESC [ code m, cut at the capacity (the 'm' goes only where it fits).
    const std::size_t n = std::min<std::size_t>(code.size(), ColourCodeCapacity - 2);
    current.chars[0] = '\x1b';
    current.chars[1] = '[';
    if (n > 0) std::memcpy(current.chars + 2, code.data(), n);
    current.length = static_cast<std::uint8_t>(n + 2);
    if (current.length < ColourCodeCapacity) current.chars[current.length++] = 'm';
  }
  current.chars[current.length] = 0;
}

}  // namespace

ShortString colour_sequence(std::string_view code) {
  set_colour_sequence(code);
  return colours.current_colour;
}

ShortString colour_word(int n) {
  if (n < 0 || n >= static_cast<int>(ColourWords.size())) return {};
  if (n == 0 && colours.colour_default.length > 0) return colour_sequence(text_of(colours.colour_default));
  return colour_sequence(ColourWords[n]);
}

ShortString colour_red() { return colour_word(1); }
ShortString colour_green() { return colour_word(2); }
ShortString colour_yellow() { return colour_word(3); }
ShortString colour_blue() { return colour_word(4); }
ShortString colour_magenta() { return colour_word(5); }
ShortString colour_cyan() { return colour_word(6); }
ShortString colour_white() { return colour_word(7); }
ShortString colour_gray() { return colour_word(8); }

void default_colour() { put_text(text_of(colour_word(0))); }

void set_default_colour_code(std::string_view code) {
  set_text(colours.colour_default, code, ColourWordCapacity);
}

std::string_view attribute_sequence_text(std::string_view code) {
  if (code.size() < 4) return {};
  int b = code_nibble(code[2]);
  int f = code_nibble(code[3]);
  if (b == 0 && f == 0) {
    // @X00 marks the local screen's colour so that a later @XFF can return to it.
    save_attribute();
    return {};
  }
  if (b == 15 && f == 15) {
    f = local_screen.saved_attribute & 0x0F;
    b = (local_screen.saved_attribute >> 4) & 0x0F;
  }
  if (b < 0 || b > 15 || f < 0 || f > 15) return {};
  const AttributeParams& params = AttributeTable[b * 16 + f];
  set_colour_sequence(std::string_view(params.text, params.size));
  return text_of(colours.current_colour);
}

ShortString attribute_sequence(std::string_view code) { return short_text(attribute_sequence_text(code)); }

void clear_to_eol() { put_text("\x1b[K"); }
