// The run-time error report: fatal signals, an allocation failure and
// std::terminate end in "Runtime error: <code> PC=<high>:<low>" in "$door.err"
// and exit code 99, with the code address counted from the program's load
// address; the ignored signals and the hang-up flag.
#include <dlfcn.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "kit/dos/failure.h"
#include "platform/process.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/kit_test.h"

namespace {

using ::testing::ExitedWithCode;

class RuntimeErrorTest : public KitTest {
 protected:
  // The code and address of the report in the last "$door.err" entry; code -1 when there is none.
  struct Report {
    int code = -1;
    std::uint32_t address = 0;
  };
  Report last_report() {
    std::vector<std::string> lines = file_lines(dir + "/$door.err");
    Report r;
    unsigned high = 0, low = 0;
    if (!lines.empty() &&
        std::sscanf(lines.back().c_str(), " Runtime error: %d PC=%4X:%4X", &r.code, &high, &low) == 3)
      r.address = (high << 16) | low;
    return r;
  }
};

// The distance of a code address from the load address of the object holding it.
std::uint32_t offset_in_object(const void* code) {
  Dl_info info;
  if (dladdr(code, &info) == 0) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

// True when a reported address lies in this program's own code.
bool in_this_program(std::uint32_t address) {
  if (address == 0) return false;
  Dl_info self, at;
  dladdr(reinterpret_cast<const void*>(&offset_in_object), &self);
  const void* code = static_cast<const char*>(self.dli_fbase) + address;
  return dladdr(code, &at) != 0 && at.dli_fbase == self.dli_fbase;
}

// Not null, so that the undefined-behaviour checks leave the fault to the hardware.
int* volatile no_object = reinterpret_cast<int*>(64);
volatile int zero = 0;

[[gnu::noinline]] void write_to_no_object() { *no_object = 1; }

TEST_F(RuntimeErrorTest, AMemoryFaultReportsCode216AtTheFaultingCode) {
  EXPECT_EXIT(
      {
        install_runtime_traps(runtime_error_exit);
        write_to_no_object();
      },
      ExitedWithCode(99), "");
  Report r = last_report();
  EXPECT_EQ(r.code, 216);
  std::uint32_t function = offset_in_object(reinterpret_cast<const void*>(&write_to_no_object));
  // The faulting store lies a few instructions into the function (further in an instrumented build).
  EXPECT_GE(r.address, function);
  EXPECT_LT(r.address, function + 512);
}

TEST_F(RuntimeErrorTest, FatalSignalsHaveTheirCodes) {
  struct Case {
    int signal;
    int code;
  };
  constexpr Case cases[] = {{SIGSEGV, 216}, {SIGBUS, 216}, {SIGILL, 216}, {SIGABRT, 217}, {SIGFPE, 207}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    EXPECT_EXIT(
        {
          install_runtime_traps(runtime_error_exit);
          raise(c.signal);
        },
        ExitedWithCode(99), "");
    Report r = last_report();
    EXPECT_EQ(r.code, c.code);
    // Raised inside the C library: the address is the program's call into it.
    EXPECT_TRUE(in_this_program(r.address)) << std::hex << r.address;
  }
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers end these first with their own reports

TEST_F(RuntimeErrorTest, IntegerDivisionByZeroReportsCode200) {
  EXPECT_EXIT(
      {
        install_runtime_traps(runtime_error_exit);
        std::exit(100 / zero);
      },
      ExitedWithCode(99), "");
  EXPECT_EQ(last_report().code, 200);
}

TEST_F(RuntimeErrorTest, AnAllocationFailureReportsHeapOverflow203) {
  EXPECT_EXIT(
      {
        install_runtime_traps(runtime_error_exit);
        void* p = ::operator new(SIZE_MAX / 4);
        std::exit(p != nullptr ? 1 : 2);
      },
      ExitedWithCode(99), "");
  Report r = last_report();
  EXPECT_EQ(r.code, 203);
  EXPECT_TRUE(in_this_program(r.address)) << std::hex << r.address;
}

#endif

TEST_F(RuntimeErrorTest, TerminateReportsCode217) {
  EXPECT_EXIT(
      {
        install_runtime_traps(runtime_error_exit);
        std::terminate();
      },
      ExitedWithCode(99), "");
  Report r = last_report();
  EXPECT_EQ(r.code, 217);
  EXPECT_TRUE(in_this_program(r.address)) << std::hex << r.address;
}

// A handler that faults itself: the second trap must end the process, not start the report again.
void faulting_handler(int, std::uint32_t) {
  std::FILE* f = std::fopen("entered", "a");
  if (f != nullptr) {
    std::fputs("x", f);
    std::fclose(f);
  }
  write_to_no_object();
}

TEST_F(RuntimeErrorTest, AFaultInsideTheReportEndsTheProcessWith99) {
  EXPECT_EXIT(
      {
        install_runtime_traps(faulting_handler);
        raise(SIGSEGV);
      },
      ExitedWithCode(99), "");
  EXPECT_EQ(read_file("entered"), "x");
}

TEST_F(RuntimeErrorTest, BreakAndPipeSignalsAreIgnoredAndHangUpIsRemembered) {
  EXPECT_EXIT(
      {
        install_runtime_traps(runtime_error_exit);
        bool before = hangup_received();
        raise(SIGINT);
        raise(SIGQUIT);
        raise(SIGPIPE);
        raise(SIGHUP);
        std::exit(!before && hangup_received() ? 7 : 8);
      },
      ExitedWithCode(7), "");
}

}  // namespace
