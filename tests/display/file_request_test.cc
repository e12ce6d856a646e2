// The file-security list: which record decides a request, levels, passwords
// and what a refusal shows and logs.
#include "kit/display/file_request.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kit/console/output.h"
#include "kit/dos/run_state.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "platform/memory/memory_console.h"
#include "tests/support/kit_test.h"

namespace {

// One record a line: directory, name or pattern, lowest level, password. An empty directory fits a
// request from anywhere, an empty password asks nothing, and FREE or NOTIME in either case lets
// the caller in without a question. The order matters: C:\FILES\FREEBIE.TXT fits both its own
// record and the closing *.* one, and only because the search stops at the first does nobody ask
// it for SECOND. The directory may end in a backslash or not.
const char* const SecurityList =
    "C:\\FILES\\,SECRET.TXT,50,Opensesame\r\n"
    "C:\\FILES,FREEBIE.TXT,10,FREE\r\n"
    "C:\\FILES,LATE.TXT,10,notime\r\n"
    ",*.ZIP,30,zippy\r\n"
    "C:\\ALL,*.*,40,\r\n"
    ",BIG.TXT,70000,\r\n"
    ",WRAP.TXT,65536,\r\n"
    ",secret.txt,0,\r\n"
    "C:\\FILES,*.*,0,SECOND\r\n";

// Each test starts with a fresh list and a local caller, whose answers are queued in
// memory_console.keys and whose screen is read back from memory_console.output.
class FileRequestTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    local_call();
    call.user.bytes[UsExpertMode] = 'Y';  // no Enter prompt after a refusal
    // Sends the log to a file in the scratch folder, where caller_log() reads it back.
    savestr(caller_log_state.caller_log_path, "CALLER");
    write_file("FSEC.LST", SecurityList);
  }
  std::string caller_log() { return read_file("CALLER"); }
};

// A level equal to the record's is enough: 50 gets as far as SECRET.TXT's password, 20 is refused
// before any question. A request that no record fits is allowed, even at level 0. Messages name
// the record's pattern, as in (*.ZIP), but the requested file where the pattern is *.*. Cut to 16
// bits, 70000 would become 4464 and 65536 would become 0, so a caller at 65534 would pass both.
TEST_F(FileRequestTest, TheFirstFittingRecordDecides) {
  struct Case {
    const char* request;
    std::uint16_t level;
    const char* keys;
    bool allowed;
    // Ten dots for the ten letters of opensesame: the echo hides what is typed.
    const char* shown;  // in the output; "" for no question and no refusal
  };
  const Case cases[] = {
      {"C:\\FILES\\SECRET.TXT", 60, "opensesame\r", true, "Enter password for (SECRET.TXT) access: .........."},
      {"C:\\FILES\\SECRET.TXT", 60, "OPENSESAME\r", true, "Enter password for (SECRET.TXT) access: "},
      {"C:\\FILES\\SECRET.TXT", 50, "wrong\r", false, "Incorrect password given for (SECRET.TXT)"},
      {"C:\\FILES\\SECRET.TXT", 20, "", false, "Insufficient Download Security for (SECRET.TXT)"},
      {"C:\\FILES\\FREEBIE.TXT", 10, "", true, ""},
      {"C:\\FILES\\LATE.TXT", 10, "", true, ""},
      {"C:\\OTHER\\GAME.ZIP", 30, "zippy\r", true, "Enter password for (*.ZIP) access: "},
      {"D:\\GAME.ZIP", 29, "", false, "Insufficient Download Security for (*.ZIP)"},
      {"C:\\ALL\\NOTES.TXT", 39, "", false, "Insufficient Download Security for (NOTES.TXT)"},
      {"C:\\ALL\\NOTES.TXT", 40, "", true, ""},
      {"C:\\NOPE\\README.TXT", 0, "", true, ""},
      // Levels beyond 16 bits never wrap round to an open file.
      {"C:\\X\\BIG.TXT", 65534, "", false, "Insufficient Download Security for (BIG.TXT)"},
      {"C:\\X\\WRAP.TXT", 65534, "", false, "Insufficient Download Security for (WRAP.TXT)"},
      // A request in lower case meets only records without a directory.
      {"c:\\files\\secret.txt", 0, "", true, ""},
      {"C:\\FILES\\OTHER.TXT", 0, "second\r", true, "Enter password for (OTHER.TXT) access: "},
  };
  for (const Case& c : cases) {
    memory_console.output.clear();
    memory_console.keys = c.keys;
    call.security_level = c.level;
    EXPECT_EQ(file_request_allowed(c.request, "FSEC.LST"), c.allowed) << c.request << " " << c.keys;
    const std::string& out = memory_console.output;
    // Searching for an empty text succeeds in any output, so these cases check that the question
    // and the refusal are absent.
    if (*c.shown == 0) {
      EXPECT_EQ(out.find("Enter password"), std::string::npos) << c.request;
      EXPECT_EQ(out.find("Insufficient"), std::string::npos) << c.request;
    } else {
      EXPECT_NE(out.find(c.shown), std::string::npos) << c.request << ": " << out;
    }
    // A leftover key would mean that the expected question was never asked.
    EXPECT_EQ(memory_console.keys, "") << c.request;
  }
}

