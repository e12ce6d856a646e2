// File requests: the host's file-security list with levels and passwords that
// guards every display request a caller's words produce.
#pragma once

#include <cstdint>
#include <string_view>

// The digits of a level text read as a number; a level beyond 65535 counts as 65535, so that no
// wrap-around ever opens a file or a word to every caller. No digits: 0.
std::uint16_t security_level_of(std::string_view text);

// True when the list allows the caller to see the file: the first record whose directory (empty:
// every directory) and pattern fit it decides, through password_check. No fitting record: true.
// A list that cannot be opened ends the program (701).
bool file_request_allowed(std::string_view file_name, std::string_view list_name);

// True when the caller's level reaches `level` and, for a non-empty password, the caller types it.
// Refusals are shown and logged with the shown name; what the caller typed is never shown,
// logged or kept.
bool password_check(std::string_view shown_name, std::uint16_t level, std::string_view password,
                    std::string_view refusal);

// A display request from the request translation: shows the file when it exists and the
// file-security list allows it, else logs "Rejected DISP request: " and the name.
void display_request(std::string_view name);
