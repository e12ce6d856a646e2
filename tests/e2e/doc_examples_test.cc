// Every example of the READMEs and the manual pages runs as written: the
// helper doc_examples.py plays the host and the caller each one needs (a raw
// telnet socket with the real telnet client, an inetd-style listener, a pty, a
// connect-back port, a stand-in for a serial line, a local call) on the
// installed door, and names what it does not run and why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/command_output.h"

namespace {

struct Document {
  const char* name;
  const char* path;              // relative to the source tree
  std::vector<const char*> ran;  // kinds of host that must have been played for it
};

class DocumentExamples : public ::testing::TestWithParam<Document> {};

TEST_P(DocumentExamples, EachRunsAsWritten) {
  const Document& d = GetParam();
  const std::string command = "python3 '" ZELVAN_SOURCE_DIR
                              "/tests/e2e/doc_examples.py' '" ZELVAN_SOURCE_DIR "' '" ZELVAN_BUILD_DIR
                              "' '" ZELVAN_SOURCE_DIR "/" +
                              std::string(d.path) + "' 2>&1";
  int status = -1;
  const std::string out = command_output(command, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  for (const char* kind : d.ran) EXPECT_NE(out.find(kind), std::string::npos) << kind << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentExamples,
    ::testing::Values(
        Document{"SamplesReadme",
                 "samples/README",
                 {"ran (local call on a pty)", "ran (socket on descriptor 5)",
                  "ran (host files): # /etc/systemd/system/", "ran (host files): # /etc/xinetd.d/zelvan",
                  "ran (connect-back tcp)", "ran (connect-back unix)",
                  "ran (caller on a pty): cd /srv/bbs/DOOR && DOSDRIVE_C=/srv/bbs \\",
                  "ran (socket handle, download and hang-up file)", "ran (serial line (a pty))"}},
        Document{"Readme", "README.md", {}},
        Document{"Zelvan", "man/zelvan.1", {"ran (socket on descriptor 5)", "ran (local call on a pty)"}},
        Document{"Bridge",
                 "man/zelvan-bridge.1",
                 {"ran (DOOR32.SYS socket handle 5)", "ran (local call on a pty)"}},
        Document{"CallBench", "man/zelvan-callbench.1", {"ran (bench on a pty)"}},
        Document{"Command", "man/jastek-command.1", {}}),
    [](const ::testing::TestParamInfo<Document>& info) { return std::string(info.param.name); });

}  // namespace
