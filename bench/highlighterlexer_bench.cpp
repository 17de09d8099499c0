#include "editor/highlighterlexer.h"
#include "largeresulttext.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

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

// A laid-out JSON array of records of 18 lines, `lines` lines in all, shown without styles and
// with its fold levels set, as a large answer is once its levels are in.
class FoldedEditor {
public:
    explicit FoldedEditor(long lines) {
        std::string text = "[\r\n";
        std::vector<int> levels{Sci::SC_FOLDLEVELBASE | Sci::SC_FOLDLEVELHEADERFLAG};
        while (static_cast<long>(levels.size()) + 18 < lines) {
            text += "  {\r\n";
            levels.push_back((Sci::SC_FOLDLEVELBASE + 1) | Sci::SC_FOLDLEVELHEADERFLAG);
            for (int member = 0; member < 16; ++member) {
                text += "    \"name\" : \"Item 12345\",\r\n";
                levels.push_back(Sci::SC_FOLDLEVELBASE + 2);
            }
            text += "  },\r\n";
            levels.push_back(Sci::SC_FOLDLEVELBASE + 2);
        }
        text += "]\r\n";
        Editor.SendScintilla(Sci::SCI_SETTEXT, text.c_str());
        Document = Editor.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
        Editor.SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, Document);
        for (std::size_t line = 0; line < levels.size(); ++line)
            Editor.SendScintilla(Sci::SCI_SETFOLDLEVEL, line, static_cast<long>(levels[line]));
    }
    ~FoldedEditor() { Editor.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, Document); }

    // Shows another document and this one again, as the result view does going from one
    // answer to another and back: nothing is folded.
    void ShowAgain() {
        Editor.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
        Editor.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, Document);
    }
    void Toggle(long line) {
        Editor.SendScintilla(Sci::SCI_TOGGLEFOLD, static_cast<unsigned long>(line));
    }

private:
    QsciScintilla Editor;
    void* Document = nullptr;
};

// The first fold after a document is shown: the editor component sets up what it keeps per line
// for folding, for every line of the document.
void BM_FirstFoldOfAShownDocument(benchmark::State& state) {
    FoldedEditor editor(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        editor.ShowAgain();
        state.ResumeTiming();
        editor.Toggle(1);
    }
}

// Folding and unfolding the block that holds every line but two, once folding is set up.
void BM_FoldAndUnfoldTheTopBlock(benchmark::State& state) {
    FoldedEditor editor(state.range(0));
    editor.Toggle(1);
    editor.Toggle(1);
    for (auto _ : state) {
        editor.Toggle(0);
        editor.Toggle(0);
    }
}

} // namespace

BENCHMARK(BM_FirstFoldOfAShownDocument)
    ->Arg(50000)
    ->Arg(400000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FoldAndUnfoldTheTopBlock)
    ->Arg(50000)
    ->Arg(400000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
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
