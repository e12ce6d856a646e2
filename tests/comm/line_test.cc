// The POSIX line on real descriptors: socketpairs, pipes as standard
// input/output, a pty standing in for a serial device, and sockets the door
// connects to.
#include "platform/line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/faults.h"
#include "platform/memory/memory_console.h"
#include "platform/process.h"
#include "tests/support/kit_test.h"

namespace {

std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// Everything the line gives within a short time, until `want` bytes have come.
std::string line_read_all(std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < want; ++tries) {
    std::uint8_t buffer[512];
    int n = line_read(buffer, sizeof buffer);
    if (n < 0) break;
    if (n == 0) {
      usleep(2000);
      continue;
    }
    got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  }
  return got;
}

void line_write_all(const std::string& bytes) {
  std::size_t done = 0;
  for (int tries = 0; tries < 200 && done < bytes.size(); ++tries) {
    int n = line_write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + done,
                       static_cast<int>(bytes.size() - done));
    ASSERT_GE(n, 0);
    done += static_cast<std::size_t>(n);
    if (n == 0) usleep(2000);
  }
  ASSERT_EQ(done, bytes.size());
}

// What a descriptor gives within a short time, until `want` bytes have come; the line
// hands on what it holds meanwhile, as the door's idle waits do.
std::string fd_read_all(int fd, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    line_flush();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 500) != 1) break;
    char buffer[512];
    long n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

class LineTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    set_line_ops(nullptr);  // the POSIX line
  }
  void TearDown() override {
    line_close();
    for (int fd : fds) close(fd);
    KitTest::TearDown();
  }
  std::vector<int> fds;  // closed at the end
};

TEST(LineMarks, TtyErrorMarksAreTakenOut) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::string kept;
    int errors;
  } cases[] = {
      {"plain", {"abc"}, "abc", 0},
      {"doubled FF is one FF",
       {"a\xFF\xFF"
        "b"},
       "a\xFF"
       "b",
       0},
      {"parity or framing error dropped", {std::string("a\xFF\x00Xb", 5)}, "ab", 1},
      {"break dropped", {std::string("\xFF\x00\x00z", 4)}, "z", 1},
      {"mark split across reads", {"a\xFF", std::string("\x00", 1), "Xb\xFF", "\xFF"}, "ab\xFF", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineMarks marks;
    std::string kept;
    for (std::string r : c.reads) {
      int n = line_unmark(marks, reinterpret_cast<std::uint8_t*>(r.data()), static_cast<int>(r.size()));
      kept += r.substr(0, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(marks.errors, c.errors);
  }
}

TEST_F(LineTest, SocketDescriptorCarriesEveryByteBothWays) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fds = {sv[0], sv[1]};
  ASSERT_TRUE(line_open("fd:" + std::to_string(sv[0]), 1));
  EXPECT_EQ(line_fd(), sv[0]);
  EXPECT_TRUE(line_is_stream());
  EXPECT_FALSE(line_is_stdio());
  EXPECT_TRUE(line_carrier());
  EXPECT_TRUE(line_cts());
  line_write_all(all_bytes());
  EXPECT_EQ(fd_read_all(sv[1], 256), all_bytes());
  ASSERT_EQ(write(sv[1], all_bytes().data(), 256), 256);
  EXPECT_EQ(line_read_all(256), all_bytes());
  EXPECT_EQ(line_read_all(1), "");  // nothing more: no blocking, no loss of carrier
  EXPECT_TRUE(line_carrier());
}

TEST_F(LineTest, StalledPeerNeverBlocksTheDoor) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fds = {sv[0], sv[1]};
  ASSERT_TRUE(line_open("fd:" + std::to_string(sv[0]), 1));
  std::string block(1000, 'x');
  long taken = 0;
  for (int i = 0; i < 1000; ++i) {
    int n = line_write(reinterpret_cast<const std::uint8_t*>(block.data()), 1000);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    taken += n;
  }
  EXPECT_GT(taken, 0);
  // The socket's own buffer (16 KB, counted twice over with the kernel's overhead) and a chunk
  // gathered; the rest stays with the driver, where Ctrl-S and Ctrl-K reach it.
  EXPECT_LT(taken, 40960);
  EXPECT_EQ(static_cast<long>(fd_read_all(sv[1], static_cast<std::size_t>(taken)).size()), taken);
  EXPECT_GT(line_write(reinterpret_cast<const std::uint8_t*>(block.data()), 1000), 0);
}

