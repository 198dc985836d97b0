// The costs that depend on a text's length, measured over lengths that grow by 4: the bubble
// split of a line (linear: the time per byte stays flat from 1 KB to 256 KB) and the redaction
// of a log text with a nested, escaped webhook URL in every 200 bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/services/Redact.h"
#include "game/dialogue/LineFit.h"

namespace {

std::string Line(size_t bytes) {
    std::string line;
    while (line.size() < bytes) line += "Anh nhớ em nhiều lắm, em có biết không? ";
    return line.substr(0, bytes);
}

void BubbleSplit(benchmark::State& state) {
    const std::string line = Line(static_cast<size_t>(state.range(0)));
    const kemora::BubbleFit fit;
    for (auto _ : state) benchmark::DoNotOptimize(kemora::SplitForBubbles(line, fit));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BubbleSplit)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond);

void RedactText(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += "post failed: https://example.com/r?next=https%3A%2F%2Fdiscord.com%2Fapi%2Fwebhooks%2F1234567890123456789"
                "%2FAbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCdEfGhIjKlMnOpQrStUvWxYz012345 and more words here; ";
    for (auto _ : state) benchmark::DoNotOptimize(kemora::Redact::Text(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(RedactText)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
