// Stored texts: exact blocks, replacing, appending, freeing, and a heap that runs out.
#include "kit/dos/stored_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/kit_test.h"

namespace {

// Checks length-prefixed heap texts through an allocator that notes the size asked for, so a test
// sees the block as well as the text. The fixture puts the recorder in before each test; at the
// end it frees the shared pointer and hands back a null allocator. The out-of-memory test swaps in
// an allocator that gives nothing and reads the error log afterwards.
std::size_t last_request = 0;

void* recording_malloc(std::size_t size) {
  last_request = size;
  return std::malloc(size);
}

void* failing_malloc(std::size_t) { return nullptr; }

class StoredTextTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    set_stored_text_allocator(recording_malloc);
  }
  void TearDown() override {
    freestr(p);
    set_stored_text_allocator(nullptr);
    KitTest::TearDown();
  }
  StoredText p = nullptr;
};

TEST_F(StoredTextTest, SavestrKeepsExactlyLengthPlusOneBytes) {
  for (const std::string& text : {std::string(), std::string("C:\\PCB\\CALLER.LOG"), std::string(255, 'z')}) {
    savestr(p, text);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(last_request, text.size() + 1);
    // The first byte holds the length: the 17 characters of the log path need 18 bytes.
    EXPECT_EQ(p[0], text.size());
    EXPECT_EQ(stored_view(p), text);
  }
  savestr(p, std::string(300, 'y'));
  EXPECT_EQ(stored_view(p), std::string(255, 'y'));
}

TEST_F(StoredTextTest, SavestrMayTakeItsTextFromTheBlockItReplaces) {
  savestr(p, "HELLO WORLD");
  // The new text comes from what p still holds, so it must be copied before the old block goes.
  savestr(p, stored_view(p).substr(6));
  EXPECT_EQ(stored_view(p), "WORLD");
}

TEST_F(StoredTextTest, AppendstrJoinsAndCuts) {
  savestr(p, "AB");
  appendstr(p, "CD");
  EXPECT_EQ(stored_view(p), "ABCD");
  appendstr(p, std::string(200, 'x'));  // the added text is cut to 128
  EXPECT_EQ(stored_view(p), "ABCD" + std::string(128, 'x'));
  // 4 + 128 + 128 is 260, so only 123 of the y's fit.
  appendstr(p, std::string(128, 'y'));  // the whole to 255
  EXPECT_EQ(stored_view(p).size(), 255u);
  EXPECT_EQ(stored_view(p).back(), 'y');

  StoredText none = nullptr;  // no text yet counts as the empty text
  appendstr(none, "X");
  EXPECT_EQ(stored_view(none), "X");
  freestr(none);
}

TEST_F(StoredTextTest, FreestrTwiceFreesOnce) {
  savestr(p, "X");
  freestr(p);
  EXPECT_EQ(p, nullptr);
  freestr(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(stored_view(p), "");
}

TEST_F(StoredTextTest, FailedAllocationIsTheHeapOverflowRuntimeError) {
  set_stored_text_allocator(failing_malloc);
  // The exit happens in a child process; the parent's p stays null.
  EXPECT_EXIT(savestr(p, "PCBOARD.DAT LINE"), ::testing::ExitedWithCode(99), "");
  set_stored_text_allocator(nullptr);
  const std::string log = read_file("$door.err");
  EXPECT_NE(log.find("Runtime error: 203"), std::string::npos) << log;
}

}  // namespace
