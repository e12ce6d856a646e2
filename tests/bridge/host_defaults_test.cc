// The settings the bridge chooses where the host leaves them unset: the
// environment first, the node's result file and the jastek-command beside the
// bridge, paths too long for the door left unset, and the telnet switch from
// the peer of the caller's socket.
#include "tools/bridge/host_defaults.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tools/bridge/bridge_log.h"

namespace {

// Checks which settings choose_defaults picks for a call, and how a caller's socket address or
// descriptor is classed as another host, this host or no socket, the class that decides the telnet
// setting. A table row builds a DefaultsAsk, and this lookup pulls one named setting out of the
// returned list. The pointer points into the caller's vector, so that vector must stay alive while
// it is used. Null means the list has no such setting at all, which differs from a setting that is
// listed with set false and a reason.
const Setting* find(const std::vector<Setting>& settings, std::string_view name) {
  for (const Setting& s : settings) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

TEST(HostDefaults, EnvironmentWinsAndTheRestIsChosenWithItsReason) {
  struct Case {
    const char* what;
    DefaultsAsk ask;
    const char* name;
    bool set;
    const char* value;   // when set
    const char* reason;  // a part of the reason
  };
  const std::string result = "/srv/bbs/node1/DSZLOG.TXT";
  const std::string command = "/usr/local/bin/jastek-command";
  // 5 + 50 + 11 characters make 66, past the 50 that the expected reason names.
  const std::string too_long = "/srv/" + std::string(50, 'n') + "/DSZLOG.TXT";
  // Fills in only the fields a row left empty, so a row can still bring its own path. A row that
  // needs an empty beside_command has to skip this helper, as "no command beside" does.
  auto ask = [&](DefaultsAsk a) {
    if (a.result_file.empty()) a.result_file = result;
    if (a.beside_command.empty()) a.beside_command = command;
    return a;
  };
  const Case cases[] = {
      {"DSZLOG unset", ask({}), "DSZLOG", true, "/srv/bbs/node1/DSZLOG.TXT",
       "the result file in the node's folder"},
      {"DSZLOG empty", ask({.env_dszlog = ""}), "DSZLOG", true, "/srv/bbs/node1/DSZLOG.TXT", "node's folder"},
      {"DSZLOG given", ask({.env_dszlog = "/tmp/r"}), "DSZLOG", false, "",
       "DSZLOG=/tmp/r from the environment"},
      {"DSZLOG too long", ask({.result_file = too_long}), "DSZLOG", false, "", "longer than the door's 50"},
      {"COMSPEC unset", ask({}), "COMSPEC", true, "/usr/local/bin/jastek-command", "beside the bridge"},
      {"COMSPEC given", ask({.env_comspec = "/bin/cmd"}), "COMSPEC", false, "", "from the environment"},
      {"no command beside",
       {.result_file = result},
       "COMSPEC",
       false,
       "",
       "COMSPEC unset: there is no jastek-command beside the bridge"},
      {"telnet from another host", ask({.telnet = true, .peer = Peer::OtherHost}), "COMTELNET", true, "ON",
       "another host"},
      {"telnet from this host", ask({.telnet = true, .peer = Peer::ThisHost}), "COMTELNET", false, "",
       "a host's own proxy"},
      {"telnet on a pipe", ask({.telnet = true, .peer = Peer::NotSocket}), "COMTELNET", false, "",
       "not a socket"},
      {"telnet set off", ask({.env_comtelnet = "OFF", .telnet = true, .peer = Peer::OtherHost}), "COMTELNET",
       false, "", "COMTELNET=OFF from the environment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Setting> settings = choose_defaults(c.ask);
    const Setting* s = find(settings, c.name);
    // Stops the test before a null pointer is read; the rows after it are then not run.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->set, c.set);
    // A setting left unset must carry no value, even when the environment or a path that is too
    // long supplied one.
    EXPECT_EQ(s->value, c.set ? c.value : "");
    EXPECT_NE(s->reason.find(c.reason), std::string::npos) << s->reason;
  }
  // Here telnet keeps its default, and the setting must be missing from the list, not merely
  // listed as unset.
  EXPECT_EQ(find(choose_defaults(ask({.peer = Peer::OtherHost})), "COMTELNET"), nullptr)
      << "no telnet switch for a line the drop file does not call telnet";
}

TEST(HostDefaults, PeerOfTheCallersSocket) {
  struct Case {
    const char* address;
    Peer peer;
  };
  // Any 127.x.x.x address is loopback, and an IPv4 address mapped into IPv6 is judged by the IPv4
  // address inside it.
  for (const Case& c : {Case{"192.0.2.7", Peer::OtherHost}, Case{"127.0.0.1", Peer::ThisHost},
                        Case{"127.3.4.5", Peer::ThisHost}, Case{"::1", Peer::ThisHost},
                        Case{"::ffff:127.0.0.1", Peer::ThisHost},
                        Case{"::ffff:198.51.100.9", Peer::OtherHost}, Case{"2001:db8::1", Peer::OtherHost}}) {
    SCOPED_TRACE(c.address);
    sockaddr_storage storage{};
    // Only IPv6 text holds a colon, so this picks the family and the structure to fill.
    if (std::string_view(c.address).find(':') == std::string_view::npos) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.address, &in->sin_addr), 1);
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
      in6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.address, &in6->sin6_addr), 1);
    }
    EXPECT_EQ(peer_of_address(reinterpret_cast<const sockaddr*>(&storage)), c.peer);
  }
  int sv[2], p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(pipe(p), 0);
  // A Unix socket has no network address, yet it counts as this host; a pipe is no socket. These
  // are EXPECTs, so the descriptors are closed even after a mismatch.
  EXPECT_EQ(peer_of_descriptor(sv[0]), Peer::ThisHost);
  EXPECT_EQ(peer_of_descriptor(p[0]), Peer::NotSocket);
  for (int fd : {sv[0], sv[1], p[0], p[1]}) close(fd);
}

TEST(BridgeLog, CountsInTheRightNumber) {
  EXPECT_EQ(counted(1, "minute"), "1 minute");
  // Zero takes the plural.
  EXPECT_EQ(counted(0, "file"), "0 files");
  EXPECT_EQ(counted(44, "minute"), "44 minutes");
}

}  // namespace
