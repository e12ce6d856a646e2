// The sample protocol scripts run as the door runs them (the caller's line on
// descriptor 3, the transfer window on standard error) with lrzsz's rz as the
// caller's receiver: each protocol's file arrives whole, the result line has its
// figures where the door reads them, the progress bar is drawn once a second and
// its last state stays, a receiver that never answers is given up on, and a
// host that turns LF into CR LF is passed with the one switch for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/fixtures/system_dir.h"
#include "tests/support/command_output.h"

namespace {

const std::string Scripts = std::string(ZELVAN_SOURCE_DIR) + "/samples/DOOR";
const std::string LineHelper = std::string(ZELVAN_SOURCE_DIR) + "/tests/samples/script_line.py";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string run(const std::string& command) { return command_output(command); }

// The figures the door takes from a result line: the cps of columns 19-23 and the errors of 28-31.
struct DoorFigures {
  std::string cps;
  std::string errors;
};

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

DoorFigures door_figures(const std::string& line) {
  return {trimmed(line.substr(18, 5)), trimmed(line.substr(27, 4))};
}

// The rows the window ends with: what the script drew, split at its carriage returns.
std::vector<std::string> frames(const std::string& window) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < window.size()) {
    std::size_t end = window.find_first_of("\r\n", at);
    if (end == std::string::npos) end = window.size();
    std::string row = window.substr(at, end - at);
    if (row.find_first_not_of(' ') != std::string::npos) rows.push_back(row);
    at = end + 1;
  }
  return rows;
}

// A bar row: name, blocks (code page 437 full and light-shade), per cent, sent/total, cps, time left.
const std::regex BarRow(
    "SAMPLE\\.BIN [\xDB\xB0]{10,30} +([0-9]+)% ([0-9]+)/([0-9]+) [0-9]+ cps [-0-9:]+ left *");

struct Sent {
  std::string outcome;  // "script N receiver N line closed|held"
  double seconds = 0;   // how long the script ran
  std::string result;   // the DSZLOG line
  std::string window;
  std::string received;
};

class SampleScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 gen(11);
    offered.resize(120 * 1024);
    for (char& b : offered) b = static_cast<char>(gen() & 0xFF);
    dir.write("SAMPLE.BIN", offered);
  }

  // The script for `letter` sends SAMPLE.BIN to `receiver`; `env` and `relay` are put before the run.
  Sent send(const std::string& letter, const std::string& receiver, const std::string& env = "",
            const std::string& relay = "") {
    const std::string dszlog = dir.root() + "/DSZLOG.TXT";
    Sent sent;
    sent.outcome =
        run("cd " + quoted(dir.root()) + " && DSZLOG=" + quoted(dszlog) + " " + env + " python3 " +
            quoted(LineHelper) + " " + relay + " " + quoted(Scripts + "/ZELVAN" + letter + ".BAT") + " " +
            quoted(dir.path("SAMPLE.BIN")) + " WINDOW RECV -- " + receiver);
    const std::size_t end = sent.outcome.find('\n');
    if (end != std::string::npos) {
      sent.seconds = std::atof(sent.outcome.c_str() + end + 1);
      sent.outcome.erase(end);
    }
    sent.result = dir.read("DSZLOG.TXT");
    sent.window = dir.read("WINDOW");
    sent.received = dir.read("RECV/SAMPLE.BIN");
    return sent;
  }

  fixture::SystemDir dir;
  std::string offered;
};

struct ProtocolCase {
  const char* letter;
  const char* receiver;
  std::size_t padded;  // the bytes the driver sends: XModem fills its last block
};

TEST_F(SampleScripts, EachProtocolSendsTheFileAndWritesTheResultWhereTheDoorReadsIt) {
  for (const ProtocolCase& p :
       {ProtocolCase{"Z", "rz -b -E", 0}, ProtocolCase{"X", "rz -b -E --xmodem SAMPLE.BIN", 128},
        ProtocolCase{"O", "rz -b -E --xmodem SAMPLE.BIN", 1024},
        ProtocolCase{"Y", "rz -b -E --ymodem", 1024}}) {
    SCOPED_TRACE(p.letter);
    Sent sent = send(p.letter, p.receiver);
    EXPECT_EQ(sent.outcome, "script 0 receiver 0 line closed") << sent.window;
    EXPECT_EQ(sent.received.substr(0, offered.size()), offered);
    const std::size_t bytes =
        p.padded ? (offered.size() + p.padded - 1) / p.padded * p.padded : offered.size();
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(sent.result, m,
                         std::regex(std::string(p.letter) +
                                    " +([0-9]+) 2400 bps *([0-9]+) cps +0 errors 1024 SAMPLE.BIN\r\n")))
        << sent.result;
    EXPECT_EQ(m[1], std::to_string(bytes));
    const DoorFigures figures = door_figures(sent.result);
    EXPECT_EQ(figures.cps, m[2].str());
    EXPECT_GT(std::stoi(figures.cps), 0);
    EXPECT_EQ(figures.errors, "0");
    // The bar's last state stays: the whole file, at 100 %.
    const std::vector<std::string> rows = frames(sent.window);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(std::regex_match(rows.back(), m, BarRow)) << rows.back();
    EXPECT_EQ(m[1], "100");
    EXPECT_EQ(m[2], std::to_string(offered.size()));
    EXPECT_EQ(m[3], std::to_string(offered.size()));
  }
}

