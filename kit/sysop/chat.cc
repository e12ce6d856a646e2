// The sysop chat. Both sides type into one conversation that goes through the
// output pipeline, so the caller's terminal, the local screen and the capture
// see the same text: the sysop's keys in green, the caller's in white, with a
// simple word wrap. The chat runs inside whatever key handling pressed F10 and
// ends on the sysop's ESC or when get_key reports the end of the call.
#include "kit/sysop/chat.h"

#include "kit/comm/serial.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/display/display_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/util/control_bytes.h"

namespace {

constexpr std::uint8_t Space = 32;
constexpr std::uint8_t NoKey = 255;
constexpr std::uint8_t LastColumn = 78;  // a key beyond it starts a new line
constexpr std::uint8_t WrapColumn = 68;  // a word begun beyond it moves to a new line

// Shows one chat key at the shared column.
void chat_echo(std::uint8_t key, std::uint8_t previous) {
  std::uint8_t column = where_x();
  switch (key) {
    case LineFeed:
    case CtrlZ:
    case Esc:
    case NoKey:
    case NoCarrierCode:  // the call has ended: nothing to show
      return;
    case Space:
      if (column > LastColumn) {
        new_line();
      } else {
        put_space();
      }
      return;
    case Backspace:
    case Delete:
      if (column > 1) show_plain("\b \b");
      return;
    case CarriageReturn:
      new_line();
      return;
    default:
      break;
  }
  if ((previous == Space && column > WrapColumn) || column > LastColumn) new_line();
  put_char(static_cast<char>(key));
}

}  // namespace

void sysop_chat() {
  if (key_input.chat_active) return;
  key_input.chat_active = true;
  set_record_text(call.exchange.bytes, ExDisplay, 2, "-1");
  new_line();
  new_line();
  local_write("Press (ESC) to exit chat mode.  ");
  log_line("Sysop CHAT active at @SYSTIME@", true);
  show_display("VEXCHAT");
  std::uint8_t key = '?';
  for (;;) {
    output.line_counter = 1;
    set_activity_letter('7');
    std::uint8_t previous = key;
    key = get_key();
    show_text(key_input.key_from_caller ? "$WHITE$" : "$GREEN$");
    chat_echo(key, previous);
    if ((key == Esc && !key_input.key_from_caller) || key == NoCarrierCode) break;
  }
  new_line();
  log_line("Sysop CHAT ended at @SYSTIME@", true);
  new_line();
  key_input.chat_active = false;
}
