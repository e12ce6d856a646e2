// The command processor as the door runs it: which file a word finds, how a
// batch file gets its arguments, that no argument is ever shell text, and the
// exit codes. Each case runs the real jastek-command in a scratch directory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/kit_test.h"

namespace {

const std::string CommandBinary = std::string(ZELVAN_BUILD_DIR) + "/jastek-command";

struct Ran {
  int code = -1;
  std::string out;  // standard output and standard error together
};

class Command : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/drive").c_str(), 0755), 0);
    path = dir + "/bin:/usr/bin:/bin";
  }

  // A script file (mode 0755) under the scratch directory.
  void script(const std::string& name, const std::string& text) {
    write_file(name, text);
    ASSERT_EQ(chmod((dir + "/" + name).c_str(), 0755), 0);
  }

  // Runs jastek-command with the words, PATH and DOSDRIVE_C of the test, the standard input given.
  Ran run(const std::vector<std::string>& words, const std::string& input = "",
          const char* shell = nullptr) {
    int out[2], in[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      setenv("PATH", path.c_str(), 1);
      setenv("DOSDRIVE_C", (dir + "/drive").c_str(), 1);
      if (shell != nullptr) {
        setenv("SHELL", shell, 1);
      } else {
        unsetenv("SHELL");
      }
      std::vector<char*> argv{const_cast<char*>(CommandBinary.c_str())};
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      execv(CommandBinary.c_str(), argv.data());
      _exit(126);
    }
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    Ran ran;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) ran.out.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
  }

  std::string path;
};

// Prints its name and each argument in brackets, and ends with the code in $1 when that is a number.
constexpr const char* ShowArgs =
    "printf '%s' \"$(basename \"$0\")\"\n"
    "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
    "echo\n"
    "case \"$1\" in *[!0-9]*|'') exit 0;; *) exit \"$1\";; esac\n";

TEST_F(Command, FindsTheBatchFile) {
  script("zelvanz.bat", ShowArgs);
  script("bin/ONPATH.BAT", ShowArgs);
  script("bin/INBOTH.bat", "echo from path\n");
  script("inboth.BAT", "echo from here\n");
  struct Case {
    std::vector<std::string> words;
    int code;
    const char* out;
  } cases[] = {
      {{"/C", "ZELVANZ.BAT", "3", "2400"}, 3, "zelvanz.bat[3][2400]\n"},
      {{"/c", "ZelvanZ", "0"}, 0, "zelvanz.bat[0]\n"},
      {{"/CZELVANZ.BAT", "5"}, 5, "zelvanz.bat[5]\n"},
      {{"/C", "onpath", "x"}, 0, "ONPATH.BAT[x]\n"},
      {{"/C", "INBOTH"}, 0, "from here\n"},  // the current directory comes before PATH
      // The door hands the whole tail over as one text: it is split at blanks, and doubled blanks of a
      // padded speed leave no empty argument.
      {{"/C ZELVANZ.BAT 0 2400  C:\\NONE\\FILE.ZIP Local 2400 "}, 0,
       "zelvanz.bat[0][2400][C:\\NONE\\FILE.ZIP][Local][2400]\n"},
      {{"/C", "missing.bat"}, 127, nullptr},
      {{"/C", "MISSING", "1"}, 127, nullptr},
      {{"/C"}, 127, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
    Ran ran = run(c.words);
    EXPECT_EQ(ran.code, c.code) << ran.out;
    if (c.out != nullptr) {
      EXPECT_EQ(ran.out, c.out);
    }
  }
}

TEST_F(Command, RunsAProgramOnPathWithItsExitCode) {
  script("bin/tellme", "#!/bin/sh\necho \"tellme $*\"\nexit 9\n");
  Ran ran = run({"/C", "TELLME", "a", "b"});
  EXPECT_EQ(ran.code, 9);
  EXPECT_EQ(ran.out, "tellme a b\n");
  EXPECT_EQ(run({"/C", "false"}).code, 1);
}

TEST_F(Command, ScriptWithDosLineEndsRuns) {
  script("DOSLINES.BAT", "echo \"first $1\"\r\nif [ \"$1\" = go ]; then\r\n  echo second\r\nfi\r\nexit 4\r\n");
  Ran ran = run({"/C", "DOSLINES.BAT", "go"});
  EXPECT_EQ(ran.code, 4);
  EXPECT_EQ(ran.out, "first go\nsecond\n");
}

TEST_F(Command, DosNamesOfExistingFilesBecomeHostPaths) {
  script("SHOW.BAT", ShowArgs);
  ASSERT_EQ(mkdir((dir + "/drive/Files").c_str(), 0755), 0);
  write_file("drive/Files/sample.txt", "x");
  write_file("local.txt", "x");
  Ran ran = run({"/C", "SHOW.BAT", "C:\\FILES\\SAMPLE.TXT", "C:\\FILES", "C:\\FILES\\GONE.TXT", ".\\LOCAL.TXT",
                 "LOCAL.TXT", "Local", "C:"});
  EXPECT_EQ(ran.out, "SHOW.BAT[" + dir + "/drive/Files/sample.txt][" + dir + "/drive/Files][C:\\FILES\\GONE.TXT][" +
                         "./local.txt][LOCAL.TXT][Local][" + dir + "/drive]\n");
}

TEST_F(Command, ArgumentsAreNeverShellText) {
  script("SHOW.BAT", ShowArgs);
  Ran ran = run({"/C SHOW.BAT $(touch${IFS}made) ;touch${IFS}made `touch made` >made * 'q\"|&"});
  EXPECT_EQ(ran.out, "SHOW.BAT[$(touch${IFS}made)][;touch${IFS}made][`touch][made`][>made][*]['q\"|&]\n");
  EXPECT_EQ(read_file("made"), "");
  EXPECT_NE(access((dir + "/made").c_str(), F_OK), 0);
}

TEST_F(Command, WithoutSwitchStartsTheInteractiveShell) {
  script("bin/myshell", "#!/bin/sh\necho \"my shell $#\"\nexit 6\n");
  Ran own = run({}, "", (dir + "/bin/myshell").c_str());
  EXPECT_EQ(own.code, 6);
  EXPECT_EQ(own.out, "my shell 0\n");
  Ran plain = run({}, "echo from stdin\nexit 5\n");
  EXPECT_EQ(plain.code, 5);
  EXPECT_EQ(plain.out, "from stdin\n");
}

// --help and --version answer and start nothing, not even the shell of the switch-less form.
TEST_F(Command, HelpAndVersionAnswerWithoutRunningAnything) {
  script("bin/myshell", "#!/bin/sh\necho \"my shell\"\n");
  Ran help = run({"--help"}, "", (dir + "/bin/myshell").c_str());
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: jastek-command /C WORD [ARGS...]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.out.find("my shell"), std::string::npos) << help.out;
  Ran version = run({"--version"}, "", (dir + "/bin/myshell").c_str());
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "jastek-command 2.0\n");
}

}  // namespace
