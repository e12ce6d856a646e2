// The door's main routine: one caller's visit. It starts the kit, reads the
// door's eight-line control file, settles the name and city the caller is
// logged under (a guest types them), logs the arrival, and offers the one file
// until the caller declines, the download succeeds or the call ends; a caller
// who asked for it is counted down and disconnected. A guest is not charged for
// the time spent in the door and is always disconnected at the end.
#include "door/door_flow.h"

#include <cstring>

#include "door/door_state.h"
#include "door/protocol_menu.h"
#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/console/key_input.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/console/prompts.h"
#include "kit/console/time_limits.h"
#include "kit/display/display_file.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/host_records.h"
#include "kit/startup/shutdown.h"
#include "kit/startup/startup.h"
#include "kit/util/clocks.h"
#include "kit/util/control_bytes.h"
#include "kit/util/dates.h"
#include "kit/util/text.h"

namespace {

constexpr std::string_view DoorTitle = "The Zelvan 2.0";
constexpr int NameKeyWidth = 25;
// The guest name NUL (padded to the key's width) means there is no guest account.
constexpr std::string_view NoGuestKey = "NUL                      ";
constexpr int GuestAnswerLimit = 25;
constexpr int CountdownSteps = 11;

// The control file's lines 2 to 8, in file order; line 1 (the driver choice) is the kit's.
ShortString* const ControlFields[] = {
    &door.offer_file,        &door.download_dir,    &door.guest_name,   &door.downloader_list_file,
    &door.transfer_log_file, &door.welcome_display, &door.offer_display};

void read_control_file() {
  KitTextFile file;
  kit_text_assign(file, text_of(call.config_file));
  if (!kit_text_reset(file)) kit_io_error_exit(file.io_result, text_of(file.name));
  ShortString driver_line;
  kit_text_read_line(file, driver_line);
  for (ShortString* field : ControlFields) {
    *field = ShortString{};
    kit_text_read_line(file, *field);
  }
  kit_text_close(file);
}

// The offered file is handed to the batch file as one word of the command tail, which the command
// processor splits at blanks, as DOS did: a blank or a tab inside its folder or name would make every
// transfer fail, so the door refuses such a name before any caller meets it, naming the setting.
// (A name cannot be handed over whole: DOS command tails have no quoting, and the driver's result line
// names the file as one field.)
void refuse_blank_in_offer() {
  struct Setting {
    const ShortString* value;
    std::string_view what;
  };
  const Setting settings[] = {{&door.offer_file, "control file line 2 (the offered file)"},
                              {&door.download_dir, "control file line 3 (its folder)"}};
  for (const Setting& s : settings) {
    ShortString value = *s.value;
    trim_right(value);
    if (text_of(value).find_first_of(" \t") == std::string_view::npos) continue;
    error_exit("A blank or a tab in $2$: $3$", {.text2 = s.what, .text3 = text_of(value)});
  }
}

// The caller is the guest when the guest name, padded to 25, equals the user record's name field.
bool caller_is_guest() {
  ShortString key;
  set_text(key, text_of(door.guest_name), NameKeyWidth);
  while (key.length < NameKeyWidth) add_char(key, ' ');
  if (key == NoGuestKey) return false;
  return std::memcmp(key.chars, call.user.bytes + UsName, NameKeyWidth) == 0;
}

// A guest who hangs up at a question leaves the end-of-call byte as the answer: that is no name.
void forget_end_of_call(ShortString& answer) {
  if (answer.length == 1 && static_cast<std::uint8_t>(answer.chars[0]) == NoCarrierCode)
    answer = ShortString{};
}

// The name goes in as the value of $2$, which is never scanned: a guest's typing is logged as typed,
// not taken for macros or colour codes.
void log_arrival() {
  ShortString line = short_text("$2$ into The Zelvan at ");
  add_text(line, text_of(system_time()));
  log_line(text_of(line), false, {.text2 = text_of(door.real_name)});
}

void offer_once() {
  door.goodbye = false;
  leave_if_logged_off();
  new_line();
  show_time_prefix(false);
  ShortString prompt;
  set_text(prompt, "@X0EDo you want to download ");
  add_text(prompt, text_of(door.offer_file));
  add_text(prompt, "?");
  ask(text_of(prompt), "@X0A(Enter=yes) ");
  if (call.input_line.length > 0 && call.input_line.chars[0] == 'N') {
    door.offer_again = false;
  } else {
    protocol_menu_and_transfer();
  }
  leave_if_logged_off();
  if (door.goodbye) goodbye_countdown();
}

}  // namespace

