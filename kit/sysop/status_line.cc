// The sysop status line, interim form: the two status rows are not drawn yet;
// a redraw only records the page asked for.
#include "kit/sysop/status_line.h"

#include "kit/startup/door_state.h"

void status_line(std::uint8_t page) { door.status_page = page; }

void status_line_update() { status_line(NormalPage); }

void status_line_open() {}

void status_line_close() {}
