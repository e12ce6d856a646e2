// The node status file: the record reader, the sysop's node listing and the
// chat requests from other nodes, over fixture files of several nodes.
#include "kit/sysop/node_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/util/text.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

// One 53-byte record: status (2), node number (2), name (25), city (24), blank-padded.
std::string node_record(std::string status, std::string node, std::string name, std::string city) {
  // Pads with blanks up to n and then cuts at n, so a field has its exact width whatever the text.
  // "SPRINGFIELD, IL" has 15 characters and gets 9 blanks to make 24. The min keeps the
  // subtraction from wrapping round when the text is longer than the field.
  auto field = [](std::string s, std::size_t n) { return s.append(n - std::min(n, s.size()), ' ').substr(0, n); };
  return field(status, 2) + field(node, 2) + field(name, 25) + field(city, 24);
}

class NodeStatusTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Has to follow KitTest::SetUp, whose reset would undo it. The relative path set below works
    // because that call also made the scratch directory the current one.
    local_call();  // the local screen shows the call
    run.no_pause = true;
    savestr(call.host.node_status_path, "NODES.DAT");
    memory_console.output.clear();
  }
  // What the node listing shows, colour off.
  std::string listing() {
    memory_console.output.clear();
    node_listing();
    return memory_console.output;
  }
};

TEST_F(NodeStatusTest, RecordReaderTakesWholeRecordsAcrossBlocks) {
  struct Case {
    std::size_t bytes;
    std::uint16_t per_buffer;
    int records;
  };
  // 116 bytes are two records (106) and a remainder of 10 that must not count. 45 records need
  // blocks of 20, 20 and 5, while 40 end exactly with the second block. 52 bytes are one short of
  // a record.
  const Case cases[] = {{116, 20, 2}, {53 * 45, 20, 45}, {53 * 40, 20, 40}, {52, 20, 0}, {0, 20, 0}, {53 * 3, 1, 3}};
  for (const Case& c : cases) {
    std::string bytes;
    // Each byte carries the number of its record modulo 10, so checking the first and last byte of
    // a record reveals any shift at a block boundary.
    for (std::size_t i = 0; i < c.bytes; ++i) bytes += static_cast<char>('0' + (i / 53) % 10);
    write_file("RECS.DAT", bytes);
    RecordFile reader;
    record_file_open(reader, "RECS.DAT", c.per_buffer, 53);
    // Opening an existing file doesn't raise the end flag, not even for the cases without a whole
    // record: the first read does that. A missing file, tried below, raises it at the open.
    ASSERT_FALSE(node_status.record_file_end);
    std::uint8_t record[53];
    int read = 0;
    for (;;) {
      record_file_read(reader, record);
      // The flag has to be looked at after the read and before the record is used, since the read
      // that finds no further whole record is the one that sets it.
      if (node_status.record_file_end) break;
      EXPECT_EQ(record[0], '0' + read % 10) << c.bytes;
      EXPECT_EQ(record[52], '0' + read % 10) << c.bytes;
      ++read;
      EXPECT_EQ(record_file_position(reader), read);
    }
    record_file_close(reader);
    EXPECT_EQ(read, c.records) << c.bytes;
  }
  RecordFile missing;
  record_file_open(missing, "NONE.DAT", 20, 53);
  EXPECT_TRUE(node_status.record_file_end);
  record_file_close(missing);
}

TEST_F(NodeStatusTest, ListingShowsEveryNodeInUse) {
  // Six whole records give five rows, since a blank node number hides its record. A status other
  // than A or U reads as chatting, and a blank name as no caller. The control byte after BOB is
  // dropped, a city that starts with a blank counts as none, and the ten Z's are too short for a
  // record.
  write_file("NODES.DAT", node_record("A", "1", "JOHN DOE", "SPRINGFIELD, IL") +
                              node_record("D", " ", "NOT IN USE", "NOWHERE") +
                              node_record("7", "3", "MARY ROE", "") + node_record(" 7", "4", "", "") +
                              node_record("U", "12", "BOB\x01", "   ") + node_record("?", "6", "X", " LEADING") +
                              std::string(10, 'Z'));
  const std::string rule = "----   ---------------------   -------------------------";
  const std::string expected =
      "\r\nNode          Status                     Caller\r\n" + rule + "\r\n" +
      " 1     Available for Chat      JOHN DOE - SPRINGFIELD, IL\x1b[K\r\n"
      " 3     Chatting with node      MARY ROE\x1b[K\r\n"
      " 4     No caller online        \x1b[K\r\n"
      " 12    Unavailable for Chat    BOB\x1b[K\r\n"
      " 6     Chatting with node      X\x1b[K\r\n";
  EXPECT_EQ(listing(), expected);
}

TEST_F(NodeStatusTest, ListingOfAMissingFileShowsNothing) { EXPECT_EQ(listing(), ""); }

TEST_F(NodeStatusTest, NoAtTheMorePromptStopsTheListing) {
  std::string file;
  for (int n = 1; n <= 12; ++n) file += node_record("A", std::to_string(n), "CALLER " + std::to_string(n), "");
  write_file("NODES.DAT", file);
  // The fixture turned pausing off, so it has to come back on before a More prompt can appear.
  // Twelve nodes don't fit a page of 6 lines.
  run.no_pause = false;
  call.user.bytes[UsPageLength] = 6;
  memory_console.keys = "n\r";
  std::string out = listing();
  EXPECT_NE(out.find("More:"), std::string::npos);
  EXPECT_NE(out.find("CALLER 3"), std::string::npos);
  EXPECT_EQ(out.find("CALLER 12"), std::string::npos) << out;
  EXPECT_EQ(memory_console.keys, "");
}