TEST_F(LineTest, PeerClosingIsCarrierLoss) {
  std::signal(SIGPIPE, SIG_IGN);  // as the door runs
  const struct {
    const char* name;
    bool by_read;
  } cases[] = {{"seen by a read", true}, {"seen by a write", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_TRUE(line_open("fd:" + std::to_string(sv[0]), 1));
    close(sv[1]);
    std::uint8_t b = 'x';
    if (c.by_read) {
      EXPECT_EQ(line_read(&b, 1), -1);
    } else {
      EXPECT_EQ(line_write(&b, 1), -1);
    }
    EXPECT_FALSE(line_carrier());
    EXPECT_EQ(line_read(&b, 1), -1);
    line_close();
    close(sv[0]);
  }
}

// The host ends the call (a SIGHUP or SIGTERM the process seam stands in for here): the line's
// carrier is gone at once although its peer is still there, and it stays gone.
bool host_ended = false;
bool host_hangup_stand_in() { return host_ended; }
[[noreturn]] void no_exit(int code) {
  ADD_FAILURE() << "exit " << code;
  std::abort();
}

TEST_F(LineTest, TheHostsHangUpIsCarrierLossWithThePeerStillThere) {
  constexpr ProcessOps HostEnds = {
      .exit = no_exit,
      .hangup_received = host_hangup_stand_in,
      .host_hangup_requested = host_hangup_stand_in,
  };
  set_process_ops(&HostEnds);
  host_ended = false;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fds = {sv[0], sv[1]};
  ASSERT_TRUE(line_open("fd:" + std::to_string(sv[0]), 1));
  EXPECT_TRUE(line_carrier());
  host_ended = true;
  EXPECT_FALSE(line_carrier());
  host_ended = false;
  EXPECT_FALSE(line_carrier());
  std::uint8_t b = 'x';
  EXPECT_EQ(line_write(&b, 1), -1);
}

TEST_F(LineTest, DroppingDtrOnASocketShutsItDown) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  fds = {sv[0], sv[1]};
  ASSERT_TRUE(line_open("fd:" + std::to_string(sv[0]), 1));
  line_set_dtr(true);  // nothing to raise
  EXPECT_TRUE(line_carrier());
  line_set_dtr(false);
  EXPECT_FALSE(line_carrier());
  char b;
  EXPECT_EQ(read(sv[1], &b, 1), 0);
}

