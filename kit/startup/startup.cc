// Start-up: the program's initialisation order, the command line and the
// environment (init_kit_state), and kit_start, which learns who the caller is
// from the host's files (or makes up a sysop caller for a local run), opens the
// line and readies the kit for the door's flow.
//
// Console protection: the platform's run-time traps, installed in
// program_init, ignore Ctrl-C and Ctrl-Break and turn a crash into the kit's
// fatal run-time error report; kit_start relies on them being in place.
#include "kit/startup/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/comm/carrier.h"
#include "kit/comm/serial.h"
#include "kit/comm/serial_state.h"
#include "kit/console/local_screen.h"
#include "kit/console/macros.h"
#include "kit/console/output.h"
#include "kit/console/time_limits.h"
#include "kit/dos/diagnostics.h"
#include "kit/dos/dos_calls.h"
#include "kit/dos/failure.h"
#include "kit/dos/run_state.h"
#include "kit/dos/text_file.h"
#include "kit/host/call_state.h"
#include "kit/host/caller_log.h"
#include "kit/host/exchange.h"
#include "kit/host/host_config.h"
#include "kit/host/host_records.h"
#include "kit/host/user_record.h"
#include "kit/sysop/status_line.h"
#include "kit/util/clocks.h"
#include "kit/util/dates.h"
#include "kit/util/paths.h"
#include "kit/util/text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace {

constexpr std::string_view KitVersion = "3.44 of 11-28-91";
constexpr std::string_view KitShortVersion = "3.4";
constexpr std::string_view KitName = "Jastek";
constexpr int ShortPath = 50;

// The minutes a local sysop call may last.
constexpr std::uint16_t LocalMinutesAllowed = 120;

// Parameter n (from 1) as typed; empty when absent.
std::string_view parameter(int n) {
  if (n < 1 || n > call.argc || n > 4) return {};
  return text_of(call.args[n - 1]);
}

void set_exchange_text(int offset, int width, std::string_view text) {
  set_record_text(call.exchange.bytes, offset, width, text);
}

// The records as they stand before anything is read: a blank exchange record with
// its three defaults, a zero user record, an empty host configuration.
void clear_host_records() {
  std::memset(call.exchange.bytes, ' ', ExchangeSize);
  call.exchange.main_length = 0;
  call.exchange.tail_length = 0;
  call.user = UserRecord{};
  call.host = HostConfig{};
  set_exchange_text(ExDisplay, 2, "-1");
  set_exchange_text(ExConnectSpeed, 5, "Local");
  set_exchange_text(ExPortSpeed, 5, "19200");
}

