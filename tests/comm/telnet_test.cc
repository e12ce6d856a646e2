// The telnet session of a raw telnet line: what reaches the kit of the caller's
// bytes however reads split them, what the door answers, and the escaping of
// what it sends.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

const std::string Iac = "\xff";
const std::string Will = "\xff\xfb", Wont = "\xff\xfc", Do = "\xff\xfd", Dont = "\xff\xfe";
const std::string Sb = "\xff\xfa", Se = "\xff\xf0";
constexpr char Echo = 1, Sga = 3, Status = 5, Ttype = 24, Naws = 31, Binary = 0;

std::string opt(const std::string& command, char option) { return command + option; }

struct Decoded {
  std::string data;
  std::string replies;
};

// Feeds the bytes in reads that end at the given offsets (the rest in a last read).
Decoded decode_in_reads(const std::string& bytes, const std::vector<std::size_t>& cuts, bool keys = true) {
  TelnetLink link;
  std::string opening;
  telnet_begin(link, opening);
  link.keys = keys;
  Decoded d;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (std::size_t end : ends) {
    std::string chunk = bytes.substr(from, end - from);
    int n = telnet_decode(link, reinterpret_cast<std::uint8_t*>(chunk.data()), static_cast<int>(chunk.size()),
                          d.replies);
    d.data.append(chunk, 0, static_cast<std::size_t>(n));
    from = end;
  }
  telnet_end(link);
  return d;
}

struct DecodeCase {
  const char* name;
  std::string caller_sends;
  std::string kit_gets;
  std::string door_answers;
};

const std::string Runaway = std::string(10000, 'x');

const DecodeCase DecodeCases[] = {
    {"PlainText", "Jane Roe", "Jane Roe", ""},
    {"IacIacIsOne255", "a" + Iac + Iac + "b",
     "a\xff"
     "b",
     ""},
    {"CommandsRemoved",
     "a\xff\xf1"
     "b\xff\xf9"
     "c\xff\xf4"
     "d\xff\xf3",
     "abcd", ""},
    {"CrNulAndCrLfAreCr", "A\r\0B\r\nC\r\rD"s, "A\rB\rC\r\rD", ""},
    {"SubnegotiationRemoved", "a" + Sb + Ttype + "\0xterm" + Se + "b", "ab", ""},
    {"IacIacInsideASubnegotiation", Sb + Naws + "\0\x50" + Iac + Iac + "\0\x19" + Se + "z", "z", ""},
    {"AnswersToTheDoorsRequestsNeedNoReply",
     opt(Do, Echo) + opt(Do, Sga) + opt(Do, Binary) + opt(Will, Binary) + "k", "k", ""},
    {"CallersSuppressGoAheadAccepted", opt(Will, Sga) + "k", "k", opt(Do, Sga)},
    {"OtherOptionsRefused", opt(Will, Ttype) + opt(Will, Naws) + opt(Do, Status) + "k", "k",
     opt(Dont, Ttype) + opt(Dont, Naws) + opt(Wont, Status)},
    {"CallerMayNotEcho", opt(Will, Echo) + "k", "k", opt(Dont, Echo)},
    {"RefusalOfARequestNeedsNoReply", opt(Dont, Echo) + opt(Dont, Echo) + "k", "k", ""},
    {"ChangeAnsweredOnce", opt(Do, Echo) + opt(Dont, Echo) + opt(Dont, Echo) + "k", "k", opt(Wont, Echo)},
    {"UnaskedCompressionIgnored", "a" + Sb + "\x56" + Se + "bcd", "abcd", ""},
    {"CompressionNumberAsDataOrOptionKept", "\xff\xff\xfa\x56" + opt(Do, '\x56') + "V", "\xff\xfa\x56V",
     opt(Wont, '\x56')},
    {"RunawaySubnegotiationNeverBecomesData", "a" + Sb + Ttype + Runaway + Se + "b", "ab", ""},
};

std::string visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

// At once, split in two at every byte, and a byte a read: always the same data and answers.
TEST_P(TelnetDecode, SameDataAndAnswersWhereverReadsSplit) {
  const DecodeCase& c = GetParam();
  const std::string& in = c.caller_sends;
  Decoded whole = decode_in_reads(in, {});
  EXPECT_EQ(visible(whole.data), visible(c.kit_gets));
  EXPECT_EQ(visible(whole.replies), visible(c.door_answers));
  bool long_input = in.size() > 200;
  for (std::size_t cut = 1; cut < in.size(); cut += long_input ? 97 : 1) {
    Decoded split = decode_in_reads(in, {cut});
    ASSERT_EQ(visible(split.data), visible(c.kit_gets)) << "split at " << cut;
    ASSERT_EQ(visible(split.replies), visible(c.door_answers)) << "split at " << cut;
  }
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < in.size(); ++i) every.push_back(i);
  Decoded bytewise = decode_in_reads(in, every);
  EXPECT_EQ(visible(bytewise.data), visible(c.kit_gets));
  EXPECT_EQ(visible(bytewise.replies), visible(c.door_answers));
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetDecode, ::testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Telnet, OpensWithEchoSuppressGoAheadAndBinaryBothWays) {
  TelnetLink link;
  std::string out;
  telnet_begin(link, out);
  EXPECT_EQ(visible(out), visible(opt(Will, Echo) + opt(Will, Sga) + opt(Will, Binary) + opt(Do, Binary)));
  telnet_end(link);
}

// Every byte value out, each 255 doubled; through a relay's decoder every byte comes back.
TEST(Telnet, EveryByteSurvivesTheEscaping) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  TelnetLink door;
  std::string opening, wire;
  telnet_begin(door, opening);
  telnet_encode(door, reinterpret_cast<const std::uint8_t*>(all.data()), 256, wire);
  EXPECT_EQ(wire.size(), 257u);
  EXPECT_EQ(wire.substr(254), "\xfe\xff\xff");
  // The peer in binary: nothing after a CR is taken out.
  Decoded back = decode_in_reads(opt(Will, Binary) + wire, {}, false);
  EXPECT_EQ(back.data, all);
  telnet_end(door);
}

// A client that answers every reply with the opposite and floods requests: one
// answer per request at most, so the exchange dies out instead of looping.
TEST(Telnet, ThousandsOfRequestsGetBoundedAnswers) {
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += opt(i % 2 ? Will : Do, static_cast<char>(i % 256));
  Decoded d = decode_in_reads(flood + "end", {});
  EXPECT_EQ(d.data, "end");
  EXPECT_LE(d.replies.size(), flood.size());
  // Answers fed back as the caller's own would be acknowledged silently.
  Decoded again = decode_in_reads(flood + d.replies, {});
  EXPECT_LE(again.replies.size(), d.replies.size());
}

}  // namespace
