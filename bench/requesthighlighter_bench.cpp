#include "editor/requesthighlighter.h"
#include "largeresulttext.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

constexpr std::size_t TextSize = 100u * 1000 * 1000;

const std::string& LargeResultText() {
    static const std::string text = MakeLargeResultText(TextSize);
    return text;
}

// Hands every line, line break excluded, to visit together with its index.
template <typename Visit> void ForEachLine(std::string_view text, Visit visit) {
    int index = 0;
    for (std::size_t start = 0;; ++index) {
        const std::size_t lineFeed = text.find('\n', start);
        std::string_view line = text.substr(
            start, lineFeed == std::string_view::npos ? std::string_view::npos : lineFeed - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        visit(line, index);
        if (lineFeed == std::string_view::npos)
            return;
        start = lineFeed + 1;
    }
}

// Scans the text top to bottom the way the editor does it from scratch.
std::size_t TokenizeText(RequestHighlighter& highlighter, std::string_view text) {
    std::size_t checksum = 0;
    highlighter.ResetState();
    ForEachLine(text, [&](std::string_view line, int index) {
        for (highlighter.BeginLine(line, index); !highlighter.AtLineEnd(); highlighter.NextToken())
            checksum += highlighter.TokenExtent().Length *
                        static_cast<std::size_t>(highlighter.TokenKind());
        checksum += static_cast<std::size_t>(highlighter.State());
    });
    return checksum;
}

void BM_TokenizeLargeResultText(benchmark::State& state) {
    const std::string& text = LargeResultText();
    RequestHighlighter highlighter;
    for (auto _ : state)
        benchmark::DoNotOptimize(TokenizeText(highlighter, text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(text.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_TokenizeLargeResultText)->Unit(benchmark::kMillisecond)->MinTime(3.0);
