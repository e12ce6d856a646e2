// The protocol menu, interim form: the caller picks a protocol letter and the
// transfer is estimated and checked against the scheduled event; the transfer
// itself (the batch file, the result line, the logs and the counters) arrives
// with a later version, and the caller is told so. N leaves the door.
#include "door/protocol_menu.h"

#include "door/door_flow.h"
#include "door/estimate.h"
#include "kit/comm/carrier.h"
#include "kit/console/key_input.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/startup/door_state.h"
#include "kit/startup/shutdown.h"
#include "kit/util/text.h"

namespace {

// The letter the caller typed, upper case; 0 for an empty answer.
char ask_protocol_letter() {
  new_line();
  show_line("@X0ASelect a transfer protocol to use:  @X0EX O F Y G Z @X0Cor @X0EN @X0C(none)");
  show_time_prefix(false);
  show_text("@X0EProtocol Choice? ");
  ShortString answer;
  get_line(answer, 1);
  upcase_text(answer);
  return answer.length > 0 ? answer.chars[0] : '\0';
}

[[noreturn]] void leave_without_transfer() {
  if (!door.name_from_host) door.logoff = true;
  credit_door_time();
  thank_caller_if_leaving();
  return_to_host(false);
}

}  // namespace

void protocol_menu_and_transfer() {
  door.offer_again = true;
  char choice = '\0';
  while (choice != 'N' && find_protocol(choice) == nullptr) {
    check_carrier();
    if (door.logoff) {
      credit_door_time();
      return_to_host(false);
    }
    choice = ask_protocol_letter();
  }
  if (choice == 'N') leave_without_transfer();
  estimate_transfer(choice);
  new_line();
  show_line("@X0CFile transfers arrive with a later version of this door.");
  door.offer_again = false;
}
