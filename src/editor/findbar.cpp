#include "editor/findbar.h"

#include "editor/codeeditor.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <regex>
#include <string>
#include <string_view>

namespace {

using Sci = QsciScintillaBase;
using ByteTable = std::array<unsigned char, 256>;

// One slice stays this short so that a key press waits for no more than one of them.
constexpr qint64 SliceMilliseconds = 8;
// A search call looks at this much text at first; the window then follows the search's speed
// so that one call stays far inside a slice, whether it runs over bytes or expressions.
constexpr long FirstWindowBytes = 64L << 10;
constexpr long MinWindowBytes = 4L << 10;
constexpr long MaxWindowBytes = 16L << 20;
constexpr qint64 QuickCallNanoseconds = 1'000'000;
constexpr qint64 SlowCallNanoseconds = 4'000'000;
// Matches kept for "n of m" and stepping; a text with more matches still counts them all.
constexpr std::size_t MaxKeptMatches = 1'000'000;

constexpr ByteTable MakeFoldTable(bool foldCase) {
    ByteTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool upper = foldCase && byte >= 'A' && byte <= 'Z';
        table[static_cast<std::size_t>(byte)] =
            static_cast<unsigned char>(upper ? byte - 'A' + 'a' : byte);
    }
    return table;
}
constexpr ByteTable SameBytes = MakeFoldTable(false);
constexpr ByteTable LowerAscii = MakeFoldTable(true);

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// Horspool's search: the first start at or after `from` of the folded `pattern` in `text`,
// whose bytes are folded by `fold` as they are read; npos when there is none.
std::size_t FindFolded(std::string_view text, std::size_t from, std::string_view pattern,
                       const std::array<std::size_t, 256>& skips, const ByteTable& fold) {
    const std::size_t last = pattern.size() - 1;
    const unsigned char lastByte = Byte(pattern[last]);
    for (std::size_t at = from; at + last < text.size();) {
        const unsigned char byte = fold[Byte(text[at + last])];
        if (byte == lastByte) {
            std::size_t same = 0;
            while (same < last && fold[Byte(text[at + same])] == Byte(pattern[same])) {
                ++same;
            }
            if (same == last) {
                return at;
            }
        }
        at += skips[byte];
    }
    return std::string_view::npos;
}

// The editor searches with the standard library's expressions, which take the same syntax.
bool IsValidExpression(const std::string& pattern) {
    try {
        std::regex expression(pattern);
    } catch (const std::regex_error&) {
        return false;
    }
    return true;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    Pattern = new QLineEdit;
    Pattern->setPlaceholderText(QStringLiteral("Find"));
    Pattern->setClearButtonEnabled(true);
    Pattern->installEventFilter(this);
    MatchCase = new QCheckBox(QStringLiteral("Match case"));
    Regex = new QCheckBox(QStringLiteral("Regular expression"));
    Count = new QLabel;
    Count->setTextFormat(Qt::PlainText);
    auto* previous = new QToolButton;
    previous->setText(QStringLiteral("\u25B2"));
    previous->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    auto* next = new QToolButton;
    next->setText(QStringLiteral("\u25BC"));
    next->setToolTip(QStringLiteral("Next match (Enter, F3)"));
    auto* close = new QToolButton;
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close (Esc)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(Pattern, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(MatchCase);
    layout->addWidget(Regex);
    layout->addWidget(Count);
    layout->addWidget(close);

    Slicer = new QTimer(this);
    Slicer->setInterval(0);
    connect(Slicer, &QTimer::timeout, this, &FindBar::RunSlice);
    connect(Pattern, &QLineEdit::textChanged, this, &FindBar::Restart);
    connect(Pattern, &QLineEdit::returnPressed, this, &FindBar::FindNext);
    connect(MatchCase, &QCheckBox::toggled, this, &FindBar::Restart);
    connect(Regex, &QCheckBox::toggled, this, &FindBar::Restart);
    connect(previous, &QToolButton::clicked, this, &FindBar::FindPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::FindNext);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);
    hide();
}

