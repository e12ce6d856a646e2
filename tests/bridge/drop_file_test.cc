// The drop files as hosts write them: the whole 52-line DOOR.SYS, the short
// forms that stop after the lines a host knows, DOOR32.SYS with and without its
// last lines, CR LF and LF, odd values, names in code page 437 and in UTF-8;
// the refusals with their messages; and the rewrite after the call.
#include "tools/bridge/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The end goes after the last line too, so twenty strings give twenty terminated lines, and an
// empty list gives an empty text, which is what the "empty file" case feeds the parser.
std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A complete DOOR.SYS of 52 lines as a host writes it for a caller on COM1.
std::vector<std::string> door_sys_52() {
  // Line n of the file sits at index n - 1 here. Values that could be mixed up differ on purpose
  // of the checks: 2400 and 19200 for the two speeds, 12/19/26 and 12/18/26 for two dates, 14:00
  // and 13:00 for two times. The time left agrees with itself, 2700 seconds being 45 minutes.
  return {"COM1:",
          "2400",
          "8",
          "3",
          "19200",
          "Y",
          "N",
          "N",
          "Y",
          "Jane Roe",
          "Paris, FR",
          "555 111-2222",
          "555 333-4444",
          "SECRET",
          "40",
          "17",
          "12/19/26",
          "2700",
          "45",
          "GR",
          "23",
          "N",
          "1,2,3",
          "1",
          "01/01/99",
          "12",
          "Z",
          "4",
          "9",
          "120",
          "2048",
          "01/01/70",
          "C:\\BBS",
          "C:\\BBS\\GEN",
          "Sysop",
          "JR",
          "02:00",
          "Y",
          "N",
          "Y",
          "7",
          "0",
          "12/18/26",
          "14:00",
          "13:00",
          "10",
          "2",
          "300",
          "5000",
          "a comment",
          "3",
          "12"};
}

// A refusal is reported with its message but doesn't stop the test, since a function that returns
// a value can't use the ASSERT macros. The call then comes back as the parser left it, and the
// caller's own checks go on.
DropCall parse_ok(const std::string& bytes) {
  DropCall call;
  const BridgeError e = drop_parse(drop_split(bytes), call);
  EXPECT_FALSE(e.failed()) << e.message;
  return call;
}

TEST(DropFile, WholeDoorSysWithCrLfAndCtrlZ) {
  const DropCall c = parse_ok(join(door_sys_52(), "\r\n") + "\x1A");
  EXPECT_EQ(c.kind, DropKind::DoorSys);
  EXPECT_EQ(c.line, DropLine::Port);
  EXPECT_EQ(c.port, 1);
  EXPECT_EQ(c.connect_speed, 2400);
  EXPECT_EQ(c.port_speed, 19200);
  EXPECT_EQ(c.node, 3);
  EXPECT_EQ(c.name, "Jane Roe");
  EXPECT_EQ(c.city, "Paris, FR");
  EXPECT_EQ(c.security, 40);
  EXPECT_EQ(c.seconds_left, 2700);
  EXPECT_EQ(c.minutes_left, 45);
  EXPECT_EQ(c.graphics, 'Y');
  EXPECT_EQ(c.last_date_on, "261219");
  EXPECT_EQ(c.last_time_on, "13:00");
  EXPECT_TRUE(c.error_corrected);
  EXPECT_FALSE(c.printer);
  EXPECT_EQ(c.files_downloaded, 9);
  EXPECT_EQ(c.k_today, 120);
  EXPECT_EQ(c.k_limit, 2048);
  EXPECT_EQ(c.k_downloaded, 5000);
}

