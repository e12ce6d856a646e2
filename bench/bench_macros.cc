// Macro expansion, in texts per second, beside the cost of copying the same text.
//
// The common case, a text with neither "$" nor "@", should cost little more than
// the copy: two searches and no scan of the table.
#include <benchmark/benchmark.h>

#include <string_view>

#include "door/door_state.h"
#include "kit/console/macros.h"
#include "kit/host/call_state.h"
#include "platform/memory/memory_clock.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_line.h"

namespace {

constexpr std::string_view PlainText =
    "The file you asked for is on its way; please start your download now.";
constexpr std::string_view PromptText = "$YELLOW$Do you want to download ZELVAN.ZIP? $GREEN$(Enter=yes) ";
constexpr std::string_view ManyMacros =
    "$RED$$FIRST$ @USER@ of @CITY@: $TIME$ min left, @TIMEUSED@ used, @BYTELIMIT@ "
    "@SYSDATE@ @SYSTIME@ $GREEN$@SECURITY@ @X0E$5W$ $DEFAULT$";

// A caller with colour on the in-memory platform, with data behind the macros.
void setup_kit() {
  memory_clock_install(LocalTime{1991, 11, 28, 14, 5, 0, 0});
  memory_console_install();
  memory_line_install();
  reset_door_state();
  call.graphics = true;
  set_text(call.first_name, "JOHN");
  set_text(call.full_name, "JOHN DOE");
  set_record_text(call.user.bytes, UsCity, 24, "SPRINGFIELD, IL");
  set_record_word(call.exchange.bytes, ExMinutesAllowed, 60);
  set_record_word(call.exchange.bytes, ExLoginMinute, 14 * 60);
  set_record_word(call.exchange.bytes, ExDownloadK, 1024);
  call.security_level = 110;
}

constexpr MacroArguments Arguments{.word5 = 12345};

void run_expand(benchmark::State& state, std::string_view text) {
  setup_kit();
  for (auto _ : state) {
    ShortString s = short_text(text);
    expand_macros(s, Arguments);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void run_copy(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    ShortString s = short_text(text);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CopyPlainText(benchmark::State& state) { run_copy(state, PlainText); }
void BM_ExpandPlainText(benchmark::State& state) { run_expand(state, PlainText); }
void BM_CopyPrompt(benchmark::State& state) { run_copy(state, PromptText); }
void BM_ExpandPrompt(benchmark::State& state) { run_expand(state, PromptText); }
// The same prompt through the passes alone: what the one pass gains.
void BM_ExpandPromptByThePasses(benchmark::State& state) {
  set_macro_one_pass(false);
  run_expand(state, PromptText);
  set_macro_one_pass(true);
}
void BM_CopyDozenMacros(benchmark::State& state) { run_copy(state, ManyMacros); }
void BM_ExpandDozenMacros(benchmark::State& state) { run_expand(state, ManyMacros); }

}  // namespace

BENCHMARK(BM_CopyPlainText);
BENCHMARK(BM_ExpandPlainText);
BENCHMARK(BM_CopyPrompt);
BENCHMARK(BM_ExpandPrompt);
BENCHMARK(BM_ExpandPromptByThePasses);
BENCHMARK(BM_CopyDozenMacros);
BENCHMARK(BM_ExpandDozenMacros);
BENCHMARK_MAIN();