// Each read and write of the line fails in turn, on a socket (recv, send) and on a pty device (read,
// write): a failure that passes (EINTR, EAGAIN) loses and alters no byte either way, and one that means
// the peer is gone is the carrier's loss, with what came before it delivered as it was sent.
TEST_F(LineTest, EachFailingReadOrWriteIsOvercomeOrIsTheCarriersLoss) {
  std::signal(SIGPIPE, SIG_IGN);  // as the door runs
  const struct {
    FaultPoint point;
    int error;
    bool lost;
  } cases[] = {
      {FaultPoint::LineWrite, EINTR, false},    {FaultPoint::LineWrite, EAGAIN, false},
      {FaultPoint::LineWrite, EPIPE, true},     {FaultPoint::LineWrite, EIO, true},
      {FaultPoint::LineRead, EINTR, false},     {FaultPoint::LineRead, EAGAIN, false},
      {FaultPoint::LineRead, ECONNRESET, true}, {FaultPoint::LineRead, EIO, true},
  };
  std::string text;  // more than two of a socket's 16 KB chunks: its third write comes before the end
  for (int i = 0; i < 36000; ++i) text += static_cast<char>(i * 7 % 256);
  for (bool pty : {false, true}) {
    for (const auto& c : cases) {
      for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(std::string(pty ? "pty, " : "socket, ") +
                     (c.point == FaultPoint::LineWrite ? "write " : "read ") + std::strerror(c.error) +
                     " at call " + std::to_string(n));
        int peer = -1;
        std::string name;
        if (pty) {
          int slave = -1;
          char path[128];
          ASSERT_EQ(openpty(&peer, &slave, path, nullptr, nullptr), 0);
          close(slave);
          name = path;
        } else {
          int sv[2];
          ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
          fds = {sv[0]};
          peer = sv[1];
          name = "fd:" + std::to_string(sv[0]);
        }
        ASSERT_TRUE(line_open(name, 1));
        faults_reset();
        fault_at(c.point, n, c.error);
        std::string sent;  // what the door's writes took
        std::string arrived;
        for (int tries = 0; tries < 1000 && sent.size() < text.size(); ++tries) {
          const std::size_t piece = std::min<std::size_t>(500, text.size() - sent.size());
          int taken = line_write(reinterpret_cast<const std::uint8_t*>(text.data()) + sent.size(),
                                 static_cast<int>(piece));
          if (taken < 0) break;
          sent += text.substr(sent.size(), static_cast<std::size_t>(taken));
          if (taken == 0) arrived += fd_read_all(peer, 1);  // the peer takes some, as a caller does
        }
        arrived += fd_read_all(peer, sent.size() - arrived.size());
        std::string read_back;
        for (std::size_t at = 0; at < text.size() && read_back.size() == at; at += 500) {
          ASSERT_EQ(write(peer, text.data() + at, 500), 500);  // within what a pty buffers
          read_back += line_read_all(500);
        }
        EXPECT_GE(fault_calls(c.point), n) << "the fault was never reached";
        if (c.lost) {
          EXPECT_FALSE(line_carrier());
          EXPECT_EQ(arrived, sent.substr(0, arrived.size()));
          EXPECT_EQ(read_back, text.substr(0, read_back.size()));
        } else {
          EXPECT_TRUE(line_carrier());
          EXPECT_EQ(sent, text);
          EXPECT_EQ(arrived, text);
          EXPECT_EQ(read_back, text);
        }
        line_close();
        close(peer);
        for (int fd : fds) close(fd);
        fds.clear();
      }
    }
  }
}

// A pty's slave in the settings a host might leave: cooked, 2400 bps, seven bits with even parity.
termios cooked_settings(int slave) {
  termios t{};
  tcgetattr(slave, &t);
  t.c_iflag = ICRNL | IXON | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CREAD;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  tcsetattr(slave, TCSANOW, &t);
  tcgetattr(slave, &t);
  return t;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(LineTest, PtyDeviceIsRawWithItsFormatKeptAndPutBack) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fds = {master, slave};
  termios found = cooked_settings(slave);
  ASSERT_TRUE(line_open(name, 1));
  EXPECT_FALSE(line_is_stream());  // a serial device: modem commands are sent
  termios now{};
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(now.c_cflag, found.c_cflag);  // size, parity and speed as found
  EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B2400));

  line_restore();  // kept open for a program, its settings back
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_TRUE(same_settings(now, found));
  ASSERT_TRUE(line_open(name, 1));  // taken up again
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & ICANON, 0u);
  line_close();
  ASSERT_EQ(tcgetattr(slave, &now), 0);
  EXPECT_TRUE(same_settings(now, found));
}

TEST_F(LineTest, PtyDeviceIsEightBitCleanAndLosesCarrierWithItsPeer) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fds = {slave};
  ASSERT_TRUE(line_open(name, 1));
  close(slave);  // the line holds its own descriptor
  fds.clear();
  EXPECT_TRUE(line_carrier());  // a pty reports no modem lines
  line_set_dtr(false);          // and ignores DTR
  EXPECT_TRUE(line_carrier());
  ASSERT_EQ(write(master, all_bytes().data(), 256), 256);
  EXPECT_EQ(line_read_all(256), all_bytes());
  line_write_all(all_bytes());
  EXPECT_EQ(fd_read_all(master, 256), all_bytes());
  close(master);
  EXPECT_FALSE(line_carrier());
  std::uint8_t b;
  EXPECT_EQ(line_read(&b, 1), -1);
}

