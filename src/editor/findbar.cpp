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

namespace {

using Sci = QsciScintillaBase;

// One counting slice stays this short so that the window keeps up with the user.
constexpr qint64 SliceMilliseconds = 15;
// A search call looks at most this far, so that a slice never runs long on a huge text.
constexpr long SearchWindow = 4L << 20;
// Match starts kept for "n of m"; a text with more matches still counts them all.
constexpr std::size_t MaxKeptMatches = 1'000'000;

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
    connect(Slicer, &QTimer::timeout, this, &FindBar::CountSlice);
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
        Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
        Target->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0,
                              Target->SendScintilla(Sci::SCI_GETLENGTH));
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
    if (Target != nullptr) {
        Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
        Target->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0,
                              Target->SendScintilla(Sci::SCI_GETLENGTH));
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
    return !Done;
}

void FindBar::FinishCounting() {
    while (!Done) {
        CountSlice();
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

long FindBar::Search(long from, long to, long& matchEnd) const {
    Target->SendScintilla(Sci::SCI_SETSEARCHFLAGS, Flags());
    Target->SendScintilla(Sci::SCI_SETTARGETSTART, from);
    Target->SendScintilla(Sci::SCI_SETTARGETEND, to);
    const long found = Target->SendScintilla(Sci::SCI_SEARCHINTARGET, PatternBytes.size(),
                                             PatternBytes.constData());
    matchEnd = found >= 0 ? Target->SendScintilla(Sci::SCI_GETTARGETEND) : -1;
    return found;
}

void FindBar::Restart() {
    Slicer->stop();
    PatternBytes = Pattern->text().toUtf8();
    Found = 0;
    CountedTo = 0;
    MatchStarts.clear();
    CurrentMatch = -1;
    if (Target == nullptr) {
        return;
    }
    Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
    Target->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0,
                          Target->SendScintilla(Sci::SCI_GETLENGTH));
    Done = Pattern->text().isEmpty();
    if (Done) {
        Count->clear();
        return;
    }
    if (Regex->isChecked() && !IsValidExpression(Pattern->text().toStdString())) {
        Done = true;
        Count->setText(QStringLiteral("Invalid expression"));
        return;
    }
    // The first match shows at once; the count follows slice by slice.
    long end = 0;
    const long first = Search(0, Target->SendScintilla(Sci::SCI_GETLENGTH), end);
    if (first >= 0) {
        SelectMatch(first, end);
    }
    Slicer->start();
    ShowCount();
}

void FindBar::CountSlice() {
    const long length = Target->SendScintilla(Sci::SCI_GETLENGTH);
    const long overlap = Regex->isChecked() ? 0 : std::max<long>(PatternBytes.size() - 1, 0);
    QElapsedTimer clock;
    clock.start();
    Target->SendScintilla(Sci::SCI_SETINDICATORCURRENT, MatchIndicator);
    while (!Done && clock.elapsed() < SliceMilliseconds) {
        const long windowEnd = std::min(length, CountedTo + SearchWindow);
        long end = 0;
        const long found = Search(CountedTo, windowEnd, end);
        if (found < 0) {
            Done = windowEnd >= length;
            CountedTo = Done ? length : std::max(CountedTo + 1, windowEnd - overlap);
            continue;
        }
        ++Found;
        if (MatchStarts.size() < MaxKeptMatches) {
            MatchStarts.push_back(found);
            Target->SendScintilla(Sci::SCI_INDICATORFILLRANGE, found, std::max(end - found, 1L));
        }
        CountedTo = end > found ? end : found + 1;
        Done = CountedTo >= length;
    }
    if (Done) {
        Slicer->stop();
    }
    ShowCount();
}

void FindBar::ShowCount() {
    if (Found == 0) {
        Count->setText(Done ? QStringLiteral("No matches") : QStringLiteral("Counting..."));
        return;
    }
    const QString total =
        Done ? QString::number(Found) : QString::number(Found) + QStringLiteral("+");
    Count->setText(CurrentMatch > 0 ? QStringLiteral("%1 of %2").arg(CurrentMatch).arg(total)
                                    : total + QStringLiteral(" matches"));
}

long FindBar::MatchNumberAt(long start) const {
    const auto at = std::lower_bound(MatchStarts.begin(), MatchStarts.end(), start);
    if (at != MatchStarts.end() && *at == start) {
        return static_cast<long>(at - MatchStarts.begin()) + 1;
    }
    return -1;
}

void FindBar::SelectMatch(long start, long end) {
    Target->SendScintilla(Sci::SCI_SETSEL, end, start);
    Target->SendScintilla(Sci::SCI_SCROLLCARET);
    // The first match of a new search is match 1 before any slice has counted it.
    CurrentMatch = MatchStarts.empty() ? 1 : MatchNumberAt(start);
}

void FindBar::FindNext() {
    if (Target == nullptr || Pattern->text().isEmpty()) {
        return;
    }
    const long length = Target->SendScintilla(Sci::SCI_GETLENGTH);
    const long caret = std::max(Target->SendScintilla(Sci::SCI_GETSELECTIONSTART) + 1,
                                Target->SendScintilla(Sci::SCI_GETSELECTIONEND));
    long end = 0;
    long found = Search(std::min(caret, length), length, end);
    if (found < 0) {
        found = Search(0, length, end);
    }
    if (found >= 0) {
        SelectMatch(found, end);
    }
    ShowCount();
}

void FindBar::FindPrevious() {
    if (Target == nullptr || Pattern->text().isEmpty()) {
        return;
    }
    const long length = Target->SendScintilla(Sci::SCI_GETLENGTH);
    const long caret = Target->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long end = 0;
    long found = caret > 0 ? Search(caret, 0, end) : -1;
    if (found < 0) {
        found = Search(length, 0, end);
    }
    if (found >= 0) {
        SelectMatch(found, end);
    }
    ShowCount();
}
