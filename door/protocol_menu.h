// The protocol menu and the transfer of the offered file.
#pragma once

// Lets the caller pick a protocol, estimates the transfer and runs it; sets offer_again and goodbye.
// Choice N, carrier loss or too little time before the event end the program.
void protocol_menu_and_transfer();
