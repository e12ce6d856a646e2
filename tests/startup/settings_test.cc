// Reading the run's settings from the environment.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets or (for nullptr) unsets one variable; the isolation puts the environment back after the test.
void put_env(const char* name, const char* value) {
  // Unset and empty are kept apart: an empty string still leaves the variable in the environment.
  // The last argument of setenv makes it replace an earlier value.
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

// The whole value must match, so "ON " and "ONX" both count as off.
TEST(Settings, SwitchesAreOnForTheirWordInAnyCase) {
  struct Case {
    const char* value;  // nullptr: unset
    bool on;            // NO16550 and COMTELNET
    bool debug;         // VEXDEBUG, which takes ON in capitals only
  } const cases[] = {{"ON", true, true},    {"on", true, false},    {"oN", true, false},
                     {"ON ", false, false}, {"ONX", false, false},  {"OFF", false, false},
                     {"", false, false},    {nullptr, false, false}};
  for (const Case& c : cases) {
    for (const char* name : {"NO16550", "COMTELNET", "VEXDEBUG"}) put_env(name, c.value);
    settings_read_environment();
    // A null pointer must not be streamed as text, so the unset case gets a label of its own.
    const char* shown = c.value != nullptr ? c.value : "(unset)";
    EXPECT_EQ(settings.no16550, c.on) << shown;
    EXPECT_EQ(settings.comtelnet, c.on) << shown;
    EXPECT_EQ(settings.vexdebug, c.debug) << shown;
  }
  for (const char* value : {"UTF8", "utf8", "Utf8"}) {
    put_env("COMCHARSET", value);
    settings_read_environment();
    EXPECT_TRUE(settings.comcharset_utf8) << value;
  }
  // The hyphenated spelling and a trailing blank are both refused; only the case of the letters is
  // free.
  for (const char* value : {"UTF-8", "CP437", "UTF8 ", ""}) {
    put_env("COMCHARSET", value);
    settings_read_environment();
    EXPECT_FALSE(settings.comcharset_utf8) << value;
  }
}

// Values are stored without trimming or conversion: the retry count keeps its leading blank and
// its 0x. Drives are indexed from 'A', so C is entry 2, and printers from LPT1 at entry 0, so LPT9
// is entry 8.
TEST(Settings, TextsAreTakenAsWrittenAndEachDriveAndPrinterHasItsOwn) {
  put_env("PCB", "/bio");
  put_env("COMDEV", "tcp:127.0.0.1:2323");
  put_env("RETRY_COUNT", " 0x10");
  put_env("DOSDRIVE_C", "/srv/bbs");
  put_env("DOSDRIVE_Z", "/mnt/z");
  // Unset on purpose, so that a value inherited from the surrounding shell cannot reach the check.
  put_env("DOSDRIVE_D", nullptr);
  put_env("DOSDRIVE_d", "/lower");  // only the capital letter names the drive
  put_env("LPT1", "/tmp/first");
  put_env("LPT9", "/tmp/ninth");
  put_env("LPT2", nullptr);
  put_env("OVCRT", "");
  settings_read_environment();
  EXPECT_EQ(settings.pcb, "/bio");
  EXPECT_EQ(settings.comdev, "tcp:127.0.0.1:2323");
  EXPECT_EQ(settings.retry_count, " 0x10");
  EXPECT_EQ(settings.dos_drive['C' - 'A'], "/srv/bbs");
  EXPECT_EQ(settings.dos_drive['Z' - 'A'], "/mnt/z");
  EXPECT_EQ(settings.dos_drive['D' - 'A'], "");
  EXPECT_EQ(settings.lpt[0], "/tmp/first");
  EXPECT_EQ(settings.lpt[8], "/tmp/ninth");
  EXPECT_EQ(settings.lpt[1], "");
  EXPECT_FALSE(settings.ovcrt);  // set but empty counts as unset
  put_env("OVCRT", "1");
  settings_read_environment();
  EXPECT_TRUE(settings.ovcrt);

  // The variables are still set at this point, so the empty fields show that a reset clears the
  // settings without reading the environment again.
  settings_reset();
  EXPECT_EQ(settings.pcb, "");
  EXPECT_EQ(settings.dos_drive['C' - 'A'], "");
  EXPECT_FALSE(settings.ovcrt);
}

}  // namespace
