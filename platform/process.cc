// The process: the environment, the exit, and the traps that turn a crash into
// the kit's run-time error report.
//
// A fatal signal, an allocation failure or std::terminate calls the installed
// handler once with a run-time error code and a code address counted from the
// program's load address (so `addr2line -e zelvan 0x<address>` finds the line).
// The handler is the kit's fatal path and never returns; a second fault while
// it runs ends the process at once with the fatal path's exit code 99.
#include "platform/process.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Run-time error codes, in the numbering a developer of the kit knows.
constexpr int RuntimeDivisionByZero = 200;
constexpr int RuntimeFloatOverflow = 205;
constexpr int RuntimeFloatUnderflow = 206;
constexpr int RuntimeInvalidFloat = 207;
constexpr int RuntimeArithmeticOverflow = 215;
constexpr int RuntimeMemoryFault = 216;
constexpr int RuntimeAbort = 217;

struct SignalCode {
  int signal;
  int si_code;  // 0: any
  int runtime_code;
};

// First match wins, so the catch-all entry of a signal comes after its specific ones.
constexpr SignalCode SignalCodes[] = {
    {SIGSEGV, 0, RuntimeMemoryFault},
    {SIGBUS, 0, RuntimeMemoryFault},
    {SIGILL, 0, RuntimeMemoryFault},
    {SIGABRT, 0, RuntimeAbort},
    {SIGFPE, FPE_INTDIV, RuntimeDivisionByZero},
    {SIGFPE, FPE_FLTDIV, RuntimeDivisionByZero},
    {SIGFPE, FPE_INTOVF, RuntimeArithmeticOverflow},
    {SIGFPE, FPE_FLTOVF, RuntimeFloatOverflow},
    {SIGFPE, FPE_FLTUND, RuntimeFloatUnderflow},
    {SIGFPE, 0, RuntimeInvalidFloat},
};

RuntimeErrorHandler trap_handler = nullptr;
std::atomic<int> trap_entries{0};
volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t terminate_flag = 0;

// Routines that put the terminals back on an abrupt end.
constexpr int MostAbruptEndHooks = 4;
void (*abrupt_end_hooks[MostAbruptEndHooks])() = {};

void process_put_back_terminals() {
  for (auto hook : abrupt_end_hooks)
    if (hook != nullptr) hook();
}

// Exits without running the program's own exit code, with the terminals put back.
[[noreturn]] void process_abrupt_exit() {
  process_put_back_terminals();
  _exit(FatalExitCode);
}

// Room for the fatal path when the fault was a stack overflow.
alignas(16) char alt_stack[256 * 1024];

// The main program's mapping: load base and the extent of its loaded segments.
struct ProgramImage {
  std::uintptr_t base = 0;
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

ProgramImage image;

int process_find_image(dl_phdr_info* info, std::size_t, void*) {
  // The first object reported is the program itself.
  image.base = info->dlpi_addr;
  image.low = UINTPTR_MAX;
  image.high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
    if (from < image.low) image.low = from;
    if (from + ph.p_memsz > image.high) image.high = from + ph.p_memsz;
  }
  return 1;
}

void process_load_image() {
  if (image.high == 0) dl_iterate_phdr(process_find_image, nullptr);
}

bool process_in_image(std::uintptr_t pc) { return pc >= image.low && pc < image.high; }

std::uint32_t process_relative(std::uintptr_t pc) { return static_cast<std::uint32_t>(pc - image.base); }

// The first return address in the program after the trap's own frames and the library
// frames under them; 0 when the stack shows none.
std::uint32_t process_caller_address() {
  void* frames[64];
  int n = backtrace(frames, 64);
  bool left_program = false;
  for (int i = 0; i < n; ++i) {
    auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (!process_in_image(pc)) {
      left_program = true;
    } else if (left_program) {
      return process_relative(pc - 1);  // the call instruction, not the one after it
    }
  }
  return 0;
}

