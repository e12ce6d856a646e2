// What one test leaves behind never reaches the next, so a test program gives the same results
// whole, shuffled or one test at a time: after every test the platform seams, the kit's records,
// the environment and the current directory are put back as the program found them, and a
// descriptor the test left open fails it (and is closed).
#pragma once

// Registers the check with GoogleTest; called once from main before the tests run.
void install_test_isolation();

// Puts the kit and every platform seam back as a fresh process has them: the POSIX line, console,
// clock, programs and process, no fault planned, nothing held open, the records at their defaults.
void restore_kit_defaults();