TEST(DropFile, ShortFormsAndOddValues) {
  // Twenty lines, LF ends, blanks around values, no colon after the port, seconds left at 0.
  const std::vector<std::string> whole = door_sys_52();
  std::vector<std::string> lines(whole.begin(), whole.begin() + 20);
  lines[0] = "COM2";
  lines[1] = " 115200 ";
  lines[14] = "999";
  lines[17] = "0";
  lines[18] = "30";
  lines[19] = "NG";
  DropCall c = parse_ok(join(lines, "\n"));
  EXPECT_EQ(c.port, 2);
  EXPECT_EQ(c.connect_speed, 99999) << "more than the record's five digits hold";
  EXPECT_EQ(c.security, 255);
  EXPECT_EQ(c.seconds_left, 1800) << "the minutes stand in for seconds left at 0";
  EXPECT_EQ(c.graphics, 'N');
  EXPECT_EQ(c.k_limit, -1) << "no limit line";
  EXPECT_EQ(c.files_downloaded, 0);

  // No port, a seven-bit caller, a negative time left.
  lines[0] = "COM0:";
  lines[18] = "-5";
  lines[19] = "7E";
  c = parse_ok(join(lines, "\r\n"));
  EXPECT_EQ(c.line, DropLine::Local);
  EXPECT_EQ(c.minutes_left, 0);
  EXPECT_EQ(c.graphics, '7');

  // Seconds capped at 32767 by the host: the minutes say more and count; less or as much, the seconds.
  struct Cap {
    const char* seconds;
    const char* minutes;
    std::int32_t seconds_left;
  };
  for (const Cap& k :
       {Cap{"32767", "1000", 60000}, Cap{"32767", "546", 32767}, Cap{"32766", "1000", 32766}}) {
    SCOPED_TRACE(std::string(k.seconds) + " seconds, " + k.minutes + " minutes");
    lines[17] = k.seconds;
    lines[18] = k.minutes;
    c = parse_ok(join(lines, "\r\n"));
    EXPECT_EQ(c.seconds_left, k.seconds_left);
    EXPECT_EQ(c.minutes_left, k.seconds_left / 60);
  }
}

TEST(DropFile, Door32WithAndWithoutItsLastLines) {
  const std::vector<std::string> full = {"2",  "7",  "38400", "Host 1.0", "12", "Jane Roe",
                                         "JR", "50", "60",    "1",        "4"};
  DropCall c = parse_ok(join(full, "\r\n"));
  EXPECT_EQ(c.kind, DropKind::Door32);
  EXPECT_EQ(c.line, DropLine::Handle);
  EXPECT_EQ(c.handle, 7);
  EXPECT_EQ(c.connect_speed, 38400);
  EXPECT_EQ(c.security, 50);
  EXPECT_EQ(c.seconds_left, 3600);
  EXPECT_EQ(c.graphics, 'Y');
  EXPECT_EQ(c.node, 4);
  EXPECT_TRUE(c.error_corrected);

  c = parse_ok(join({full.begin(), full.begin() + 9}, "\n"));
  EXPECT_EQ(c.node, 1);
  EXPECT_EQ(c.graphics, 'N');
  // Comm type 0 names a handle as the others do (-1: standard input and output); an empty real
  // name gives way to the alias.
  c = parse_ok(join({"0", "-1", "0", "Host", "1", "", "Jr Roe", "110", "1440"}, "\n"));
  EXPECT_EQ(c.line, DropLine::Handle);
  EXPECT_EQ(c.handle, -1);
  EXPECT_FALSE(c.telnet);
  EXPECT_EQ(c.name, "Jr Roe");
  EXPECT_TRUE(parse_ok(join(full, "\n")).telnet);
}

TEST(DropFile, NamesInCodePage437AndUtf8) {
  struct Case {
    const char* given;
    const char* cp437;
  };
  const Case cases[] = {
      {"J\x9Argen M\x81ller", "J\x9Argen M\x81ller"},          // already code page 437
      {"J\xC3\x9Crgen M\xC3\xBCller", "J\x9Argen M\x81ller"},  // UTF-8
      {"\xC5\x81ukasz", "?ukasz"},                             // not in code page 437
      {"Jane Roe", "Jane Roe"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.given);
    std::vector<std::string> lines = door_sys_52();
    lines[9] = k.given;
    EXPECT_EQ(parse_ok(join(lines, "\r\n")).name, k.cp437);
  }
  // 25 characters in UTF-8 are more than 25 bytes, and still fit; a longer name is cut to 25.
  std::vector<std::string> lines = door_sys_52();
  lines[9] = "\xC3\x9C" + std::string(24, 'x');
  EXPECT_EQ(parse_ok(join(lines, "\r\n")).name.size(), 25u);
  lines[9] = "Maximiliane Josephine Roe-Smith";
  const DropCall c = parse_ok(join(lines, "\r\n"));
  EXPECT_EQ(c.name, "Maximiliane Josephine Roe");
  EXPECT_EQ(c.full_name, "Maximiliane Josephine Roe-Smith");
}