void FindBar::OpenFor(CodeEditor* editor) {
    if (Target != editor && Target != nullptr) {
        ClearHighlights();
    }
    Target = editor;
    Target->SendScintilla(Sci::SCI_INDICSETSTYLE, MatchIndicator, Sci::INDIC_ROUNDBOX);
    Target->SendScintilla(Sci::SCI_INDICSETFORE, MatchIndicator, 0x00C8FF);
    Target->SendScintilla(Sci::SCI_INDICSETALPHA, MatchIndicator, 90);
    show();
    Pattern->setFocus();
    Pattern->selectAll();
    Restart();
}

void FindBar::Close() {
    Slicer->stop();
    Step = Stage::Done;
    if (Target != nullptr) {
        ClearHighlights();
        Target->setFocus();
    }
    hide();
}

void FindBar::SetPattern(const QString& pattern) {
    Pattern->setText(pattern);
}

void FindBar::SetMatchCase(bool on) {
    MatchCase->setChecked(on);
}

void FindBar::SetRegularExpression(bool on) {
    Regex->setChecked(on);
}

QString FindBar::CountText() const {
    return Count->text();
}

bool FindBar::Counting() const {
    return Step != Stage::Done;
}

void FindBar::FinishCounting() {
    while (Step != Stage::Done) {
        RunSlice();
    }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Esc belongs to the bar while it has the keyboard: it closes the bar, and does not
    // reach the window's Cancel.
    if (watched == Pattern && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            key->accept();
            return true;
        }
    }
    if (watched == Pattern && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int FindBar::Flags() const {
    int flags = MatchCase->isChecked() ? Sci::SCFIND_MATCHCASE : 0;
    if (Regex->isChecked()) {
        flags |= Sci::SCFIND_REGEXP | Sci::SCFIND_CXX11REGEX;
    }
    return flags;
}

long FindBar::Length() const {
    return Target->SendScintilla(Sci::SCI_GETLENGTH);
}

void FindBar::ClearHighlights() {
    Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
    Target->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0, Length());
}

void FindBar::Restart() {
    Slicer->stop();
    Step = Stage::Done;
    Searchable = false;
    PatternBytes = Pattern->text().toUtf8();
    Found = 0;
    CountedTo = 0;
    KnownTo = 0;
    Matches.clear();
    SelectedStart = -1;
    if (Target == nullptr) {
        return;
    }
    ClearHighlights();
    if (PatternBytes.isEmpty()) {
        Count->clear();
        return;
    }
    if (Regex->isChecked() && !IsValidExpression(PatternBytes.toStdString())) {
        Count->setText(QStringLiteral("Invalid expression"));
        return;
    }
    Searchable = true;
    PreparePattern();
    WindowBytes = FirstWindowBytes;
    SeekStart = Target->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    SeekFrom = SeekStart;
    Step = Stage::Seeking;
    // The first stretch after the caret is searched at once: a match close by shows with the
    // letter that found it. Everything else waits for the event loop.
    SeekStep();
    ShowCount();
    Slicer->start();
}

void FindBar::PreparePattern() {
    // The editor's own search decodes every character, which takes seconds over 100 MB; plain
    // patterns are looked for by their bytes instead. Like the editor's search, that folds
    // ASCII letters only.
    SearchesBytes = !Regex->isChecked();
    if (!SearchesBytes) {
        return;
    }
    const ByteTable& fold = MatchCase->isChecked() ? SameBytes : LowerAscii;
    FoldedPattern.clear();
    for (const char c : PatternBytes) {
        FoldedPattern += static_cast<char>(fold[Byte(c)]);
    }
    const std::size_t size = FoldedPattern.size();
    Skips.fill(size);
    for (std::size_t at = 0; at + 1 < size; ++at) {
        Skips[Byte(FoldedPattern[at])] = size - 1 - at;
    }
}

void FindBar::RunSlice() {
    QElapsedTimer clock;
    clock.start();
    while (Step != Stage::Done && clock.elapsed() < SliceMilliseconds) {
        if (Step == Stage::Seeking) {
            SeekStep();
        } else {
            CountStep();
        }
    }
    if (Step == Stage::Done) {
        Slicer->stop();
    }
    ShowCount();
}

