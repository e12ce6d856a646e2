// The caller's escape-sequence decoder: whole keys, bytes that start none, and
// sequences still coming, with the timer's "no more" deciding a lone ESC.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyDecoder, AnswersDoneNotMineOrNeedMore) {
  struct Case {
    std::string bytes;
    bool no_more;
    KeyDecode answer;
    int consumed;
    std::uint8_t scan;
  };
  const Case cases[] = {
      {"\x1bOP", false, KeyDecode::Done, 3, 0x3B},      // F1
      {"\x1b[[A", false, KeyDecode::Done, 4, 0x3B},     // F1, Linux console
      {"\x1b[21~", false, KeyDecode::Done, 5, 0x44},    // F10
      {"\x1b[1;2P", false, KeyDecode::Done, 6, 0x54},   // Shift-F1
      {"\x1b[21;2~", false, KeyDecode::Done, 7, 0x5D},  // Shift-F10
      {"\x1b[34~", false, KeyDecode::Done, 5, 0x5D},    // Shift-F10, Linux console
      {"\x1b[H", false, KeyDecode::Done, 3, 0x47},      // Home
      {"\x1b[A", false, KeyDecode::Done, 3, 0x48},      // Up
      {"\x1b[5~", false, KeyDecode::Done, 4, 0x49},     // PgUp
      {"\x1b[B", false, KeyDecode::Done, 3, 0x50},      // Down
      {"\x1b[6~", false, KeyDecode::Done, 4, 0x51},     // PgDn
      {"\x1bOPrest", false, KeyDecode::Done, 3, 0x3B},  // only the sequence is taken
      {"\x1b"
       "b",
       false, KeyDecode::Done, 2, 0x30},  // Alt-B
      {"\x1b"
       "f",
       false, KeyDecode::Done, 2, 0x21},            // Alt-F
      {"\x1bX", false, KeyDecode::Done, 2, 0x2D},   // Alt-X
      {"\x1b[1;5C", false, KeyDecode::Done, 6, 0},  // an unknown sequence is swallowed
      {"\x1b", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b[", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b[1;2", false, KeyDecode::NeedMore, 0, 0},
      {"\x1bO", false, KeyDecode::NeedMore, 0, 0},
      {"\x1b", true, KeyDecode::NotMine, 0, 0},   // a lone ESC is the key ESC
      {"\x1bO", true, KeyDecode::Done, 2, 0x18},  // Alt-O once no more comes
      {"\x1b[", true, KeyDecode::NotMine, 0, 0},
      {"\x1b\x1b", false, KeyDecode::NotMine, 0, 0},
      {"\x1bO\x1bOP", false, KeyDecode::Done, 2, 0x18},  // a following key is never swallowed
      {"\x1bO\r", false, KeyDecode::Done, 2, 0x18},
      {"\x1b[[\x1b", false, KeyDecode::Done, 3, 0},      // a broken sequence is dropped, the ESC kept
      {"a", false, KeyDecode::NotMine, 0, 0},
  };
  for (const Case& c : cases) {
    KeyDecodeResult r = key_decode(c.bytes, c.no_more);
    EXPECT_EQ(r.answer, c.answer) << c.bytes.substr(1);
    EXPECT_EQ(r.consumed, c.consumed) << c.bytes.substr(1);
    EXPECT_EQ(r.scan, c.scan) << c.bytes.substr(1);
  }
}

}  // namespace
