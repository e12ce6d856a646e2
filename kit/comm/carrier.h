// Carrier watch, hang-up and taking the modem off hook.
#pragma once

void check_carrier();
void hang_up();
void take_off_hook();
void modem_reply();  // result in input_line