// Pipes as the door's standard input and output for the length of a test.
class StdioLineTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    std::fflush(stdout);
    saved_in = dup(0);
    saved_out = dup(1);
    ASSERT_EQ(pipe(to_door), 0);
    ASSERT_EQ(pipe(from_door), 0);
    dup2(to_door[0], 0);
    dup2(from_door[1], 1);
    close(to_door[0]);
    close(from_door[1]);
  }
  void TearDown() override {
    line_close();
    dup2(saved_in, 0);
    dup2(saved_out, 1);
    close(saved_in);
    close(saved_out);
    close(to_door[1]);
    close(from_door[0]);
    LineTest::TearDown();
  }
  int saved_in = -1, saved_out = -1;
  int to_door[2] = {-1, -1};    // [1]: the caller's end
  int from_door[2] = {-1, -1};  // [0]: the caller's end
};

TEST_F(StdioLineTest, PipesCarryEveryByteAndEndOfInputIsCarrierLoss) {
  ASSERT_TRUE(line_open("stdio", 1));
  EXPECT_TRUE(line_is_stdio());
  EXPECT_TRUE(line_is_stream());
  EXPECT_EQ(line_fd(), 0);
  ASSERT_EQ(write(to_door[1], all_bytes().data(), 256), 256);
  EXPECT_EQ(line_read_all(256), all_bytes());
  line_write_all(all_bytes());
  EXPECT_EQ(fd_read_all(from_door[0], 256), all_bytes());
  close(to_door[1]);
  to_door[1] = -1;
  std::uint8_t b;
  EXPECT_EQ(line_read(&b, 1), -1);
  EXPECT_FALSE(line_carrier());
}

TEST_F(StdioLineTest, BrokenOutputPipeIsCarrierLoss) {
  std::signal(SIGPIPE, SIG_IGN);
  ASSERT_TRUE(line_open("stdio", 1));
  close(from_door[0]);
  from_door[0] = -1;
  std::uint8_t b = 'x';
  EXPECT_EQ(line_write(&b, 1), -1);
  EXPECT_FALSE(line_carrier());
}

// A program run for the caller gets the line as the host left it (blocking,
// cooked); taking the line up again afterwards must make it non-blocking again,
// or the next poll for input would wait for a byte.
TEST_F(StdioLineTest, TakenUpAgainAfterAProgramTheLineNeverBlocks) {
  ASSERT_TRUE(line_open("stdio", 1));
  line_restore();
  for (int fd : {0, 1}) EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
  ASSERT_TRUE(line_open("stdio", 1));
  for (int fd : {0, 1}) ASSERT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
  std::uint8_t b;
  EXPECT_EQ(line_read(&b, 1), 0);
  line_close();
  for (int fd : {0, 1}) EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
}

TEST_F(StdioLineTest, DroppingDtrClosesBoth) {
  ASSERT_TRUE(line_open("stdio", 1));
  line_set_dtr(false);
  EXPECT_FALSE(line_carrier());
  char b;
  EXPECT_EQ(read(from_door[0], &b, 1), 0);  // the caller sees the end
}

