// Code page 437 for a UTF-8 caller: the glyph each byte is sent as, and the
// decoding of what the caller types, malformed forms included, however reads split it.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string to_utf8(const std::string& cp437) {
  std::string out;
  for (unsigned char b : cp437) {
    std::uint8_t u[3];
    int n = cp437_to_utf8(b, u);
    out.append(reinterpret_cast<char*>(u), static_cast<std::size_t>(n));
  }
  return out;
}

// Decodes in reads split at `cut` (0: at once).
std::string from_utf8(const std::string& utf8, std::size_t cut = 0) {
  Utf8Decoder d;
  std::string out;
  for (const std::string& part : {utf8.substr(0, cut), utf8.substr(cut)}) {
    std::string room(part.size() + 1, '\0');
    int n = utf8_to_cp437(d, reinterpret_cast<const std::uint8_t*>(part.data()),
                          static_cast<int>(part.size()), reinterpret_cast<std::uint8_t*>(room.data()));
    out.append(room, 0, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(Charset, BytesGoOutAsTheirGlyphsControlsAndAsciiUnchanged) {
  EXPECT_EQ(to_utf8("Caf\x82 \xB3\xDB\xFF"), "Caf\xC3\xA9 \xE2\x94\x82\xE2\x96\x88\xC2\xA0");
  EXPECT_EQ(to_utf8("\x1b[0;1m\r\n\a\b\x7f"), "\x1b[0;1m\r\n\a\b\x7f");
  // Every glyph of the upper half comes back as its byte.
  for (int b = 128; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(from_utf8(to_utf8(one)), one) << b;
  }
}

TEST(Charset, CallersUtf8BecomesCodePage437WhereverReadsSplit) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"ascii", "Jane Roe\r", "Jane Roe\r"},
      {"two and three bytes", "Jos\xC3\xA9 \xE2\x94\x82", "Jos\x82 \xB3"},
      {"no such glyph",
       "\xE2\x82\xAC"
       "5",
       "?5"},
      {"four bytes", "\xF0\x9F\x98\x80!", "?!"},
      {"overlong two",
       "\xC0\xAF"
       "a",
       "??a"},
      {"overlong three",
       "\xE0\x80\xAF"
       "a",
       "?a"},
      {"surrogate",
       "\xED\xA0\x80"
       "a",
       "?a"},
      {"beyond unicode",
       "\xF4\x90\x80\x80\xF5\x80"
       "a",
       "???a"},
      {"truncated",
       "\xC3"
       "a\xE2\x94"
       "b",
       "?a?b"},
      {"stray continuation",
       "\x80\xBF"
       "a",
       "??a"},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut < c.utf8.size(); ++cut)
      EXPECT_EQ(from_utf8(c.utf8, cut), c.cp437) << c.what << " split at " << cut;
  }
}

}  // namespace
