// Profile store: durable single writes (each its own committed transaction, no
// batching) and reads of 10,000 keys. Target: at least 20,000 writes per second.

#include "engine/core/log.hpp"
#include "engine/store/profile_store.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times set() and get() on a store in a temporary file, one call per key. Each benchmark deletes
// leftovers, prepares its keys and opens the store before the clock starts, then deletes the file
// afterwards.
constexpr int kKeys = 10000;

std::filesystem::path bench_file() {
    // The process id keeps two runs at the same time from sharing a file.
    return std::filesystem::temp_directory_path() / ("zolvek-bench-store-" + std::to_string(::getpid()) + ".sqlite");
}

void remove_store(const std::filesystem::path& f) {
    std::error_code ec;
    // SQLite's write-ahead log and shared-memory files go with the database, so no old log meets a
    // new file. The error code overload makes a missing file no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(f.string() + suffix, ec);
}

std::vector<std::string> make_keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("key" + std::to_string(i));
    return keys;
}

void BM_StoreWrites10k(benchmark::State& state) {
    const auto file = bench_file();
    remove_store(file);
    const auto keys = make_keys();
    zk::ProfileStore store(file);
    if (!store.is_open()) {
        state.SkipWithError(store.error().c_str());
        return;
    }
    // Shifts the values by one on each pass, so no write repeats what its key already holds: key5
    // gets 5, then 6.
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i)
            if (!store.set(keys[static_cast<size_t>(i)], i + round)) state.SkipWithError(store.error().c_str());
        ++round;
    }
    state.counters["writes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kKeys, benchmark::Counter::kIsRate);
    remove_store(file);
}
// Wall time also counts waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_StoreWrites10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreReads10k(benchmark::State& state) {
    const auto file = bench_file();
    remove_store(file);
    const auto keys = make_keys();
    zk::ProfileStore store(file);
    if (!store.is_open()) {
        state.SkipWithError(store.error().c_str());
        return;
    }
    // Filled before the loop, so every timed read looks up a key that was written.
    for (int i = 0; i < kKeys; ++i) store.set(keys[static_cast<size_t>(i)], i);
    long long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) sum += store.get(keys[static_cast<size_t>(i)]);
    }
    // Using the sum keeps the compiler from discarding the reads.
    benchmark::DoNotOptimize(sum);
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kKeys, benchmark::Counter::kIsRate);
    remove_store(file);
}
BENCHMARK(BM_StoreReads10k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