TEST(DropFile, RefusalsNameTheLineAndTheFault) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* message;
  };
  auto with = [](int line, std::string value) {
    std::vector<std::string> l = door_sys_52();
    l[line - 1] = std::move(value);
    return l;
  };
  const std::vector<std::string> sys = door_sys_52();
  const Case cases[] = {
      {"missing lines", {sys.begin(), sys.begin() + 12}, "DOOR.SYS has 12 lines; line 19 (minutes left)"},
      {"no security", with(15, ""), "DOOR.SYS line 15 (security level) is empty"},
      {"security in words", with(15, "high"), "DOOR.SYS line 15 (security level) is not a number: high"},
      {"speed with letters", with(2, "2400bps"), "DOOR.SYS line 2 (connect speed) is not a number: 2400bps"},
      {"no name", with(10, "  "), "DOOR.SYS line 10 (caller's name) is empty"},
      {"escape in the name", with(10, "Jane\x1B[2JRoe"), "line 10 (caller's name) holds control characters"},
      {"port out of range", with(1, "COM9:"), "not a DOOR.SYS or DOOR32.SYS drop file"},
      {"not a drop file", {"[user]", "name=Jane"}, "not a DOOR.SYS or DOOR32.SYS drop file"},
      {"empty file", {}, "not a DOOR.SYS or DOOR32.SYS drop file"},
      {"DOOR32 comm type", {"5", "7", "38400", "H", "1", "Jane", "J", "50", "60"}, "line 1 (comm type)"},
      {"DOOR32 handle",
       {"2", "socket", "38400", "H", "1", "Jane", "J", "50", "60"},
       "DOOR32.SYS line 2 (comm handle) is not a number: socket"},
      {"DOOR32 without any name",
       {"0", "-1", "38400", "H", "1", " ", "", "50", "60"},
       "DOOR32.SYS line 7 (caller's name) is empty"},
      {"DOOR32 short", {"2", "7", "38400", "H", "1", "Jane"}, "DOOR32.SYS has 6 lines; line 9"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DropCall call;
    const BridgeError e = drop_parse(drop_split(join(k.lines, "\r\n")), call);
    EXPECT_EQ(e.exit_code, BridgeBadDropFile);
    EXPECT_NE(e.message.find(k.message), std::string::npos) << e.message;
  }
}

TEST(DropFile, RewriteKeepsTheHostsFormAndPutsBackTimeAndDownloads) {
  const std::string original = join(door_sys_52(), "\n") + "\x1A";
  DropText text = drop_split(original);
  // Worked through: 2345 seconds are 39 whole minutes, the 5 left over being dropped; downloads go
  // from 9 to 10 and today's files from 2 to 3; the 59 kilobytes are added to both 120 and 5000.
  drop_update(text, DropKind::DoorSys, {.seconds_left = 2345, .files_added = 1, .k_added = 59});
  std::vector<std::string> expected = door_sys_52();
  expected[17] = "2345";
  expected[18] = "39";
  expected[28] = "10";    // files downloaded
  expected[29] = "179";   // kilobytes today
  expected[46] = "3";     // files today
  expected[48] = "5059";  // kilobytes in all
  // Comparing the whole text also proves that the other lines, the LF ends and the closing Ctrl-Z
  // come through split, update and join unchanged.
  EXPECT_EQ(drop_join(text), join(expected, "\n") + "\x1A");

  // A short DOOR.SYS gets no lines it did not have; DOOR32.SYS keeps CR LF and changes line 9.
  const std::vector<std::string> whole = door_sys_52();
  DropText short_form = drop_split(join({whole.begin(), whole.begin() + 20}, "\r\n"));
  // Time overdrawn by 10 seconds is written as 0 on both time lines. The added downloads have no
  // line to go to in this form and are left out.
  drop_update(short_form, DropKind::DoorSys, {.seconds_left = -10, .files_added = 2, .k_added = 5});
  ASSERT_EQ(short_form.lines.size(), 20u);
  EXPECT_EQ(short_form.lines[17], "0");
  EXPECT_EQ(short_form.lines[18], "0");
  DropText door32 = drop_split("2\r\n7\r\n38400\r\nH\r\n1\r\nJane\r\nJ\r\n50\r\n60\r\n");
  drop_update(door32, DropKind::Door32, {.seconds_left = 3000});
  EXPECT_EQ(drop_join(door32), "2\r\n7\r\n38400\r\nH\r\n1\r\nJane\r\nJ\r\n50\r\n50\r\n");
}

}  // namespace
