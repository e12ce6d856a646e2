// The sysop chat: one conversation typed from both ends, its colours, its word
// wrap, the ways out, and the prompt it interrupted showing itself again.
#include "kit/sysop/chat.h"

#include <string>
#include <utility>
#include <vector>

#include "kit/comm/serial_state.h"
#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/sysop/function_keys.h"
#include "platform/console.h"
#include "platform/memory/memory_console.h"
#include "tests/sysop/sysop_fixture.h"

namespace {

// Keys in the order they are typed, each from the caller's line or the sysop's keyboard. The next key
// is pressed only once the door has read the ones before it (the local keyboard is read first).
struct Script {
  std::vector<std::pair<bool, std::string>> keys;  // (from the caller, bytes)
  std::size_t next = 0;
  long polls = 0;
};
Script script;

bool script_write(std::string_view bytes) {
  memory_console.output.append(bytes);
  return true;
}
// Hands the script out one entry at a time. A caller's entry goes onto the line and still returns
// false, since those bytes reach the door through the serial side; a sysop's entry becomes console
// keys and returns true.
bool script_key_ready() {
  if (++script.polls > 1'000'000) run.logoff = true;  // a chat that never ends fails instead of hanging
  if (!memory_console.keys.empty()) return true;
  // An empty line isn't enough: bytes may have left it and still wait in serial.rx, and the next
  // sysop key would then overtake them.
  if (script.next == script.keys.size() || !memory_line.to_door.empty() || serial.rx.count > 0) return false;
  auto [caller, bytes] = script.keys[script.next++];
  if (caller) {
    memory_line.to_door += bytes;
    return false;
  }
  memory_console.keys = bytes;
  return true;
}
std::uint8_t script_read_key() {
  // Needs a waiting key, which script_key_ready has promised by returning true.
  auto k = static_cast<std::uint8_t>(memory_console.keys[0]);
  memory_console.keys.erase(0, 1);
  return k;
}
const ConsoleOps ScriptConsole = memory_console_with(script_write, script_key_ready, script_read_key);

constexpr const char* Opened = "Sysop CHAT active at 14:05\r\n";
constexpr const char* Closed = "\r\nSysop CHAT ended at 14:05\r\n\r\n";

class ChatTest : public SysopTest {
 protected:
  void type(std::vector<std::pair<bool, std::string>> keys) {
    // Position and poll count start again along with the keys, so each case of a loop gets the
    // full allowance of polls.
    script = Script{};
    script.keys = std::move(keys);
    set_console_ops(&ScriptConsole);
  }
  // What the caller saw between the chat's opening line and its closing line.
  static std::string conversation() {
    const std::string& out = memory_line.from_door;
    std::size_t from = out.find(Opened);
    std::size_t to = out.rfind(Closed);
    // When either marker is missing, the whole output is returned inside a text that matches no
    // expected conversation, so the failed comparison shows what was sent.
    if (from == std::string::npos || to == std::string::npos || to < from) return "<no chat in: " + out + ">";
    from += std::string(Opened).size();
    return out.substr(from, to - from);
  }
};

constexpr bool Caller = true;
constexpr bool Sysop = false;

TEST_F(ChatTest, BothSidesTypeIntoOneConversationInTheirColours) {
  call.graphics = true;
  set_record_text(call.exchange.bytes, ExDisplay, 2, " 0");
  type({{Caller, "hi"}, {Sysop, "yo"}, {Caller, "\x1b"}, {Caller, "!"}, {Sysop, "\x1b"}});
  sysop_key(ScanF10);
  const std::string white = "\x1b[0;1;37m";
  const std::string green = "\x1b[0;1;32m";
  std::string seen = memory_line.from_door;
  // The colour is sent before each key, even when the same side goes on typing. The caller's ESC
  // leaves a bare white between the o and the ! and doesn't end the chat; the sysop's ESC leaves
  // the last green and does.
  EXPECT_NE(seen.find(white + "h" + white + "i" + green + "y" + green + "o" + white + white + "!" + green),
            std::string::npos)
      << seen;
  EXPECT_EQ(std::string(record_text(call.exchange.bytes, ExDisplay, 2)), "-1");  // the sysop sees the chat
  EXPECT_NE(memory_console.output.find("y"), std::string::npos);
  EXPECT_NE(memory_console.output.find("Press (ESC) to exit chat mode.  "), std::string::npos);
  EXPECT_EQ(seen.find("Press (ESC)"), std::string::npos);
  std::string log = caller_log();
  EXPECT_NE(log.find("      Sysop CHAT active at 14:05"), std::string::npos) << log;
  EXPECT_NE(log.find("      Sysop CHAT ended at 14:05"), std::string::npos) << log;
  EXPECT_FALSE(key_input.chat_active);
  EXPECT_FALSE(run.logoff);
}

TEST_F(ChatTest, WordWrapAndEditingKeys) {
  struct Case {
    const char* what;
    std::string keys;  // typed by the sysop, ESC added
    std::string shown;
  };
  // The wrap depends on where a word begins. After 67 letters the space takes column 68 and the b
  // would start at 69, so the word moves down; with 66 letters it starts at 68 and stays. The 80
  // z's have no space to break at, so 78 stay and two move down. A literal such as "\b\x7f" is
  // split before "ab" because a hex escape would swallow the letters that are also hex digits.
  const Case cases[] = {
      {"a word begun past column 68 moves down", std::string(67, 'a') + " bcd",
       std::string(67, 'a') + " \r\nbcd"},
      {"a word begun at column 68 stays", std::string(66, 'a') + " bcd", std::string(66, 'a') + " bcd"},
      {"no spaces: the line breaks after column 78", std::string(80, 'z'), std::string(78, 'z') + "\r\nzz"},
      {"a space at column 79 ends the line", std::string(78, 'z') + " y", std::string(78, 'z') + "\r\ny"},
      {"backspace at column 1 shows nothing",
       "\b\x7f"
       "ab\b",
       "ab\b \b"},
      {"return, line feed and Ctrl-Z",
       "a\r\n\x1a"
       "b",
       "a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_call();
    type({{Sysop, c.keys + "\x1b"}});
    sysop_chat();
    EXPECT_EQ(conversation(), c.shown);
  }
}

TEST_F(ChatTest, TheChatEndsWithTheCall) {
  struct Case {
    const char* what;
    std::vector<std::pair<bool, std::string>> keys;
    bool carrier_lost;
  };
  // An extended key is a zero byte and a scan code, and the explicit length 2 keeps that zero from
  // ending the string. The F8 case has no ESC, so the disconnect itself has to end the chat. If
  // F10 closed the chat, the entry after it would stay unread and the check on script.next would
  // fail.
  const Case cases[] = {
      {"F8 inside the chat", {{Sysop, "a"}, {Sysop, std::string("\0\x42", 2)}}, false},
      {"F10 inside the chat does nothing more", {{Sysop, std::string("\0\x44", 2)}, {Sysop, "b\x1b"}}, false},
      {"the caller hangs up", {{Caller, "c"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_call();
    type(c.keys);
    if (c.carrier_lost)
      memory_line.on_write = [](std::string_view) {
        // The carrier drops only after the last entry has been handed out and taken off the line.
        // The opening line is written earlier, so the loss falls inside the chat.
        if (memory_line.to_door.empty() && script.next == script.keys.size()) memory_line.carrier = false;
      };
    sysop_chat();
    // Taken off at once, so that no later write drops the carrier again.
    memory_line.on_write = nullptr;
    EXPECT_NE(caller_log().find("      Sysop CHAT ended at 14:05"), std::string::npos) << caller_log();
    EXPECT_FALSE(key_input.chat_active);
    EXPECT_EQ(script.next, script.keys.size());
  }
}

TEST_F(ChatTest, TheInterruptedPromptShowsItselfAgain) {
  put_text("Your choice? ");
  // The F10 is read while get_line waits for the answer. "hello" belongs to the chat and must not
  // end up in the answer, which is made of the Y typed after the ESC.
  type({{Sysop, std::string("\0\x44", 2)}, {Caller, "hello"}, {Sysop, "\x1b"}, {Caller, "Y\r"}});
  ShortString answer;
  get_line(answer, 10);
  EXPECT_EQ(text_of(answer), "Y");
  std::string seen = memory_line.from_door;
  // The return before the prompt puts it back at column 1 of the line that follows the closing
  // text.
  EXPECT_NE(seen.find(std::string(Closed) + "\rYour choice? Y"), std::string::npos) << seen;
}

}  // namespace
