// The bridge's defaults for what the host leaves unset, and the socket's peer
// that decides the telnet switch.
#include "tools/bridge/host_defaults.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "kit/util/paths.h"

namespace {

// A variable set to the empty string counts as unset, so the default still applies.
bool given(const char* value) { return value != nullptr && value[0] != '\0'; }

// The door takes DSZLOG and COMSPEC up to its path length and refuses a longer one.
bool fits(const std::string& path) { return path.size() <= static_cast<std::size_t>(PathCapacity); }

// The checks run in order of precedence: the environment's value wins, then a missing path, then
// one that is too long. Only the last return carries a value and true; the others give an empty
// value, false and the reason.
Setting path_default(const char* name, const char* env, const std::string& path, const char* what) {
  if (given(env)) return {name, "", false, std::string(name) + "=" + env + " from the environment"};
  if (path.empty()) return {name, "", false, std::string(name) + " unset: there is no " + what};
  if (!fits(path)) {
    return {name, "", false,
            std::string(name) + " unset: the " + what + " " + path + " is longer than the door's " +
                std::to_string(PathCapacity) + " characters"};
  }
  return {name, path, true, std::string(name) + "=" + path + ": the " + what};
}

// The environment decides first, whatever it says; after that only a peer on another host turns
// the switch on.
Setting telnet_default(const DefaultsAsk& ask) {
  const char* name = "COMTELNET";
  if (given(ask.env_comtelnet)) {
    return {name, "", false, std::string(name) + "=" + ask.env_comtelnet + " from the environment"};
  }
  switch (ask.peer) {
    case Peer::OtherHost:
      return {name, "ON", true,
              "COMTELNET=ON: DOOR32.SYS says telnet and the socket's peer is on another host: a raw telnet "
              "connection"};
    case Peer::ThisHost:
      return {
          name, "", false,
          "COMTELNET off: DOOR32.SYS says telnet, but the socket's peer is on this host (loopback or local), "
          "a host's own proxy that speaks telnet itself"};
    case Peer::NotSocket:
      return {name, "", false,
              "COMTELNET off: DOOR32.SYS says telnet, but the caller's line is not a socket"};
    // Leaves the switch for the return below it, which words the case where the line isn't the
    // drop file's handle.
    case Peer::NoDescriptor:
      break;
  }
  return {name, "", false, "COMTELNET off: DOOR32.SYS says telnet, but the line given is not its handle"};
}

bool loopback6(const in6_addr& a) {
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
  return std::memcmp(a.s6_addr, mapped, sizeof mapped) == 0 && a.s6_addr[12] == 127;  // ::ffff:127.x.x.x
}

}  // namespace

Peer peer_of_address(const sockaddr* address) {
  switch (address->sa_family) {
    case AF_UNIX:
      return Peer::ThisHost;
    case AF_INET: {
      const auto* in = reinterpret_cast<const sockaddr_in*>(address);
      return (ntohl(in->sin_addr.s_addr) >> 24) == 127 ? Peer::ThisHost : Peer::OtherHost;
    }
    case AF_INET6:
      return loopback6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr) ? Peer::ThisHost
                                                                                  : Peer::OtherHost;
    default:
      return Peer::NotSocket;
  }
}

Peer peer_of_descriptor(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // getpeername also fails on a closed descriptor or an unconnected socket, so these count as
  // NotSocket too and telnet stays off.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return Peer::NotSocket;
  return peer_of_address(reinterpret_cast<const sockaddr*>(&address));
}

std::vector<Setting> choose_defaults(const DefaultsAsk& ask) {
  std::vector<Setting> settings = {
      path_default("DSZLOG", ask.env_dszlog, ask.result_file, "result file in the node's folder"),
      path_default("COMSPEC", ask.env_comspec, ask.beside_command, "jastek-command beside the bridge"),
  };
  // COMTELNET gets an entry only when telnet is asked for, so the list holds two or three
  // settings.
  if (ask.telnet) settings.push_back(telnet_default(ask));
  return settings;
}