// At a few kilobytes a second the bar is drawn over itself as the file goes, at most once a second
// between the first report and the last state.
TEST_F(SampleScripts, TheBarIsDrawnOnceASecondAsTheFileGoes) {
  Sent sent = send("Z", "rz -b -E", "", "--rate 40000");
  EXPECT_EQ(sent.outcome, "script 0 receiver 0 line closed") << sent.window;
  std::vector<int> shown;
  for (const std::string& row : frames(sent.window)) {
    std::smatch m;
    if (std::regex_match(row, m, BarRow)) shown.push_back(std::stoi(m[1]));
  }
  ASSERT_GE(shown.size(), 3u) << sent.window;
  // Once a second (the first report, the last state and sz's messages aside), not a bar per block.
  EXPECT_LE(static_cast<double>(shown.size()), sent.seconds + 3) << sent.window;
  EXPECT_LT(shown.front(), 50);
  EXPECT_GT(shown[shown.size() - 2], shown.front());
  EXPECT_EQ(shown.back(), 100);
}

// The comment of the shared script shows a result line: its figures sit where the door reads them.
TEST_F(SampleScripts, TheCommentsResultLineHasItsFiguresInTheDoorsColumns) {
  const std::string text = run("cat " + quoted(Scripts + "/ZELVANSZ.SH"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("#   (Z .* ([0-9]+) cps +([0-9]+) errors [^\n]*)\n")));
  const DoorFigures figures = door_figures(m[1]);
  EXPECT_EQ(figures.cps, m[2].str());
  EXPECT_EQ(figures.errors, m[3].str());
}

// A receiver that answers the offer twice: sz's report closes the file with its figures and then
// closes a skipped second offer with none. The result is the file sent.
TEST_F(SampleScripts, TheResultIsTheFileSentNotALaterSkippedOffer) {
  dir.write("BIN/sz",
            "#!/bin/sh\n"
            "printf 'Sending: SAMPLE.BIN\\r\\nBytes Sent:  61440/ 122880   BPS:4100  ETA 00:15\\r' >&2\n"
            "printf 'Bytes Sent: 122880   BPS:4096                 \\r\\n' >&2\n"
            "printf 'sz: skipped: SAMPLE.BIN\\r\\nBytes Sent:      0   BPS:0   \\r\\n\\r\\nTransfer "
            "complete\\r\\n' >&2\n");
  run("chmod +x " + quoted(dir.path("BIN/sz")));
  Sent sent = send("Z", "true", "PATH=" + quoted(dir.root() + "/BIN") + ":\"$PATH\"");
  EXPECT_EQ(sent.result.substr(0, 1), "Z") << sent.result;
  EXPECT_EQ(door_figures(sent.result).cps, "4096") << sent.result;
  EXPECT_NE(sent.result.find(" 122880 2400 bps"), std::string::npos) << sent.result;
}

// XModem's sender waits for the receiver's first answer for ever: the script gives up after the
// answer time, as YModem and ZModem do, and leaves nothing behind on the line.
TEST_F(SampleScripts, AReceiverThatNeverAnswersIsGivenUp) {
  Sent sent = send("X", "sleep 8", "ZELVAN_ANSWER_SECONDS=2");
  EXPECT_EQ(sent.outcome.substr(0, 9), "script 1 ") << sent.outcome;
  EXPECT_NE(sent.outcome.find("line closed"), std::string::npos) << sent.outcome;
  EXPECT_GE(sent.seconds, 2.0);
  EXPECT_LT(sent.seconds, 5.0);
  EXPECT_EQ(sent.result.substr(0, 1), "E") << sent.result;
  EXPECT_NE(sent.window.find("No answer from the receiver in 2 seconds"), std::string::npos) << sent.window;
  EXPECT_EQ(run("pgrep -f '[s]z -vv --xmodem -- " + dir.path("SAMPLE.BIN") + "'"), "");
}

// A host that turns every LF of door output into CR LF breaks plain ZModem; ZELVAN_ESCAPE=ON has sz
// escape every control character, and the file arrives whole.
TEST_F(SampleScripts, ZModemPassesAHostThatTurnsLfIntoCrLfWithEscapeOn) {
  Sent plain = send("Z", "rz -b -E", "", "--crlf");
  EXPECT_NE(plain.received, offered);
  EXPECT_EQ(plain.result.substr(0, 1), "E") << plain.result;
  dir.remove("RECV/SAMPLE.BIN");
  Sent escaped = send("Z", "rz -b -E", "ZELVAN_ESCAPE=ON", "--crlf");
  EXPECT_EQ(escaped.outcome, "script 0 receiver 0 line closed") << escaped.window;
  EXPECT_EQ(escaped.received, offered);
  EXPECT_EQ(escaped.result.substr(0, 1), "Z") << escaped.result;
}

}  // namespace
