// The time of one GetDoc request in-process: the same JSON request that serve-load sends,
// run by the host's request runner with no HTTP, for the ratio server / in-process.
//
//   SORREL_BENCH_REQUEST=request.json SORREL_BENCH_DATABASE=demo.db getdoc-inprocess [flags]
// (--benchmark_min_time=SECONDS for a longer run than the default half second)
// Holds the database open as the server does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "db/backend.h"
#include "frame/env.h"
#include "host/invoke_request.h"
#include "quizbox/dm.h"
#include "webutls/web_utls.h"

namespace {

std::string RequestText() {
  const char* file = std::getenv("SORREL_BENCH_REQUEST");
  std::stringstream text;
  if (file != nullptr) text << std::ifstream(file).rdbuf();
  return text.str();
}

void BM_InvokeInProcess(benchmark::State& state) {
  sorrel::RegisterWebUtls();
  sorrel::RegisterDm();
  const std::string request = RequestText();
  if (request.empty()) {
    state.SkipWithError("SORREL_BENCH_REQUEST names no request file");
    return;
  }
  const char* database = std::getenv("SORREL_BENCH_DATABASE");
  const auto held = sorrel::db::HoldDatabaseOpen(
      std::string("Data Source=") + (database ? database : ""), sorrel::Env::Default());
  for (auto _ : state) {
    const auto outcome = sorrel::host::RunInvokeRequest(request, sorrel::Env::Default());
    if (outcome.status != sorrel::host::InvokeStatus::kOk || outcome.response.contains("error")) {
      state.SkipWithError(outcome.response.dump().c_str());
      return;
    }
  }
}
BENCHMARK(BM_InvokeInProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