// A drive's root directory written as a letter, a colon and a backslash (C:\); a relative directory of
// three characters (pcb) is not one.
bool is_drive_root(std::string_view dir) {
  if (dir.size() != 3 || dir[1] != ':' || dir[2] != '\\') return false;
  return (dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z');
}

void take_command_line(int argc, char** argv) {
  call.argc = argc > 1 ? argc - 1 : 0;
  for (int i = 0; i < 4; ++i) {
    call.args[i] = i < call.argc ? short_text(argv[i + 1]) : ShortString{};
  }
  call.config_file = short_text(parameter(1), ShortPath);
  call.system_dir = short_text(parameter(2), ShortPath);
  // A drive root such as C:\ loses its backslash; join_path puts it back.
  if (is_drive_root(text_of(call.system_dir))) cut_text(call.system_dir, 2);
  std::string_view mode = parameter(3);
  run.mode_letter = mode.empty() ? '-' : mode.front();
  run.no_pause = mode.size() == 2 && mode[1] == 'G';
  // The local-call test looks at the last parameter, however many there are.
  run.local_mode = call.argc > 0 && std::string_view(argv[argc - 1]) == "LOCAL";
}

void take_environment() {
  std::string_view dir = text_of(call.system_dir);
  call.door_bat_path = join_path(dir, "$DOOR.BAT");
  call.door_nam_path = join_path(dir, "$DOOR.NAM");
  call.exchange_path = join_path(dir, "PCBOARD.SYS");
  call.dszlog_path = short_text(settings.dszlog, ShortPath);
  if (call.dszlog_path.length == 0) call.dszlog_path = join_path(dir, "$DOOR.LOG");
  call.comspec = short_text(settings.comspec, ShortPath);
  call.extuser_name = short_text(settings.extuser, ShortPath);
  if (call.extuser_name.length == 0) set_text(call.extuser_name, "EXTUSER");
  call.confinfo_name = short_text(settings.confinfo, ShortPath);
  if (call.confinfo_name.length == 0) set_text(call.confinfo_name, "CONFINFO");
  call.pcb_options = short_text(settings.pcb, 128);
  upcase_text(call.pcb_options);
  diagnostics.debug_capture = settings.vexdebug;
}

// A system directory leaves room for a backslash and the longest name joined to it (PCBOARD.SYS).
constexpr int SystemDirLimit = ShortPath - 1 - 11;

// A setting longer than the field that holds it would be cut into another name without a word: the
// start-up refuses it, naming the setting, the limit and the value.
void refuse_overlong(std::string_view setting, std::string_view value, int limit) {
  if (static_cast<int>(value.size()) <= limit) return;
  error_exit("$2$ is longer than $5W$ characters: $3$",
             {.text2 = setting, .text3 = value, .word5 = static_cast<std::uint16_t>(limit)});
}

void check_setting_lengths() {
  refuse_overlong("CONFIG_FILE", parameter(1), ShortPath);
  std::string_view dir = parameter(2);
  if (dir.size() > 1 && dir.back() == '\\') dir.remove_suffix(1);  // join_path adds no second one
  refuse_overlong("SYSTEM_DIR", dir, SystemDirLimit);
  refuse_overlong("COMSPEC", settings.comspec, ShortPath);
  refuse_overlong("DSZLOG", settings.dszlog, ShortPath);
}

ShortString current_dir_text() { return short_text(current_directory(), ShortPath); }

[[noreturn]] void usage_exit() {
  local_write_line("");
  local_write_line("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]");
  local_write_line("Example: jastek jastek.cnf c:\\pcb2 LOCAL");
  error_exit(" Invalid command parameters");
}

// The first line of the capture: when and at what speed who called.
void write_capture_heading() {
  ShortString line = system_date();
  add_text(line, " ");
  add_text(line, text_of(system_time()));
  add_text(line, " (");
  add_text(line, text_of(call.baud_text));
  add_text(line, ") ");
  add_text(line, text_of(call.full_name));
  kit_text_write_line(diagnostics.capture, text_of(line));
}

// The text of --help, with the program's name in place of %s.
constexpr const char* HelpText =
    "Usage:   %s CONFIG_FILE SYSTEM_DIR [LOCAL | mode]\n"
    "Runs one call for the host: CONFIG_FILE is the control file, SYSTEM_DIR the host's\n"
    "folder of PCBOARD.SYS and PCBOARD.DAT. LOCAL as the last word runs a local call for\n"
    "the sysop; a mode word N, R or G (NG, -G: no More pauses) changes the time rules.\n"
    "The caller's line is named by COMDEV: a serial device, fd:N, stdio, tcp:HOST:PORT\n"
    "or unix:PATH; DOSDRIVE_C (any letter) names the folder of a drive.\n"
    "Exit code 0 after a normal end, 99 after a fatal error (logged in $door.err).\n"
    "See the manual page %s(1).\n";

// A local call is answered at the console; a terminal the console cannot drive would leave it waiting
// for keys until the time-out, so it is refused at once, saying why.
void refuse_local_call_without_keys() {
  const std::string_view why = console_terminal_error();
  if (!run.local_connect || why.empty()) return;
  error_exit("No console keys for a local call: $3$", {.text3 = why});
}

}  // namespace