TEST_F(FileRequestTest, WhatWasTypedIsNeverShownOrLogged) {
  call.security_level = 60;
  for (const char* keys : {"guessWORD\r", "\r"}) {
    memory_console.output.clear();
    memory_console.keys = keys;
    EXPECT_FALSE(file_request_allowed("C:\\FILES\\SECRET.TXT", "FSEC.LST"));
  }
  // The loop clears the output each round, so this is the Enter round alone; the log keeps both
  // rounds.
  const std::string out = memory_console.output;  // Enter alone: refused without a word
  EXPECT_EQ(out.find("Incorrect"), std::string::npos) << out;
  // First and last match at one place means a single entry, from the wrong guess; the next check
  // rules out that both searches found nothing.
  EXPECT_EQ(caller_log().find("Incorrect password given for (SECRET.TXT)"), caller_log().rfind("Incorrect"));
  EXPECT_NE(caller_log().find("      Incorrect password given for (SECRET.TXT)"), std::string::npos) << caller_log();
  // The upper-case form would betray a copy converted for the comparison, which ignores case.
  for (const char* typed : {"guessWORD", "GUESSWORD", "guess"}) {
    EXPECT_EQ(caller_log().find(typed), std::string::npos);
    EXPECT_EQ(out.find(typed), std::string::npos);
    EXPECT_EQ(std::string(text_of(output.current_line)).find(typed), std::string::npos);
  }
}

TEST_F(FileRequestTest, RefusalsAreLogged) {
  call.security_level = 20;
  EXPECT_FALSE(file_request_allowed("C:\\FILES\\SECRET.TXT", "FSEC.LST"));
  EXPECT_NE(caller_log().find("      Insufficient Download Security for (SECRET.TXT)"), std::string::npos)
      << caller_log();
}

TEST_F(FileRequestTest, AMissingListIsFatal) {
  // The exit happens in a child process, but its error file lands in the shared scratch folder and
  // can be read here.
  EXPECT_EXIT(file_request_allowed("C:\\FILES\\SECRET.TXT", "NOLIST.LST"), testing::ExitedWithCode(99), "");
  EXPECT_NE(read_file("$door.err").find("[701] Can't open: NOLIST.LST"), std::string::npos) << read_file("$door.err");
}

// With no list named in PCBOARD.DAT a DISP request is refused with a line naming the missing setting,
// and the call goes on.
TEST_F(FileRequestTest, NoListConfiguredRefusesTheRequestAndTheCallGoesOn) {
  // The file exists, so its absence cannot be the reason for the refusal.
  write_file("SHOWN.TXT", "the shown text\r\n");
  display_request("SHOWN.TXT");
  EXPECT_EQ(memory_console.output.find("the shown text"), std::string::npos);
  EXPECT_NE(memory_console.output.find("No file-security list set (PCBOARD.DAT line 33)"), std::string::npos);
  EXPECT_NE(caller_log().find("No file-security list set (PCBOARD.DAT line 33)"), std::string::npos)
      << caller_log();
  EXPECT_NE(caller_log().find("Rejected DISP request: SHOWN.TXT"), std::string::npos) << caller_log();
  EXPECT_FALSE(run.logoff);
}

TEST_F(FileRequestTest, ADisplayRequestShowsOnlyAllowedFiles) {
  write_file("SHOWN.TXT", "the shown text\r\n");
  // SHOWN.TXT fits no record and is open; SECRET.TXT needs 50 and the caller has 10.
  write_file("LIST2", ",SECRET.TXT,50,\r\n");
  write_file("SECRET.TXT", "the secret text\r\n");
  savestr(call.host.download_security_path, "LIST2");
  call.security_level = 10;
  display_request("SHOWN.TXT");
  display_request("SECRET.TXT");
  display_request("ABSENT.TXT");
  EXPECT_NE(memory_console.output.find("the shown text"), std::string::npos);
  EXPECT_EQ(memory_console.output.find("the secret text"), std::string::npos);
  EXPECT_NE(caller_log().find("Rejected DISP request: SECRET.TXT"), std::string::npos) << caller_log();
  // No record forbids ABSENT.TXT, yet a file that does not exist is logged as rejected too.
  EXPECT_NE(caller_log().find("Rejected DISP request: ABSENT.TXT"), std::string::npos);
}

}  // namespace
