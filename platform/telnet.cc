// The telnet session of a caller's line: the door's option table for
// libtelnet, the states of the caller's byte structure, and the rules for the
// data that reaches the kit.
#include "platform/telnet.h"

#include <cstddef>
#include <cstring>
// libtelnet.h uses size_t without including its header.
#include <libtelnet.h>

namespace {

constexpr std::uint8_t Cr = 13;
constexpr std::uint8_t Lf = 10;
constexpr std::uint8_t Nul = 0;

// What the door agrees to: it echoes, suppresses go-ahead and sends binary;
// the caller may suppress go-ahead and send binary. Everything else is refused.
constexpr telnet_telopt_t DoorOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// The requests the door opens with.
struct Request {
  unsigned char command;
  unsigned char option;
};
constexpr Request OpeningRequests[] = {
    {TELNET_WILL, TELNET_TELOPT_ECHO},
    {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_WILL, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_BINARY},
};

// Where the caller's bytes stand.
enum ByteState : std::uint8_t { InData, AfterIac, InNegotiation, SbOption, InSb, SbAfterIac };

// Whether a data byte is dropped after a CR.
bool dropped_after_cr(const TelnetLink& link, std::uint8_t b) {
  if (!link.after_cr) return false;
  if (link.keys) return b == Nul || b == Lf;
  return b == Nul && !link.peer_binary;
}

void take_data(TelnetLink& link, std::uint8_t b) {
  bool dropped = dropped_after_cr(link, b);
  link.after_cr = b == Cr;
  if (!dropped) link.data[link.data_count++] = b;
}

// A whole negotiation goes to libtelnet, which answers it as the option table says.
void negotiate(TelnetLink& link, std::uint8_t option) {
  const char bytes[3] = {static_cast<char>(TELNET_IAC), static_cast<char>(link.command),
                         static_cast<char>(option)};
  telnet_recv(link.parser, bytes, sizeof bytes);
}

ByteState after_iac(TelnetLink& link, std::uint8_t b) {
  switch (b) {
    case TELNET_WILL:
    case TELNET_WONT:
    case TELNET_DO:
    case TELNET_DONT:
      link.command = b;
      return InNegotiation;
    case TELNET_SB:
      return SbOption;
    case TELNET_IAC:
      take_data(link, b);
      return InData;
    default:
      return InData;  // a command (NOP, GA, AYT, BREAK ...): nothing for the door
  }
}

void take_byte(TelnetLink& link, std::uint8_t b) {
  switch (static_cast<ByteState>(link.state)) {
    case InData:
      if (b == TELNET_IAC) {
        link.state = AfterIac;
      } else {
        take_data(link, b);
      }
      break;
    case AfterIac:
      link.state = after_iac(link, b);
      break;
    case InNegotiation:
      negotiate(link, b);
      link.state = InData;
      break;
    case SbOption:
    case InSb:
      link.state = b == TELNET_IAC ? SbAfterIac : InSb;  // its contents are dropped, however long
      break;
    case SbAfterIac:
      // IAC IAC stays inside; IAC SE ends it; any other byte ends it and is a command of its own.
      link.state = b == TELNET_IAC ? InSb : b == TELNET_SE ? InData : after_iac(link, b);
      break;
  }
}

void on_event(telnet_t*, telnet_event_t* ev, void* user) {
  auto& link = *static_cast<TelnetLink*>(user);
  switch (ev->type) {
    case TELNET_EV_SEND:
      if (link.out != nullptr) link.out->append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WILL:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link.peer_binary = true;
      break;
    case TELNET_EV_WONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link.peer_binary = false;
      break;
    default:
      break;  // the rest carries nothing for the door
  }
}

}  // namespace

void telnet_begin(TelnetLink& link, std::string& out) {
  telnet_end(link);
  link = TelnetLink{};
  link.parser = telnet_init(DoorOptions, on_event, 0, &link);
  link.out = &out;
  for (const Request& r : OpeningRequests) telnet_negotiate(link.parser, r.command, r.option);
  link.out = nullptr;
}

void telnet_end(TelnetLink& link) {
  if (link.parser != nullptr) telnet_free(link.parser);
  link.parser = nullptr;
}

int telnet_decode(TelnetLink& link, std::uint8_t* bytes, int count, std::string& out) {
  if (link.parser == nullptr || count <= 0) return count;
  // Decoded bytes are written over the input: never ahead of the byte being read.
  link.data = bytes;
  link.data_count = 0;
  link.out = &out;
  for (int i = 0; i < count; ++i) take_byte(link, bytes[i]);
  link.data = nullptr;
  link.out = nullptr;
  return link.data_count;
}

void telnet_encode(TelnetLink& link, const std::uint8_t* bytes, int count, std::string& out) {
  if (count <= 0) return;
  const char* from = reinterpret_cast<const char*>(bytes);
  const char* end = from + count;
  // The runs between 255s are copied whole, each 255 twice.
  while (link.parser != nullptr) {
    const void* iac = std::memchr(from, TELNET_IAC, static_cast<std::size_t>(end - from));
    if (iac == nullptr) break;
    const char* after = static_cast<const char*>(iac) + 1;
    out.append(from, after);
    out.push_back(static_cast<char>(TELNET_IAC));
    from = after;
  }
  out.append(from, end);
}
