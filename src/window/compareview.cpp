#include "window/compareview.h"

#include "compare/alignedtexts.h"
#include "editor/codeeditor.h"
#include "window/commandaction.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <new>

namespace {

constexpr int LineNumberMargin = 0;

// "3 changed, 1 added, 2 removed", naming only what there is.
QString SummaryText(const DiffSummary& summary) {
    if (summary.Same()) {
        return QStringLiteral("The two answers are the same");
    }
    QStringList parts;
    const std::pair<std::size_t, const char*> counts[] = {{summary.Changed, "%1 changed"},
                                                          {summary.Added, "%1 added"},
                                                          {summary.Removed, "%1 removed"}};
    for (const auto& [count, text] : counts) {
        if (count > 0) {
            parts.append(QString::fromLatin1(text).arg(count));
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// What the comparison's thread hands the window: the rows, and the aligned texts already in
// documents of the two editors.
struct CompareView::Comparison {
    LineDiff Diff;
    EditorDocument LeftDocument;
    EditorDocument RightDocument;
    bool OutOfMemory = false;
};

CompareView::CompareView(QWidget* parent) : QWidget(parent) {
    LeftTitle = new QLabel;
    LeftTitle->setObjectName(QStringLiteral("compare_left_title"));
    RightTitle = new QLabel;
    RightTitle->setObjectName(QStringLiteral("compare_right_title"));
    Left = new CodeEditor;
    Left->setObjectName(QStringLiteral("compare_left_view"));
    Right = new CodeEditor;
    Right->setObjectName(QStringLiteral("compare_right_view"));
    SummaryLabel = new QLabel;
    SummaryLabel->setObjectName(QStringLiteral("compare_summary"));
    for (QLabel* label : {LeftTitle, RightTitle, SummaryLabel}) {
        label->setContentsMargins(4, 2, 4, 2);
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LeftTitle, 0, 0);
    layout->addWidget(RightTitle, 0, 1);
    layout->addWidget(Left, 1, 0);
    layout->addWidget(Right, 1, 1);
    layout->addWidget(SummaryLabel, 2, 0, 1, 2);

    SetUpSide(*Left);
    SetUpSide(*Right);
    ScrollTogether();
    BuildCommands();
    Workers.setMaxThreadCount(1);
}

CompareView::~CompareView() {
    // A result still on its way holds documents of the editors: it goes before they do.
    Workers.waitForDone();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void CompareView::SetUpSide(CodeEditor& editor) {
    editor.setReadOnly(true);
    const std::pair<int, QColor> markers[] = {{ChangedMarker, QColor(255, 244, 204)},
                                              {RemovedMarker, QColor(255, 221, 221)},
                                              {AddedMarker, QColor(221, 244, 221)},
                                              {GapMarker, QColor(236, 236, 236)}};
    for (const auto& [marker, colour] : markers) {
        editor.markerDefine(QsciScintilla::Background, marker);
        editor.setMarkerBackgroundColor(colour, marker);
    }
    // The margin numbers each answer's own lines, not the rows: a text margin, drawn in the
    // colours and font of line numbers.
    editor.setMarginType(LineNumberMargin, QsciScintilla::TextMarginRightJustified);
    const long style = editor.SendScintilla(QsciScintillaBase::SCI_ALLOCATEEXTENDEDSTYLES, 1L);
    editor.SendScintilla(QsciScintillaBase::SCI_MARGINSETSTYLEOFFSET, style);
    const auto copy = [&editor, style](unsigned int get, unsigned int set) {
        editor.SendScintilla(set, static_cast<unsigned long>(style),
                             editor.SendScintilla(get, QsciScintillaBase::STYLE_LINENUMBER));
    };
    copy(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::SCI_STYLESETFORE);
    copy(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::SCI_STYLESETBACK);
    copy(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL,
         QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL);
    editor.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, static_cast<unsigned long>(style),
                         editor.font().family().toUtf8().constData());
}

void CompareView::ScrollTogether() {
    // Both sides have a line for every row, so the same position shows the same rows.
    connect(Left->verticalScrollBar(), &QScrollBar::valueChanged, Right->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(Right->verticalScrollBar(), &QScrollBar::valueChanged, Left->verticalScrollBar(),
            &QScrollBar::setValue);
    for (CodeEditor* side : {Left, Right}) {
        connect(side->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &CompareView::NumberRowsOnScreen);
        side->viewport()->installEventFilter(this);
    }
}

bool CompareView::eventFilter(QObject* watched, QEvent* event) {
    // A taller view shows rows that were not on screen before.
    if (event->type() == QEvent::Resize) {
        NumberRowsOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void CompareView::BuildCommands() {
    Command.NextDifference =
        MakeCommand(this, {"compare_next_difference", "&Next Difference",
                           "Go to the next difference", QKeySequence(Qt::Key_F8), nullptr, false});
    Command.PreviousDifference =
        MakeCommand(this, {"compare_previous_difference", "&Previous Difference",
                           "Go to the previous difference", QKeySequence(Qt::SHIFT | Qt::Key_F8),
                           nullptr, false});
    connect(Command.NextDifference, &QAction::triggered, this, [this] { GoToDifference(true); });
    connect(Command.PreviousDifference, &QAction::triggered, this,
            [this] { GoToDifference(false); });
}

void CompareView::Compare(const QString& leftTitle, std::string leftText, const QString& rightTitle,
                          std::string rightText) {
    const std::uint64_t generation = ++Generation;
    LeftTitle->setText(leftTitle);
    RightTitle->setText(rightTitle);
    ShownRows.clear();
    FindDifferences();
    Left->SetTextBytes({});
    Right->SetTextBytes({});
    SummaryLabel->setText(QStringLiteral("Comparing..."));
    Workers.start([this, generation, left = std::move(leftText), right = std::move(rightText)] {
        auto comparison = std::make_shared<Comparison>();
        try {
            comparison->Diff = CompareLines(left, right);
            const AlignedTexts aligned = AlignTexts(left, right, comparison->Diff.Rows);
            comparison->LeftDocument = Left->MakeDocument(aligned.Left);
            comparison->RightDocument = Right->MakeDocument(aligned.Right);
        } catch (const std::bad_alloc&) {
            comparison->OutOfMemory = true;
        }
        QMetaObject::invokeMethod(
            this, [this, generation, comparison] { Show(generation, comparison); },
            Qt::QueuedConnection);
    });
}

void CompareView::Show(std::uint64_t generation, const std::shared_ptr<Comparison>& comparison) {
    if (generation != Generation) {
        return;
    }
    if (comparison->OutOfMemory) {
        SummaryLabel->setText(QStringLiteral("Not enough memory to compare these answers"));
        emit Compared();
        return;
    }
    ShownRows = std::move(comparison->Diff.Rows);
    Left->ShowDocument(comparison->LeftDocument);
    Right->ShowDocument(comparison->RightDocument);
    MarkRows();
    NumberRowsOnScreen();
    FindDifferences();
    SummaryLabel->setText(SummaryText(comparison->Diff.Summary));
    emit Compared();
}

void CompareView::MarkRows() {
    for (std::size_t row = 0; row < ShownRows.size(); ++row) {
        const auto line = static_cast<int>(row);
        switch (ShownRows[row].Kind) {
        case RowKind::Same:
            break;
        case RowKind::Changed:
            Left->markerAdd(line, ChangedMarker);
            Right->markerAdd(line, ChangedMarker);
            break;
        case RowKind::LeftOnly:
            Left->markerAdd(line, RemovedMarker);
            Right->markerAdd(line, GapMarker);
            break;
        case RowKind::RightOnly:
            Left->markerAdd(line, GapMarker);
            Right->markerAdd(line, AddedMarker);
            break;
        }
    }
}

void CompareView::NumberRowsOnScreen() {
    // A text margin keeps a text per line: numbering only the rows on screen, each time they
    // come into view, costs a screenful, where numbering every row of two large answers would
    // hold up the window.
    const std::pair<CodeEditor*, std::size_t DiffRow::*> sides[] = {{Left, &DiffRow::LeftLine},
                                                                    {Right, &DiffRow::RightLine}};
    for (const auto& [editor, line] : sides) {
        const auto first = static_cast<std::size_t>(
            editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
        const auto count =
            static_cast<std::size_t>(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        const std::size_t end = std::min(ShownRows.size(), first + count + 1);
        for (std::size_t row = first; row < end; ++row) {
            if (const std::size_t number = ShownRows[row].*line; number > 0) {
                editor->SendScintilla(QsciScintillaBase::SCI_MARGINSETTEXT, row,
                                      std::to_string(number).c_str());
            }
        }
    }
}

void CompareView::FindDifferences() {
    DifferenceStarts.clear();
    for (std::size_t row = 0; row < ShownRows.size(); ++row) {
        if (ShownRows[row].Kind != RowKind::Same &&
            (row == 0 || ShownRows[row - 1].Kind == RowKind::Same)) {
            DifferenceStarts.push_back(row);
        }
    }
    Command.NextDifference->setEnabled(!DifferenceStarts.empty());
    Command.PreviousDifference->setEnabled(!DifferenceStarts.empty());
}

void CompareView::GoToDifference(bool next) {
    // From the row of the caret of the side last worked in.
    const CodeEditor* current = Right->hasFocus() ? Right : Left;
    int line = 0;
    int index = 0;
    current->getCursorPosition(&line, &index);
    const auto row = static_cast<std::size_t>(line);
    if (next) {
        const auto found = std::upper_bound(DifferenceStarts.begin(), DifferenceStarts.end(), row);
        if (found != DifferenceStarts.end()) {
            GoToRow(*found);
        }
        return;
    }
    const auto found = std::lower_bound(DifferenceStarts.begin(), DifferenceStarts.end(), row);
    if (found != DifferenceStarts.begin()) {
        GoToRow(*std::prev(found));
    }
}

void CompareView::GoToRow(std::size_t row) {
    const auto line = static_cast<int>(row);
    for (CodeEditor* side : {Left, Right}) {
        side->setCursorPosition(line, 0);
        side->ensureLineVisible(line);
    }
}
