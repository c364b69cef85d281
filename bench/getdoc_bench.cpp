// getdoc-bench [benchmark flags], in $GETDOC_BENCH_DIR (default /tmp/getdoc-bench): GetDoc of a 100 MiB document in-process (no
// HTTP, no process start) against its parts measured in the same run: the expansion of the
// stored form alone, writing the expanded bytes to a file, and the MD5 of the written file
// alone (the yardstick: GetDoc must hash what it writes). GetDoc runs twice: as it goes for a
// document of this size (in pieces, on two cores), and with the large-value threshold above
// the document (the whole-buffer path of small documents).
//
// The document: half text-like lines, half random bytes (as bench/large_document_bench.sh),
// stored compressed as the published content of a demo document. Each GetDoc runs as a page
// does: a new object, the connection, the document's record, the procedure, the file, the
// hash and the view event. The target file is removed (untimed) before each run, so that
// every run writes it. bench/getdoc_bench.sh prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

#include "codecs/md5.h"
#include "codecs/posix_file.h"
#include "codecs/zt_zip.h"
#include "db/large_value.h"
#include "db/sqlite/sqlite_database.h"
#include "frame/env.h"
#include "refdb/reference_database.h"
#include "webutls/web_utls.h"

namespace {

constexpr size_t kDocumentSize = size_t{100} << 20;
constexpr const char* kDocument = "20150201000000002";  // a published demo document
constexpr const char* kUser = "20150101000000001";

std::string MixedContent(size_t size) {
  static const char* const kWords[] = {"Dokument", "Freigabe", "approval", "version", "the",
                                       "of", "and", "Pr\xC3\xBC" "fung", "Abteilung", "quality",
                                       "manual", "procedure", "2015", "contract", "invoice"};
  std::mt19937 random(7);
  std::string out;
  out.reserve(size);
  while (out.size() < size / 2) {
    const int words = 4 + static_cast<int>(random() % 11);
    for (int i = 0; i < words; ++i) out += std::string(i ? " " : "") + kWords[random() % std::size(kWords)];
    out += ".\r\n";
  }
  while (out.size() < size) out.push_back(static_cast<char>(random()));
  return out;
}

std::string HashOf(const std::string& bytes) {
  sorrel::TMD5Context context;
  sorrel::MD5Init(context);
  sorrel::MD5Update(context, bytes.data(), bytes.size());
  return sorrel::MD5DigestToStr(sorrel::MD5Final(context));
}

struct Fixture {
  std::string folder;
  std::string connection;
  std::string stored;
  std::string target;  // what GetDoc writes: the demo's mask "%n (%id)" + ".txt"
  std::string plain_target;

  explicit Fixture(std::string work) : folder(std::move(work)) {
    std::filesystem::create_directories(folder + "/docs");
    const std::string file = folder + "/getdoc-bench.db";
    std::filesystem::remove(file);
    sorrel::refdb::CreateDemoDatabase(file, sorrel::Env::Default());
    connection = sorrel::refdb::ConnectionStringFor(file);
    const std::string content = MixedContent(kDocumentSize);
    stored = sorrel::CompressStream(content);
    auto database = sorrel::db::SqliteDatabase::Open(file, sorrel::db::SqliteDatabase::OpenMode::kExisting,
                                                     sorrel::Env::Default(), "bench");
    using sorrel::db::Value;
    database->Exec("UPDATE DocumentPublished SET DocumentBinary = ?, SizeOrg = ?, SizeComp = ?, Hash = ? "
                   "WHERE DocumentID = ?",
                   {Value::Blob(stored), Value::Integer(static_cast<int64_t>(content.size())),
                    Value::Integer(static_cast<int64_t>(stored.size())),
                    Value::Text(HashOf(content)), Value::Text(kDocument)});
    plain_target = folder + "/docs/plain.bin";
  }
};

Fixture* fixture = nullptr;

// Runs GetDoc with the given threshold of large values, restoring the default afterwards.
void RunGetDoc(benchmark::State& state, size_t threshold) {
  sorrel::db::SetLargeValueSizes(threshold, sorrel::db::kDefaultLargeValuePieceSize);
  const std::string docpath = fixture->folder + "/docs/";
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(docpath)) std::filesystem::remove(entry);
    state.ResumeTiming();
    sorrel::TWebUtls web(sorrel::Env::Default());
    web.Put("ConStr", sorrel::Variant::Text(fixture->connection));
    web.Put("userid", sorrel::Variant::Text(kUser));
    web.Put("DocumentID", sorrel::Variant::Text(kDocument));
    sorrel::Args args{sorrel::Variant::Text(docpath), sorrel::Variant::Text("")};
    benchmark::DoNotOptimize(web.Call("GetDoc", args));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDocumentSize));
  sorrel::db::SetLargeValueSizes(sorrel::db::kDefaultLargeValueThreshold,
                                 sorrel::db::kDefaultLargeValuePieceSize);
}

void BM_GetDoc(benchmark::State& state) { RunGetDoc(state, sorrel::db::kDefaultLargeValueThreshold); }

void BM_GetDocWhole(benchmark::State& state) { RunGetDoc(state, sorrel::kMaxContentSize + 1); }

// The MD5 of the file GetDoc writes, read back from the page cache.
void BM_HashFile(benchmark::State& state) {
  const auto expanded = sorrel::ExpandToBuffer(fixture->stored, sorrel::kMaxContentSize, kDocumentSize);
  sorrel::WriteWholeFile(fixture->plain_target, expanded.view());
  for (auto _ : state) benchmark::DoNotOptimize(sorrel::MD5File(fixture->plain_target));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDocumentSize));
}

void BM_Expand(benchmark::State& state) {
  for (auto _ : state) {
    auto expanded = sorrel::ExpandToBuffer(fixture->stored, sorrel::kMaxContentSize, kDocumentSize);
    benchmark::DoNotOptimize(expanded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDocumentSize));
}

void BM_WriteFile(benchmark::State& state) {
  const auto expanded = sorrel::ExpandToBuffer(fixture->stored, sorrel::kMaxContentSize, kDocumentSize);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(fixture->plain_target);
    state.ResumeTiming();
    sorrel::WriteWholeFile(fixture->plain_target, expanded.view());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDocumentSize));
}

BENCHMARK(BM_GetDoc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDocWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const char* work = std::getenv("GETDOC_BENCH_DIR");
  benchmark::Initialize(&argc, argv);
  Fixture setup(work != nullptr ? work : "/tmp/getdoc-bench");
  fixture = &setup;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