void FindBar::SeekStep() {
    long next = Length();
    const Match match = FindInWindow(SeekFrom, next);
    if (match.Found()) {
        SeekFrom = match.Start;
        // F3 may have chosen a match meanwhile; it stays.
        if (SelectedStart < 0) {
            SelectMatch(match);
        }
        Step = Stage::Counting;
        return;
    }
    SeekFrom = next;
    if (SeekFrom >= Length()) {
        Step = Stage::Counting;
    }
}

void FindBar::CountStep() {
    // The way from the caret to the first match after it holds no match: no need to look again.
    if (CountedTo >= SeekStart && CountedTo < SeekFrom) {
        CountedTo = SeekFrom;
    }
    const long length = Length();
    long next = length;
    const Match match = CountedTo < length ? FindInWindow(CountedTo, next) : Match{};
    if (match.Found()) {
        Record(match);
        // Nothing after the caret: the search wraps around to the first match.
        if (SelectedStart < 0) {
            SelectMatch(match);
        }
        CountedTo = std::max(match.End, match.Start + 1);
    } else {
        CountedTo = next;
    }
    if (Matches.size() == Found) {
        KnownTo = CountedTo;
    }
    if (CountedTo >= length) {
        Step = Stage::Done;
    }
}

void FindBar::Record(const Match& match) {
    ++Found;
    if (Matches.size() < MaxKeptMatches) {
        Matches.push_back(match);
        // Painting sets other indicators current in between.
        Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
        Target->SendScintilla(Sci::SCI_INDICATORFILLRANGE, match.Start,
                              std::max(match.End - match.Start, 1L));
    }
}

FindBar::Match FindBar::FindInWindow(long from, long& next) {
    QElapsedTimer clock;
    clock.start();
    // The text may have become shorter since the search started.
    from = std::min(from, Length());
    const Match match =
        SearchesBytes ? FindBytesInWindow(from, next) : FindExpressionInWindow(from, next);
    AdaptWindow(clock.nsecsElapsed(), match.Found());
    return match;
}

FindBar::Match FindBar::FindForward(long from) {
    for (long next = from; next < Length();) {
        const Match match = FindInWindow(next, next);
        if (match.Found()) {
            return match;
        }
    }
    return {};
}

void FindBar::AdaptWindow(qint64 nanoseconds, bool found) {
    if (nanoseconds > SlowCallNanoseconds) {
        WindowBytes = std::max(WindowBytes / 2, MinWindowBytes);
    } else if (!found && nanoseconds < QuickCallNanoseconds) {
        WindowBytes = std::min(WindowBytes * 2, MaxWindowBytes);
    }
}

FindBar::Match FindBar::FindBytesInWindow(long from, long& next) const {
    const std::string_view text = Target->TextBytes();
    const auto length = static_cast<long>(text.size());
    const auto size = static_cast<long>(FoldedPattern.size());
    const long windowEnd = std::min(length, from + WindowBytes);
    // A match that starts inside the window may end after it.
    const std::string_view searched =
        text.substr(0, static_cast<std::size_t>(std::min(length, windowEnd + size - 1)));
    const std::size_t at = FindFolded(searched, static_cast<std::size_t>(from), FoldedPattern,
                                      Skips, MatchCase->isChecked() ? SameBytes : LowerAscii);
    if (at == std::string_view::npos) {
        next = windowEnd;
        return {};
    }
    return {static_cast<long>(at), static_cast<long>(at) + size};
}

FindBar::Match FindBar::FindExpressionInWindow(long from, long& next) const {
    const long length = Length();
    long windowEnd = std::min(length, from + WindowBytes);
    if (windowEnd < length) {
        // Expressions match within a line, so a window ending where a line starts cuts none of
        // their matches; only a line longer than the window is cut in its middle.
        const long lineStart = Target->SendScintilla(
            Sci::SCI_POSITIONFROMLINE, Target->SendScintilla(Sci::SCI_LINEFROMPOSITION, windowEnd));
        windowEnd = lineStart > from ? lineStart : windowEnd;
    }
    const Match match = Search(from, windowEnd);
    if (!match.Found()) {
        next = windowEnd;
    }
    return match;
}

