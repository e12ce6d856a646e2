// The sysop status line.
#pragma once

void status_line_open();
void status_line_close();
void status_line_update();
