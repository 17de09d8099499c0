// Typing a rare word into the find bar over a 100 MB answer, one letter at a time at a
// typist's pace: how long each key press took until the window was painted with the letter
// (longest and median), the longest the GUI thread went without running a 5 ms heartbeat,
// and how long after the last letter the first match showed and the count was done.
//   editor_findbar_bench [plain|case|regex]
// Prints: keystroke_max_ms <ms> keystroke_median_ms <ms> longest_gap_ms <ms>
//         first_match_ms <ms> count_done_ms <ms> count <text>
#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "editor/highlighterlexer.h"
#include "largeresulttext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t AnswerBytes = std::size_t{100} << 20;
constexpr char RareWord[] = "zephyrine";
// A quick typist: about eight letters a second.
constexpr int TypingGapMilliseconds = 120;
// Past this the count is not waited for any longer.
constexpr qint64 CountLimitMilliseconds = 120'000;

// The answer with the rare word once, near its end, where a search from the top finds it last.
std::string AnswerWithRareWord() {
    std::string text = MakeLargeResultText(AnswerBytes);
    const std::size_t lineStart = text.find("\r\n", text.size() / 10 * 9) + 2;
    text.insert(lineStart, std::string("    \"note\" : \"") + RareWord + "\",\r\n");
    return text;
}

// Takes the time when the window has been painted, flushed included, with the find field
// showing the letter typed last.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& window, QLineEdit& field) : Window(window), Field(field) {
        Window.installEventFilter(this);
        Field.installEventFilter(this);
    }
    void Arm(const QString& expected) {
        Expected = expected;
        FieldPainted = false;
        Painted = false;
        Clock.start();
    }
    bool Done() const { return Painted; }
    qint64 Milliseconds() const { return Elapsed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &Field && event->type() == QEvent::Paint && Field.text() == Expected) {
            FieldPainted = true;
        }
        if (watched == &Window && event->type() == QEvent::UpdateRequest) {
            static_cast<QObject&>(Window).event(event);
            if (FieldPainted && !Painted) {
                Painted = true;
                Elapsed = Clock.elapsed();
            }
            return true;
        }
        return false;
    }

private:
    QWidget& Window;
    QLineEdit& Field;
    QString Expected;
    QElapsedTimer Clock;
    bool FieldPainted = false;
    bool Painted = false;
    qint64 Elapsed = 0;
};

void RunEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Type(QLineEdit& field, char letter) {
    const QString text(QChar::fromLatin1(letter));
    const int key = Qt::Key_A + (letter - 'a');
    QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

int main(int argc, char* argv[]) {
    const char* mode = argc > 1 ? argv[1] : "plain";
    if (std::strcmp(mode, "plain") != 0 && std::strcmp(mode, "case") != 0 &&
        std::strcmp(mode, "regex") != 0) {
        std::fprintf(stderr, "usage: %s [plain|case|regex]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // The result view as the answer pane sets it up: read only, coloured by the lexer.
    QWidget window;
    auto* editor = new CodeEditor;
    editor->setReadOnly(true);
    RequestHighlighter highlighter;
    auto* lexer = new HighlighterLexer(highlighter, editor);
    lexer->setEditorFont(editor->font());
    editor->setLexer(lexer);
    auto* bar = new FindBar;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(editor, 1);
    layout->addWidget(bar);
    window.resize(1200, 750);
    {
        const std::string answer = AnswerWithRareWord();
        editor->ShowDocument(editor->MakeDocument(answer));
    }
    window.show();
    bar->SetMatchCase(std::strcmp(mode, "case") == 0);
    bar->SetRegularExpression(std::strcmp(mode, "regex") == 0);
    bar->OpenFor(editor);
    RunEventsFor(200);

    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceBeat.restart()); });
    sinceBeat.start();
    heartbeat.start();

    auto* field = bar->findChild<QLineEdit*>();
    PaintWatch watch(window, *field);
    std::vector<qint64> keystrokes;
    QString typed;
    QElapsedTimer sinceLastLetter;
    for (const char* letter = RareWord; *letter != '\0'; ++letter) {
        typed += QChar::fromLatin1(*letter);
        watch.Arm(typed);
        sinceLastLetter.start();
        Type(*field, *letter);
        while (!watch.Done()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        keystrokes.push_back(watch.Milliseconds());
        if (letter[1] != '\0') {
            RunEventsFor(TypingGapMilliseconds);
        }
    }
    qint64 firstMatch = -1;
    while ((firstMatch < 0 || bar->Counting()) &&
           sinceLastLetter.elapsed() < CountLimitMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (firstMatch < 0 && editor->selectedText() == typed) {
            firstMatch = sinceLastLetter.elapsed();
        }
    }
    const qint64 countDone = bar->Counting() ? -1 : sinceLastLetter.elapsed();
    longestGap = std::max(longestGap, sinceBeat.elapsed());

    std::vector<qint64> sorted = keystrokes;
    std::sort(sorted.begin(), sorted.end());
    std::printf("mode %s keystroke_max_ms %lld keystroke_median_ms %lld longest_gap_ms %lld "
                "first_match_ms %lld count_done_ms %lld count \"%s\"\n",
                mode, static_cast<long long>(sorted.back()),
                static_cast<long long>(sorted[sorted.size() / 2]),
                static_cast<long long>(longestGap), static_cast<long long>(firstMatch),
                static_cast<long long>(countDone), qPrintable(bar->CountText()));
    std::printf("keystrokes_ms");
    for (const qint64 time : keystrokes) {
        std::printf(" %lld", static_cast<long long>(time));
    }
    std::printf("\n");
    return 0;
}