FindBar::Match FindBar::Search(long from, long to) const {
    Target->SendScintilla(Sci::SCI_SETSEARCHFLAGS, Flags());
    Target->SendScintilla(Sci::SCI_SETTARGETSTART, from);
    Target->SendScintilla(Sci::SCI_SETTARGETEND, to);
    const long found = Target->SendScintilla(Sci::SCI_SEARCHINTARGET, PatternBytes.size(),
                                             PatternBytes.constData());
    if (found < 0) {
        return {};
    }
    return {found, Target->SendScintilla(Sci::SCI_GETTARGETEND)};
}

void FindBar::ShowCount() {
    if (Step != Stage::Done) {
        Count->setText(Found == 0 ? QStringLiteral("Counting...")
                                  : QStringLiteral("Counting... %1").arg(Found));
        return;
    }
    if (Found == 0) {
        Count->setText(QStringLiteral("No matches"));
        return;
    }
    const long number = MatchNumberAt(SelectedStart);
    Count->setText(number > 0 ? QStringLiteral("%1 of %2").arg(number).arg(Found)
                              : QStringLiteral("%1 matches").arg(Found));
}

long FindBar::MatchNumberAt(long start) const {
    const auto at = std::lower_bound(Matches.begin(), Matches.end(), start,
                                     [](const Match& match, long at) { return match.Start < at; });
    if (at != Matches.end() && at->Start == start) {
        return static_cast<long>(at - Matches.begin()) + 1;
    }
    return -1;
}

const FindBar::Match* FindBar::NextKnown(long caret) const {
    const auto at = std::lower_bound(Matches.begin(), Matches.end(), caret,
                                     [](const Match& match, long at) { return match.Start < at; });
    // The kept matches are the first ones in order: any of them after the caret is the next.
    if (at != Matches.end()) {
        return &*at;
    }
    return KnownTo >= Length() && !Matches.empty() ? &Matches.front() : nullptr;
}

const FindBar::Match* FindBar::PreviousKnown(long caret) const {
    if (caret > KnownTo) {
        return nullptr;
    }
    const auto at = std::lower_bound(Matches.begin(), Matches.end(), caret,
                                     [](const Match& match, long at) { return match.Start < at; });
    if (at != Matches.begin()) {
        return &*(at - 1);
    }
    return KnownTo >= Length() && !Matches.empty() ? &Matches.back() : nullptr;
}

void FindBar::SelectMatch(const Match& match) {
    Target->SendScintilla(Sci::SCI_SETSEL, match.End, match.Start);
    Target->SendScintilla(Sci::SCI_SCROLLCARET);
    SelectedStart = match.Start;
}

void FindBar::FindNext() {
    if (Target == nullptr || !Searchable || (Step == Stage::Done && Found == 0)) {
        return;
    }
    const long caret = std::max(Target->SendScintilla(Sci::SCI_GETSELECTIONSTART) + 1,
                                Target->SendScintilla(Sci::SCI_GETSELECTIONEND));
    if (const Match* known = NextKnown(caret)) {
        SelectMatch(*known);
    } else {
        Match match = FindForward(caret);
        if (!match.Found()) {
            match = FindForward(0);
        }
        if (match.Found()) {
            SelectMatch(match);
        }
    }
    ShowCount();
}

void FindBar::FindPrevious() {
    if (Target == nullptr || !Searchable || (Step == Stage::Done && Found == 0)) {
        return;
    }
    const long caret = Target->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    if (const Match* known = PreviousKnown(caret)) {
        SelectMatch(*known);
    } else {
        // Before the caret lies text the count has not reached: the editor searches backwards.
        Match match = caret > 0 ? Search(caret, 0) : Match{};
        if (!match.Found()) {
            match = Search(Length(), 0);
        }
        if (match.Found()) {
            SelectMatch(match);
        }
    }
    ShowCount();
}
