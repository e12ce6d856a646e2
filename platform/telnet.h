// The telnet protocol on a caller's line that the host hands over undecoded.
//
// libtelnet keeps the option states and answers the caller's negotiation (so
// that no change is answered twice and no reply loops); what the door sends is
// escaped here, a run between two 255s at a time. The byte structure of what the caller sends is followed here:
// data, IAC IAC, commands, negotiations and subnegotiations; only whole
// negotiations reach libtelnet, because its own handling of subnegotiations
// loses data on hostile input (one longer than its buffer comes back as data,
// and an unasked compression subnegotiation starts decompressing what follows). The door offers to echo and
// to suppress go-ahead, and asks for binary both ways, so that common clients go to character mode without a
// local echo; every other option is refused, and each option change is answered once. Commands and
// subnegotiations are taken out of the caller's bytes wherever reads split them, IAC IAC is one 255, and
// every 255 sent is doubled.
#pragma once

#include <cstdint>
#include <string>

struct telnet_t;

struct TelnetLink {
  telnet_t* parser = nullptr;
  std::string* out = nullptr;    // where replies and escaped bytes go during a call
  std::uint8_t* data = nullptr;  // where decoded bytes go during a decode
  int data_count = 0;
  bool keys = true;          // CR NUL and CR LF become CR (the door's keys)
  bool after_cr = false;     // the last data byte was a CR
  bool peer_binary = false;  // the caller sends in binary
  std::uint8_t state = 0;    // where the caller's bytes stand: data, after IAC, in a subnegotiation ...
  std::uint8_t command = 0;  // the negotiation command whose option byte comes next
};

// Starts a session; the door's opening requests are appended to out.
void telnet_begin(TelnetLink& link, std::string& out);

// Ends a session (safe when none was begun).
void telnet_end(TelnetLink& link);

// Decodes count received bytes in place and returns how many data bytes are left;
// replies the caller's commands need are appended to out. With keys off (a relay
// to a protocol driver) only a NUL after CR from a caller not in binary is dropped.
int telnet_decode(TelnetLink& link, std::uint8_t* bytes, int count, std::string& out);

// Appends count bytes for the caller to out, every 255 doubled.
void telnet_encode(TelnetLink& link, const std::uint8_t* bytes, int count, std::string& out);
