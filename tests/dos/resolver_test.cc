// The DOS path resolver: drives, separators, case-insensitive matching with the
// kit's a..z rule, missing components, and a created file that never doubles
// an existing one of another case.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "kit/dos/dos_calls.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/support/kit_test.h"

namespace {

class ResolverTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(mkdir((dir + "/pcb").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/Mixed").c_str(), 0755), 0);
    write_file("pcb/pcboard.sys", "old");
    write_file("Mixed/File.Txt", "m");
    write_file("caf\xc3\xa9", "accent");
    settings.dos_drive['C' - 'A'] = dir;
  }
  std::set<std::string> entries(const std::string& sub) {
    std::set<std::string> names;
    DIR* d = opendir((dir + "/" + sub).c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
    return names;
  }
};

TEST_F(ResolverTest, NamesResolveToTheFilesOnDisk) {
  struct Case {
    std::string dos_name;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", dir + "/pcb/pcboard.sys"},
      {"c:/Pcb/PCBoard.Sys", dir + "/pcb/pcboard.sys"},
      {"C:\\\\PCB\\\\PCBOARD.SYS\\", dir + "/pcb/pcboard.sys"},
      {"C:\\MIXED\\FILE.TXT", dir + "/Mixed/File.Txt"},
      {"C:\\PCB\\NEW.DAT", dir + "/pcb/NEW.DAT"},         // a new file keeps the kit's spelling
      {"C:\\NOPE\\Sub\\X.DAT", dir + "/NOPE/Sub/X.DAT"},  // so does everything after a missing part
      {"C:", dir},
      {"PCB\\PCBOARD.SYS", "pcb/pcboard.sys"},  // relative to the current directory
      {".\\MIXED\\..\\PCB", "./Mixed/../pcb"},
      {dir + "/PCB/pcboard.SYS", dir + "/pcb/pcboard.sys"},  // a host absolute path
      {"Q:\\ETC\\X", "/etc/X"},                              // a drive with no variable is the root
      {"CAF\xc3\x89", "CAF\xc3\x89"},                        // only a..z fold: no match for other bytes
      {"CAF\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    EXPECT_EQ(resolve_dos_path(c.dos_name), c.path);
  }
}

TEST_F(ResolverTest, AnExistingLowerCaseFileIsRewrittenNeverDoubled) {
  std::int16_t h = dos_create("C:\\PCB\\PCBOARD.SYS");
  ASSERT_GE(h, 0);
  dos_write(h, "new", 3);
  dos_close(h);
  EXPECT_EQ(entries("pcb"), (std::set<std::string>{"pcboard.sys"}));
  EXPECT_EQ(read_file("pcb/pcboard.sys"), "new");

  h = dos_create("C:\\PCB\\USERS");
  dos_close(h);
  EXPECT_EQ(entries("pcb"), (std::set<std::string>{"USERS", "pcboard.sys"}));
  h = dos_open("c:\\pcb\\users", 0);
  EXPECT_GE(h, 0);
  dos_close(h);
}

TEST_F(ResolverTest, MissingFileAndMissingDirectoryGiveTheirOwnCodes) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"C:\\PCB\\NOFILE", DosFileNotFound},
      {"C:\\NODIR\\FILE", DosPathNotFound},
      {"C:\\PCB\\PCBOARD.SYS\\X", DosPathNotFound},  // a file used as a directory
      {"C:\\PCB", DosAccessDenied},                  // a directory is not a file to open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = 0;
    EXPECT_EQ(file_open(c.name, 0, &code), -1);
    EXPECT_EQ(code, c.code);
  }
  int code = 0;
  EXPECT_EQ(file_open("C:\\PCB\\PCBOARD.SYS", 7, &code), -1);
  EXPECT_NE(code, 0);
}

}  // namespace
