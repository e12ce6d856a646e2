// The sysop status line, interim form: the two status rows are not drawn yet,
// so opening, closing and refreshing them leave the local screen as it is.
#include "kit/sysop/status_line.h"

void status_line_open() {}

void status_line_close() {}

void status_line_update() {}
