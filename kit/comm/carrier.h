// Carrier watch, hang-up and taking the modem off hook.
//
// None of these ends the program: a lost carrier sets logoff, and the loops
// that wait (get_key, the pager, the door's flow) end the call from there.
//
// Re-entry: check_carrier's log line goes out through the output (the
// caller_new_line hook, then log_line), whose line end checks the carrier again;
// the nested call does nothing. The console runs it from its service step.
#pragma once

// A carrier gone (after the line was set up, not on a local call) sets logoff; unless logoff was
// already set, a modem line waits a second and, in the modes that log, "Carrier Lost ..." (or
// "Line Stalled ...") is logged and shown. Re-entered through new_line, the nested call does nothing.
void check_carrier();
// Sends what is queued and drops DTR, with the half-second waits (five seconds before, when port and
// connect speed differ) of a modem; a socket or the standard streams are shut at once.
void hang_up();
// On a modem line only: the host's off-hook command, up to six attempts, each heard out for a
// minute at most, the replies shown locally.
void take_off_hook();
void modem_reply();  // the modem's next reply line in input_line; "?" after five quiet seconds
