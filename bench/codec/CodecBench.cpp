// Encode and decode throughput of the codec in PDUs per second, for a text of
// 70 UTF-16 units (one PDU) and one of 670 units (ten parts). Run a Release
// build: bench_codec --benchmark_counters_tabular=true
#include "../../tests/codec/TestPdus.h"
#include "engine/codec/PduCodec.h"
#include "facade/SystemSettingOp.h"
#include "recstore/DataManager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Chinese and ASCII mixed, n UTF-16 units.
std::string textOfUnits(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += i % 3 == 0 ? "a" : "\xE4\xBD\xA0";
    return text;
}

constexpr const char* kDestination = "13800138000";
constexpr std::string_view kSenderField = "0D91683108108300F0";

void encode(benchmark::State& state) {
    const std::string text = textOfUnits(static_cast<std::size_t>(state.range(0)));
    std::size_t pdus = 0;
    for (auto _ : state) {
        const std::string out = Engine::encodeSubmitPdus(kDestination, text, [] { return 7; });
        benchmark::DoNotOptimize(out.data());
        pdus += CodecTest::splitPdus(out).size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(pdus));
}

// The same with the port's reference counter in a real SQLite settings table,
// as a send loop pays it once per long message.
void encodeWithSettingStore(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "bench-codec-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temp dir");
        return;
    }
    const std::string path = dir + "/OstrelData.db";
    DataMag::ensureDatabase(path);
    DataMag::DataManager manager;
    SystemSettingOp settings(path, "");
    const std::string text = textOfUnits(static_cast<std::size_t>(state.range(0)));
    std::size_t pdus = 0;
    for (auto _ : state) {
        const std::string out = Engine::encodeSubmitPdus(kDestination, text, 1);
        pdus += CodecTest::splitPdus(out).size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(pdus));
    std::filesystem::remove_all(dir);
}

void decode(benchmark::State& state) {
    const std::string text = textOfUnits(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> delivers;
    for (const std::string& submit :
         CodecTest::splitPdus(Engine::encodeSubmitPdus(kDestination, text, [] { return 7; })))
        delivers.push_back(CodecTest::deliverForSubmit(submit, kSenderField));
    Engine::ConcatenationStore store;
    const auto now = Engine::ConcatenationStore::Clock::now();
    for (auto _ : state) {
        for (const std::string& pdu : delivers) {
            Engine::DeliverResult result = Engine::decodeDeliverPdu(pdu, store, now);
            benchmark::DoNotOptimize(result.text.data());
        }
    }
    if (store.pendingMessages() != 0)
        state.SkipWithError("message did not complete");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * delivers.size()));
}

} // namespace

BENCHMARK(encode)->Arg(70)->Arg(670);
BENCHMARK(encodeWithSettingStore)->Arg(670);
BENCHMARK(decode)->Arg(70)->Arg(670);

BENCHMARK_MAIN();