bool answer_info_request(int argc, char** argv, const ProgramInfo& program) {
  if (argc != 2) return false;
  const std::string_view word = argv[1];
  const std::string name(program.name);
  if (word == "--help") {
    std::printf(HelpText, name.c_str(), name.c_str());
  } else if (word == "--version") {
    std::printf("%s %.*s (%.*s %.*s)\n", name.c_str(), static_cast<int>(program.version.size()),
                program.version.data(), static_cast<int>(KitName.size()), KitName.data(),
                static_cast<int>(KitVersion.size()), KitVersion.data());
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}

void program_init(int argc, char** argv) {
  settings_read_environment();
  install_kit_hooks();
  console_open(settings.comdev == "stdio");
  local_screen_init();
  diagnostics.diagnostic_output = nullptr;
  diagnostics.debug_capture = settings.vexdebug;
  install_runtime_traps(runtime_error_exit);
  dos_init_retry_count();
  detect_multitasker();
  init_kit_state(argc, argv);
  serial.rx = ComRing{};
  serial.tx = ComRing{};
}

void init_kit_state(int argc, char** argv) {
  set_text(run.kit_version, KitVersion, 37);
  set_text(run.kit_short_version, KitShortVersion, 5);
  clear_host_records();
  call.input_line = ShortString{};
  call.work_line = ShortString{};
  output.line_counter = 0;
  run.logoff = false;
  run.exit_state = ExitStateRunning;
  run.local_connect = true;
  time_accounting.activity_letter = '0';
  take_command_line(argc, argv);
  freestr(caller_log_state.caller_log_path);
  take_environment();
}

void kit_start() {
  set_text(run.program_name, KitName, 20);
  if (call.argc < 2) usage_exit();
  check_setting_lengths();
  // local_mode was taken from the last parameter with the command line.
  if (run.local_mode) {
    start_local();
  } else {
    read_exchange();
    read_host_config();
    read_driver_line();
    read_user_record();
  }
  refuse_local_call_without_keys();
  normal_colours();
  com_open();
  check_carrier();
  status_line_open();
  call.home_dir = call.start_dir;
  build_work_file_names();
  if (diagnostics.debug_capture) capture_open();
  call.input_line = ShortString{};
  call.work_line = ShortString{};
  call.more_flag_enabled = false;
  if (diagnostics.debug_capture) write_capture_heading();
  check_event(true);
}

void start_local() {
  run.mode_letter = 'K';
  call.start_dir = current_dir_text();
  set_text(call.baud_text, "Local", 8);
  set_text(call.full_name, "SYSOP", 30);
  set_text(call.first_name, "SYSOP", 20);
  std::uint8_t* ex = call.exchange.bytes;
  set_record_text(ex, ExLoginTime, 5, text_of(system_time()));
  set_record_text(ex, ExCallerAlarm, 2, "-1");
  set_record_word(ex, ExUserNumber, 1);
  set_record_word(ex, ExLoginMinute, static_cast<std::uint16_t>(minutes_now()));
  set_record_word(ex, ExMinutesAllowed, LocalMinutesAllowed);
  set_record_word(ex, ExAddedMinutes, 0);
  set_record_word(ex, ExCreditMinutes, 0);
  set_record_word(ex, ExPriorMinutes, 0);
  ex[ExConference] = 0;
  ex[ExGraphicsMode] = 'N';
  call.graphics = false;
  read_host_config();
  read_user_record();
  // The prompts show minutes_left as last stored; a made-up call has no host value there, only blanks.
  minutes_remaining();
  if (call.host.local_graphics) {
    call.graphics = true;
    ex[ExGraphicsMode] = 'Y';
  }
}

void read_driver_line() {
  call.start_dir = current_dir_text();
  serial.use_bios = true;
  if (call.config_file == "NONE") return;
  KitTextFile file;
  kit_text_assign(file, text_of(call.config_file));
  if (!kit_text_reset(file)) cant_open_exit(10000);
  ShortString line;
  kit_text_read_line(file, line);
  upcase_text(line);
  // I or H asks for the direct UART driver; it has no sense without a modem connection.
  if (!run.local_connect && line.length > 0 && (line.chars[0] == 'I' || line.chars[0] == 'H')) {
    serial.use_bios = false;
  }
  kit_text_close(file);
}
