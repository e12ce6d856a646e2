// A scoped guard against re-entry. A routine that can come back into itself
// through what it runs (the carrier check logs a line, whose line end checks the
// carrier; the time limit's line does the same) holds a guard on its own busy
// flag for as long as it runs; a nested call finds the flag held and returns at
// once. The flag is set back when the outer call ends, on every path out.
#pragma once

struct ReentryGuard {
  bool& busy;
  const bool held;  // the routine was already running when this guard was made: do nothing

  explicit ReentryGuard(bool& flag) : busy(flag), held(flag) { busy = true; }
  ~ReentryGuard() { busy = held; }
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;
};
