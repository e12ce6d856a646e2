// Settings a host cannot give the door. Many hosts expand the node's number
// only in a door's arguments, not in its environment, so a per-node DSZLOG
// cannot be set there; many never heard of COMSPEC or COMTELNET. What the
// environment sets always wins; for the rest the bridge chooses: DSZLOG, a
// result file in the node's folder; COMSPEC, the jastek-command installed
// beside the bridge; COMTELNET, from the peer of a DOOR32.SYS telnet socket (a
// caller on another host is a raw telnet connection; a loopback or local
// socket is a host's own proxy that already speaks telnet, where doubling 255
// again would corrupt every transfer). Each choice comes with its reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

// Who is at the other end of the caller's descriptor.
enum class Peer {
  NoDescriptor,  // the line is not a descriptor handed over (a device, tcp:, unix:)
  NotSocket,     // a descriptor, but not a connected socket
  ThisHost,      // a loopback address or a local (AF_UNIX) socket
  OtherHost,     // an address of another host
};

Peer peer_of_address(const sockaddr* address);
Peer peer_of_descriptor(int fd);

// What the bridge has to decide from.
struct DefaultsAsk {
  const char* env_dszlog = nullptr;  // the environment's values; nullptr or empty when unset
  const char* env_comspec = nullptr;
  const char* env_comtelnet = nullptr;
  std::string result_file;     // the host path of the node's result file
  std::string beside_command;  // the host path of jastek-command beside the bridge; empty when none
  bool telnet = false;         // DOOR32.SYS comm type 2
  Peer peer = Peer::NoDescriptor;
};

struct Setting {
  const char* name;
  std::string value;  // what the door gets when `set`
  bool set = false;   // false: the environment's value, if any, stays
  std::string reason;
};

// One Setting for each of DSZLOG and COMSPEC, and for COMTELNET when the drop file says telnet.
std::vector<Setting> choose_defaults(const DefaultsAsk& ask);