void leave_if_logged_off() {
  check_carrier();
  if (!run.logoff) return;
  credit_door_time();
  return_to_host(false);
}

void thank_caller_if_leaving() {
  if (!run.logoff) return;
  new_line();
  new_line();
  show_line("@X0A Thanks for calling @X0D@BOARDNAME@");
  new_line();
}

void door_main() {
  kit_start();
  door.door_start_seconds = seconds_now();
  set_text(run.program_name, DoorTitle, 20);
  read_control_file();
  refuse_blank_in_offer();
  show_display(text_of(door.welcome_display));
  upcase_text(door.offer_file);
  upcase_text(door.download_dir);
  upcase_text(door.guest_name);
  if (caller_is_guest()) {
    ask_caller_name();
  } else {
    take_name_from_user_record();
  }
  upcase_text(door.city);
  upcase_text(door.real_name);
  log_arrival();
  door.offer_again = false;
  show_display(text_of(door.offer_display));
  do {
    offer_once();
  } while (door.offer_again);
  if (!door.name_from_host) run.logoff = true;
  credit_door_time();
  if (door.goodbye) run.logoff = true;
  thank_caller_if_leaving();
  return_to_host(false);
}

void ask_caller_name() {
  new_line();
  show_time_prefix(false);
  show_text("@X0EWhat are your REAL First & Last Names? ");
  door.real_name = ShortString{};
  get_line(door.real_name, GuestAnswerLimit);
  new_line();
  show_time_prefix(false);
  show_text("@X0EWhere are you calling from? ");
  door.city = ShortString{};
  get_line(door.city, GuestAnswerLimit);
  new_line();
  forget_end_of_call(door.real_name);
  forget_end_of_call(door.city);
  trim_left(door.real_name);
  trim_left(door.city);
  door.name_from_host = false;
}

void take_name_from_user_record() {
  set_text(door.real_name, record_text(call.user.bytes, UsName, 25));
  set_text(door.city, record_text(call.user.bytes, UsCity, 24));
  trim_right(door.real_name);
  trim_right(door.city);
  door.name_from_host = true;
}

void credit_door_time() {
  if (door.name_from_host) return;
  std::int32_t seconds = seconds_now() - door.door_start_seconds;
  // The seconds clock restarts at midnight; a visit across it is still a positive span.
  if (seconds < 0) seconds += SecondsPerDay;
  credit_seconds(seconds);
}

void goodbye_countdown() {
  new_line();
  show_text("@X0CGoodbye in 10 seconds.  (H)angup now or (Ctrl-K) to cancel.");
  bool stopped = false;
  for (int step = 0; step < CountdownSteps; ++step) {
    leave_if_logged_off();
    if (!local_key_pressed() && output.line_counter < Stopped && !stopped) {
      show_plain(".");
      delay_ms(990);
    }
    if (local_key_pressed()) {
      std::uint8_t key = local_read_key();
      if (key == 'H' || key == 'h') {
        new_line();
        door.offer_again = false;
        stopped = true;
      } else if (key == CtrlK) {
        stopped = true;
        door.offer_again = true;
        new_line();
        new_line();
      }
    }
  }
  if (!stopped) door.offer_again = false;
}
