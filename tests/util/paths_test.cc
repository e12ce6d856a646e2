// DOS path texts and the wildcard matcher.
#include "kit/util/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
  std::string in;
  std::string out;
};

TEST(PathsTest, StripPathTakesTheNameOfRootedPathsOnly) {
  const PathCase cases[] = {
      {"C:\\DL\\FILE.ZIP", "FILE.ZIP"},
      {"c:/dl/file.zip", "file.zip"},
      {"\\DL\\FILE.ZIP", "FILE.ZIP"},
      {"C:FILE.ZIP", "FILE.ZIP"},
      {"DL\\FILE.ZIP", "DL\\FILE.ZIP"},  // relative: keeps its directory
      {"sub/file.zip", "sub/file.zip"},  // returned unchanged, '/' included
      {"1:\\X", "1:\\X"},                // the first character is below 'A'
      {"AB", "AB"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(strip_path(c.in)), c.out) << c.in;
}

TEST(PathsTest, DirPartEndsBeforeTheName) {
  const PathCase cases[] = {
      {"C:\\PCB\\X.ZIP", "C:\\PCB"}, {"C:\\X", "C:"}, {"\\X", ""}, {"X", ""}, {"C:X", "C:"},
      {"C:\\PCB\\", "C:\\PCB"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(dir_part(c.in)), c.out) << c.in;
}

TEST(PathsTest, JoinPathAddsOneBackslashAndUpperCases) {
  EXPECT_EQ(text_of(join_path("C:\\PCB", "x.sys")), "C:\\PCB\\X.SYS");
  EXPECT_EQ(text_of(join_path("C:\\PCB\\", "x.sys")), "C:\\PCB\\X.SYS");
  EXPECT_EQ(text_of(join_path("", "A")), "\\A");
  EXPECT_EQ(text_of(join_path(std::string(45, 'd'), "name.ext")), std::string(45, 'D') + "\\NAME");
}

TEST(PathsTest, JoinUpperJoinsThreeAndCutsAtFifty) {
  EXPECT_EQ(text_of(join_upper("c:\\pcb\\", "zelvan", ".bat")), "C:\\PCB\\ZELVAN.BAT");
  EXPECT_EQ(text_of(join_upper(std::string(48, 'a'), "bc", "d")), std::string(48, 'A') + "BC");
}

TEST(WildcardTest, MatchesTheKitsWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } const cases[] = {
      {"*.ZIP", "file.zip", true},
      {"*.zip", "FILE.ZIP", false},  // the pattern is not upper-cased
      {"A?C", "ABC", true},
      {"A?C", "AC", false},  // '?' takes exactly one real character
      {"ABC*", "ABCD", true},
      {"ABC*", "ABC", false},  // '*' never matches the end
      {"ABC?", "ABC", false},  // nor does '?'
      {"*.", "README", true},
      {"*.", "READ.ME", false},
      {"*.", "LONGNAME9.X", true},  // first '.' at position 10 or later
      {"*.", "LONGNAME.X", false},
      {"*.*", "X", true},
      {"*.*", "", true},
      {"A*Z", "AB.Z", true},  // a middle '*' swallows the '.'
      {"A*Z", "ALPHA.ZIP", false},
      {"F*.Z?P", "foo.zip", true},
      {"*X", "NOX.TXT", false},
      {"FILE.ZIP", "file.zip", true},
      {"FILE.ZIP", "FILE.ZI", false},
      {"FILE.ZI", "FILE.ZIP", false},
      {"*Z", "ABCDEFGHIJKLZ", false},  // the name is cut to 12 characters
      {"", "A", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

}  // namespace
