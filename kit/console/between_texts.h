// What may run between two texts: the one service step that the output, the
// key wait, the line editor and the pager call at their points, and the Ctrl-K
// that cancels the output.
//
// Re-entry: this is where the rest of the kit runs inside the console. A sysop
// key's action (Between::Text; the key wait runs one of its own) may show and
// ask anything (F5 shell, F10 chat, Alt-I's question); the carrier check and the
// time limit may log and show their line, whose line end comes back here (their
// guards make the nested check do nothing); the chat poll may run the chat. None
// of them ends the program: a call that is over sets logoff, which the loops that
// wait see.
#pragma once

#include <cstdint>

// Where the console stands when it runs the service step. Each point first takes the Ctrl-K that
// the serial driver reported (as cancel_output, the driver's rings left as they are), then runs
// its checks in the order given.
enum class Between : std::uint8_t {
  LineRead,  // after a call into the serial driver that may have read the line: the Ctrl-K only
  Text,      // before each text of put_text: a Ctrl-K not yet acknowledged gets its "^K" line, then
             // one waiting local key is taken: a sysop key runs its action, a Ctrl-K cancels the
             // output, a local 227 is dropped, any other key joins the type-ahead (128 at most)
  Carrier,   // at a line's end, and where a key wait finds the carrier gone: the carrier check
  KeyWait,   // each pass of the key wait: the time limit, then the host's hang-up request (the end
             // of a local call, else a carrier check)
  Input,     // before a line of input is read: the chat poll
  Key,       // before each key of a line of input: the low-time warning
  Page,      // before each line of paged output (more_check): the time limit
};

void service_step(Between at);

// Ctrl-K: both of the driver's rings, the type-ahead and input_line emptied, line_counter at
// AbortRequested, which the next text acknowledges with "^K" and the pager and key wait stop at.
void cancel_output();