std::uintptr_t process_context_pc(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// The faulting instruction when it lies in the program; else the program code that called into the library.
std::uint32_t process_fault_address(void* context) {
  std::uintptr_t pc = process_context_pc(context);
  if (process_in_image(pc)) return process_relative(pc);
  return process_caller_address();
}

int process_signal_code(int sig, int si_code) {
  for (const SignalCode& c : SignalCodes)
    if (c.signal == sig && (c.si_code == 0 || c.si_code == si_code)) return c.runtime_code;
  return RuntimeAbort;
}

// Enters the handler once; any later trap (the fatal path itself failing) ends the process.
[[noreturn]] void process_report(int code, std::uint32_t address) {
  if (trap_entries.fetch_add(1) > 0 || trap_handler == nullptr) process_abrupt_exit();
  trap_handler(code, address);
  process_abrupt_exit();
}

void process_fatal_signal(int sig, siginfo_t* info, void* context) {
  if (trap_entries.load() > 0) process_abrupt_exit();
  process_report(process_signal_code(sig, info->si_code), process_fault_address(context));
}

bool (*hangup_was_console_alone)() = nullptr;

// A SIGHUP is the carrier lost, unless it came with the sysop console going away alone.
void process_hangup_signal(int) {
  if (hangup_was_console_alone != nullptr && hangup_was_console_alone()) return;
  hangup_flag = 1;
}

// The host ending the door: a lost carrier, so the call still ends with its records
// written back. A second SIGTERM (a door that did not end) puts the terminals back and
// ends the process by the signal (blocked until this returns).
void process_terminate_signal(int sig) {
  if (terminate_flag == 0) {
    terminate_flag = 1;
    return;
  }
  process_put_back_terminals();
  signal(sig, SIG_DFL);
  raise(sig);
}

[[noreturn]] void process_allocation_failed() {
  process_report(RuntimeHeapOverflow, process_caller_address());
}

[[noreturn]] void process_terminated() { process_report(RuntimeAbort, process_caller_address()); }

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int IgnoredSignals[] = {SIGPIPE, SIGINT, SIGQUIT};

}  // namespace

void process_fill_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself: the ones below it are open by now.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

std::string env_get(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : std::string(value);
}

namespace {

[[noreturn]] void posix_exit(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

bool posix_hangup_received() { return hangup_flag != 0; }

bool posix_host_hangup_requested() { return hangup_flag != 0 || terminate_flag != 0; }

constexpr ProcessOps PosixProcessOps = {
    .exit = posix_exit,
    .hangup_received = posix_hangup_received,
    .host_hangup_requested = posix_host_hangup_requested,
};
const ProcessOps* ops = &PosixProcessOps;

}  // namespace

// A stand-in that returns is the test's own fault: the process ends here all the same.
[[noreturn]] void process_exit(int code) {
  ops->exit(code);
  posix_exit(code);
}

bool hangup_received() { return ops->hangup_received(); }

bool host_hangup_requested() { return ops->host_hangup_requested(); }

void set_process_ops(const ProcessOps* new_ops) { ops = new_ops ? new_ops : &PosixProcessOps; }

void install_runtime_traps(RuntimeErrorHandler handler) {
  trap_handler = handler;
  trap_entries.store(0);
  process_load_image();
  // The first backtrace loads the unwinder; do it now rather than inside a signal handler.
  void* warm[1];
  backtrace(warm, 1);

  stack_t ss = {};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);

  struct sigaction fatal = {};
  fatal.sa_sigaction = process_fatal_signal;
  // SA_NODEFER: a fault inside the fatal path comes back here and ends the process.
  fatal.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&fatal.sa_mask);
  for (int sig : FatalSignals) sigaction(sig, &fatal, nullptr);

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : IgnoredSignals) sigaction(sig, &ignore, nullptr);

  struct sigaction hangup = {};
  hangup.sa_handler = process_hangup_signal;
  hangup.sa_flags = SA_RESTART;
  sigemptyset(&hangup.sa_mask);
  sigaction(SIGHUP, &hangup, nullptr);

  struct sigaction terminate = {};
  terminate.sa_handler = process_terminate_signal;
  sigemptyset(&terminate.sa_mask);
  sigaction(SIGTERM, &terminate, nullptr);

  std::set_new_handler(process_allocation_failed);
  std::set_terminate(process_terminated);
}

std::uint32_t code_address(const void* pc) {
  process_load_image();
  auto at = reinterpret_cast<std::uintptr_t>(pc);
  if (process_in_image(at)) return process_relative(at);
  // Code of a shared library: counted from that library's own load address.
  Dl_info info;
  if (dladdr(pc, &info) != 0 && info.dli_fbase != nullptr)
    return static_cast<std::uint32_t>(at - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
  return static_cast<std::uint32_t>(at);
}

void process_on_abrupt_end(void (*put_back)()) {
  for (auto& hook : abrupt_end_hooks) {
    if (hook == put_back) return;
    if (hook == nullptr) {
      hook = put_back;
      return;
    }
  }
}

void process_on_hangup(bool (*console_alone)()) { hangup_was_console_alone = console_alone; }
