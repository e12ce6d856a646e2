// The sysop status line: the two rows under the caller area of the local screen.
#pragma once

#include <cstdint>

struct StatusLineState {
  std::uint8_t status_page = 0;       // page drawn last: 0 normal, 1 help, 2 conferences, 3 caller
  std::uint16_t first_conference = 0; // first conference number of the conference page
};

extern StatusLineState status_line_state;

// The pages of the status line.
constexpr std::uint8_t NormalPage = 0;
constexpr std::uint8_t HelpPage = 1;
constexpr std::uint8_t ConferencePage = 2;
constexpr std::uint8_t CallerPage = 3;

// Redraws both status rows on a page; the caller area's cursor and colour are left as they were.
void status_line(std::uint8_t page);

// status_line on the normal page: the kit's own refreshes (a tick of a key wait, a new activity letter).
void status_line_update();

// Start-up: makes room for the status rows and draws the normal page.
void status_line_open();

// The end of a LOCAL run: blanks both status rows.
void status_line_close();