// Node 3 of a network, polling every 30 seconds.
class ChatRequestTest : public NodeStatusTest {
 protected:
  void SetUp() override {
    NodeStatusTest::SetUp();
    call.host.network = true;
    savestr(call.host.node_text, "3");
    call.host.chat_poll_seconds = 30;
    write_file("VEXREQ", "Type CHAT to answer.\r\n");
  }
  // The date stays the same for every poll, so a time after midnight looks earlier than the one
  // before it.
  std::string poll_at(int hour, int minute, int second) {
    memory_clock_set(LocalTime{1991, 11, 28, hour, minute, second, 0});
    memory_console.output.clear();
    chat_request_poll();
    return memory_console.output;
  }
  std::string nodes_asking(std::string status_of_node5) {
    // The second record asks for node 3 but has no number of its own, so it must not count as a
    // request. Node 3's own record is there as well, and node 5 is the one whose status varies.
    return node_record("A", "1", "ONE", "") + node_record(" 3", " ", "UNUSED", "") + node_record("A", "3", "ME", "") +
           node_record("U", "4", "FOUR", "") + node_record(status_of_node5, "5", "JANE ASKER", "");
  }
};

TEST_F(ChatRequestTest, ARequestForThisNodeIsAnnouncedOnce) {
  write_file("NODES.DAT", nodes_asking(" 3"));
  std::string out = poll_at(14, 5, 0);
  EXPECT_NE(out.find("(JANE ASKER) on node (5) wants to CHAT with you!\a\r\nType CHAT to answer."), std::string::npos)
      << out;
  EXPECT_EQ(out.find("UNUSED"), std::string::npos);
  EXPECT_FALSE(node_status.chat_request_armed);
  EXPECT_EQ(output.line_counter, Aborted);  // the prompt shows itself again
  // Five minutes are far beyond the interval and the request is still in the file, so it is the
  // cleared chat_request_armed that keeps the poll silent.
  EXPECT_EQ(poll_at(14, 10, 0), "");
}

TEST_F(ChatRequestTest, OnlyTheDigitsOfTheStatusNameANode) {
  struct Case {
    const char* status;
    const char* node_text;
    bool announced;
  };
  const Case cases[] = {
      {" 3", "3", true}, {"3 ", "3", true}, {"03", "3", true}, {"4 ", "3", false}, {"A ", "3", false},
      // A node without digits in its number names no node: letters are not requests for it.
      {"A ", "", false}, {"  ", "NODE", false},
  };
  for (const Case& c : cases) {
    // An announcement disarms the request, and each case polls at the same time of day. Without
    // these two resets a later case could stay silent for the wrong reason.
    node_status.chat_request_armed = true;
    node_status.last_chat_poll = 0;
    savestr(call.host.node_text, c.node_text);
    write_file("NODES.DAT", nodes_asking(c.status));
    std::string out = poll_at(14, 5, 0);
    EXPECT_EQ(out.find("wants to CHAT") != std::string::npos, c.announced) << c.status << "/" << c.node_text;
  }
}

TEST_F(ChatRequestTest, TheFileIsReadOncePerInterval) {
  write_file("NODES.DAT", nodes_asking("A"));
  EXPECT_EQ(poll_at(14, 5, 0), "");
  // The request is put in the file before the early poll, so silence at 10 seconds shows that the
  // file wasn't read. At exactly 30 seconds the poll is due.
  write_file("NODES.DAT", nodes_asking(" 3"));
  EXPECT_EQ(poll_at(14, 5, 10), "");  // ten seconds later: not read again
  EXPECT_NE(poll_at(14, 5, 30).find("wants to CHAT"), std::string::npos);
}

TEST_F(ChatRequestTest, PollsAcrossMidnight) {
  write_file("NODES.DAT", nodes_asking("A"));
  EXPECT_EQ(poll_at(23, 59, 50), "");
  write_file("NODES.DAT", nodes_asking(" 3"));
  EXPECT_EQ(poll_at(0, 0, 10), "");  // 20 seconds on
  // From 23:59:50 to 0:00:25 is 35 seconds, past the interval of 30.
  EXPECT_NE(poll_at(0, 0, 25).find("wants to CHAT"), std::string::npos);
}

TEST_F(ChatRequestTest, NothingWithoutANetworkOrAFile) {
  write_file("NODES.DAT", nodes_asking(" 3"));
  call.host.network = false;
  EXPECT_EQ(poll_at(14, 5, 0), "");
  call.host.network = true;
  savestr(call.host.node_status_path, "GONE.DAT");
  // A minute later, so the interval can't be what hides the missing file. The request stays armed,
  // so a later one can still be announced.
  EXPECT_EQ(poll_at(14, 6, 0), "");
  EXPECT_TRUE(node_status.chat_request_armed);
}

TEST_F(NodeStatusTest, CreateEmptyFileEmptiesAnExistingFile) {
  write_file("ENDPCB", "old contents");
  create_empty_file("ENDPCB");
  create_empty_file("NEWMARK");
  EXPECT_EQ(read_file("ENDPCB"), "");
  // read_file gives "" for a missing file as well, so only opening it proves that the file was
  // created.
  EXPECT_TRUE(std::ifstream(dir + "/NEWMARK").good());
}

}  // namespace
