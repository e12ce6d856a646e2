// PCBOARD.SYS: read at the start of a modem call, written back at the end.
#pragma once

void read_exchange();
void write_exchange();
void blank_and_write_exchange();
