// The run's settings, read from the environment in one place.
#include "platform/settings.h"

#include <string_view>

#include "platform/process.h"

// Fills one process-wide record from environment variables: texts are kept as env_get returns
// them, switches become bools. A read assigns every field, so it overwrites values set directly
// before it.
Settings settings;

namespace {

// An environment setting with the given upper-case value, in any mix of case.
bool setting_is(std::string_view name, std::string_view upper) {
  const std::string value = env_get(name);
  // Equal lengths keep upper[i] in range below; "ON " with a trailing blank does not match.
  if (value.size() != upper.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only the value is folded, and only a to z, so a lower-case letter in upper would never
    // match.
    const char c = value[i] >= 'a' && value[i] <= 'z' ? static_cast<char>(value[i] - 'a' + 'A') : value[i];
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

void settings_read_environment() {
  Settings& s = settings;
  s.comdev = env_get("COMDEV");
  s.comtelnet = setting_is("COMTELNET", "ON");
  s.comcharset_utf8 = setting_is("COMCHARSET", "UTF8");
  s.combase = env_get("COMBASE");
  s.comirq = env_get("COMIRQ");
  s.no16550 = setting_is("NO16550", "ON");
  s.comspec = env_get("COMSPEC");
  s.dszlog = env_get("DSZLOG");
  s.extuser = env_get("EXTUSER");
  s.confinfo = env_get("CONFINFO");
  s.pcb = env_get("PCB");
  // Any non-empty value turns this on, even OFF.
  s.ovcrt = !env_get("OVCRT").empty();
  s.retry_count = env_get("RETRY_COUNT");
  // Drive 2 reads DOSDRIVE_C.
  for (int d = 0; d < DriveCount; ++d)
    s.dos_drive[d] = env_get("DOSDRIVE_" + std::string(1, static_cast<char>('A' + d)));
  // Unlike the switches above, case counts: "on" leaves this false.
  s.vexdebug = env_get("VEXDEBUG") == "ON";
  s.capfile = env_get("CAPFILE");
  // Names count from 1, the array from 0: LPT1 goes to lpt[0].
  for (int n = 1; n <= PrinterCount; ++n) s.lpt[n - 1] = env_get("LPT" + std::to_string(n));
}

void settings_reset() { settings = Settings{}; }
