// The door's main routine: the whole visit of one caller.
#pragma once

[[noreturn]] void door_main();
void ask_caller_name();
void take_name_from_user_record();
void credit_door_time();
void goodbye_countdown();

// Ends the visit at once (the guest's time credited) when the kit has decided the call is over.
void leave_if_logged_off();

// When the call is ending (logoff set): the "Thanks for calling" line between blank lines.
void thank_caller_if_leaving();

