// The injection points' plans and counts (see faults.h).
#include "platform/faults.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct FaultPlan {
  int countdown = 0;  // calls still to pass before the first failure; 0 = off
  int count = 0;      // how many calls in a row fail once it is reached
  int error = 0;
  bool kill = false;  // the chosen call ends the process instead, as a kill -9 would
};

struct Faults {
  FaultPlan plans[FaultPointCount];
  long calls[FaultPointCount] = {};
  std::int64_t disk_room = -1;
};

Faults faults;

FaultPlan& plan_of(FaultPoint point) { return faults.plans[static_cast<int>(point)]; }

}  // namespace

void fault_at(FaultPoint point, int n, int error, int count) {
  FaultPlan& plan = plan_of(point);
  plan = FaultPlan{};
  if (n <= 0 || count <= 0) return;
  plan.countdown = n;
  plan.count = count;
  plan.error = error;
}

void fault_kill_at(FaultPoint point, int n) {
  fault_at(point, n, 0);
  plan_of(point).kill = n > 0;
}

void fault_disk_space(std::int64_t bytes) { faults.disk_room = bytes; }

long fault_calls(FaultPoint point) { return faults.calls[static_cast<int>(point)]; }

void faults_reset() { faults = Faults{}; }

bool fault_take(FaultPoint point, int* error) {
  ++faults.calls[static_cast<int>(point)];
  FaultPlan& plan = plan_of(point);
  if (plan.countdown <= 0 || --plan.countdown > 0) return false;
  if (plan.kill) ::_exit(FaultKilledExitCode);
  *error = plan.error;
  if (--plan.count > 0) plan.countdown = 1;
  return true;
}

bool fault_errno(FaultPoint point) {
  int error = 0;
  if (!fault_take(point, &error)) return false;
  errno = error;
  return true;
}

std::int64_t fault_disk_room() { return faults.disk_room; }

void fault_use_disk_room(std::int64_t bytes) {
  if (faults.disk_room >= 0) faults.disk_room = std::max<std::int64_t>(0, faults.disk_room - bytes);
}
