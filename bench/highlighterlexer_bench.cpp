#include "editor/highlighterlexer.h"
#include "largeresulttext.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <memory>
#include <string>

namespace {

using Sci = QsciScintillaBase;

constexpr std::size_t TextSize = 100u * 1000 * 1000;
constexpr long ScreenLines = 60;

// The result editor holding a 100 MB result text, built once for all benchmarks.
class LargeResultEditor {
public:
    LargeResultEditor() : Lexer(new HighlighterLexer(Highlighter, &Editor)) {
        Editor.setUtf8(true);
        Lexer->setShowsAnswer(true);
        Editor.setLexer(Lexer);
        Editor.SendScintilla(Sci::SCI_SETTEXT, MakeLargeResultText(TextSize).c_str());
        Editor.setReadOnly(true);
    }

    long LineStart(long line) const {
        return Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    }
    long LineCount() const { return Editor.SendScintilla(Sci::SCI_GETLINECOUNT); }
    long Length() const { return Editor.SendScintilla(Sci::SCI_GETLENGTH); }

    // Marks everything from start on as unstyled and lets the lexer style up to end, as a
    // repaint does.
    void Style(long start, long end) {
        Editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(start), end);
    }

private:
    RequestHighlighter Highlighter;
    QsciScintilla Editor;
    HighlighterLexer* Lexer;
};

LargeResultEditor& SharedEditor() {
    static LargeResultEditor editor;
    return editor;
}

void BM_LexerStylesFirstScreen(benchmark::State& state) {
    LargeResultEditor& editor = SharedEditor();
    const long screenEnd = editor.LineStart(ScreenLines);
    for (auto _ : state)
        editor.Style(0, screenEnd);
}

// A screen in the middle of the text, after everything above it has been styled once.
void BM_LexerStylesMiddleScreen(benchmark::State& state) {
    LargeResultEditor& editor = SharedEditor();
    editor.Style(0, -1);
    const long firstLine = editor.LineCount() / 2;
    const long screenStart = editor.LineStart(firstLine);
    const long screenEnd = editor.LineStart(firstLine + ScreenLines);
    for (auto _ : state)
        editor.Style(screenStart, screenEnd);
}

// What jumping to the end of a freshly shown text costs.
void BM_LexerStylesWholeText(benchmark::State& state) {
    LargeResultEditor& editor = SharedEditor();
    for (auto _ : state)
        editor.Style(0, -1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * editor.Length());
}

} // namespace

BENCHMARK(BM_LexerStylesFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LexerStylesMiddleScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LexerStylesWholeText)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