// A host that hands the caller over as standard input and output but names it
// fd:0: the console must not take that descriptor for its own (no local bytes
// written to the caller, no keys read from it, no sysop screen on it).
TEST_F(LineTest, LineOnTheStandardDescriptorsIsNeverTheConsole) {
  struct Case {
    const char* name;
    bool pty;
  };
  for (Case c : {Case{"socket", false}, Case{"pty", true}}) {
    SCOPED_TRACE(c.name);
    int door_end = -1, caller_end = -1;
    if (c.pty) {
      ASSERT_EQ(openpty(&caller_end, &door_end, nullptr, nullptr, nullptr), 0);
    } else {
      int sv[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      door_end = sv[0];
      caller_end = sv[1];
    }
    std::fflush(stdout);
    int saved_in = dup(0), saved_out = dup(1);
    dup2(door_end, 0);
    dup2(door_end, 1);
    close(door_end);
    set_console_ops(nullptr);
    console_open(false);
    // Standard output is the caller's for now: results are looked at once it is back.
    bool opened = line_open("fd:0", 1);
    bool headless = console_headless();
    int key_fd = console_key_fd();
    bool written = console_write("LOCAL");
    std::uint8_t line_bytes[] = {'L', 'I', 'N', 'E'};
    int sent = line_write(line_bytes, 4);
    std::string got = fd_read_all(caller_end, 9);
    line_close();
    console_close();
    dup2(saved_in, 0);
    dup2(saved_out, 1);
    close(saved_in);
    close(saved_out);
    close(caller_end);
    memory_console_install();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(headless);
    EXPECT_EQ(key_fd, -1);
    EXPECT_TRUE(written);
    EXPECT_EQ(sent, 4);
    EXPECT_EQ(got, "LINE");
  }
}

TEST_F(LineTest, ConnectsToAListener) {
  std::string path = dir + "/door.sock";
  int unix_listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un ua{};
  ua.sun_family = AF_UNIX;
  std::snprintf(ua.sun_path, sizeof ua.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(unix_listener, reinterpret_cast<sockaddr*>(&ua), sizeof ua), 0);
  ASSERT_EQ(listen(unix_listener, 1), 0);

  int tcp_listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in ta{};
  ta.sin_family = AF_INET;
  ta.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(tcp_listener, reinterpret_cast<sockaddr*>(&ta), sizeof ta), 0);
  socklen_t len = sizeof ta;
  getsockname(tcp_listener, reinterpret_cast<sockaddr*>(&ta), &len);
  ASSERT_EQ(listen(tcp_listener, 1), 0);
  fds = {unix_listener, tcp_listener};

  const struct {
    std::string comdev;
    int listener;
  } cases[] = {{"unix:" + path, unix_listener},
               {"tcp:127.0.0.1:" + std::to_string(ntohs(ta.sin_port)), tcp_listener}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comdev);
    ASSERT_TRUE(line_open(c.comdev, 1));
    int peer = accept(c.listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(line_is_stream());
    line_write_all(all_bytes());
    EXPECT_EQ(fd_read_all(peer, 256), all_bytes());
    ASSERT_EQ(write(peer, "hello", 5), 5);
    EXPECT_EQ(line_read_all(5), "hello");
    line_close();
    EXPECT_EQ(fd_read_all(peer, 1), "");  // the door's end is closed
    close(peer);
  }
}

// A device or socket the system refuses (too many open files) is no line, and the reason is the
// system's own; the same name opens once the system gives the descriptor.
TEST_F(LineTest, AnOpenTheSystemRefusesSaysWhy) {
  int master = -1, slave = -1;
  char path[128];
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  fds = {master, slave};
  for (const std::string& name : {std::string(path), std::string("unix:") + dir + "/no.sock"}) {
    SCOPED_TRACE(name);
    fault_at(FaultPoint::LineOpen, 1, EMFILE);
    EXPECT_FALSE(line_open(name, 1));
    EXPECT_EQ(line_open_error(), std::strerror(EMFILE));
    EXPECT_EQ(line_fd(), -1);
  }
  EXPECT_TRUE(line_open(path, 1));
  EXPECT_EQ(line_open_error(), "");
}

TEST_F(LineTest, NamesThatCannotBeOpened) {
  const char* names[] = {
      "fd:",     "fd:abc",          "fd:9876",           "unix:", "unix:/nonexistent/socket", "tcp:127.0.0.1",
      "tcp::23", "tcp:127.0.0.1:1", "/nonexistent/ttyS0"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(line_open(name, 1));
    EXPECT_EQ(line_fd(), -1);
    EXPECT_FALSE(line_carrier());
    std::uint8_t b = 0;
    EXPECT_EQ(line_read(&b, 1), -1);
    EXPECT_EQ(line_write(&b, 1), -1);
  }
}

}  // namespace
