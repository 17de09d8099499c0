#include "window/placeholdermarks.h"

#include "editor/codeeditor.h"
#include "environment/environments.h"
#include "httpfile/httpfile.h"
#include "window/environmentselector.h"
#include "window/nodepaths.h"

#include <QTimer>
#include <QToolTip>

PlaceholderMarks::PlaceholderMarks(CodeEditor& editor, const EnvironmentSelector& environments,
                                   QObject* parent)
    : QObject(parent), Editor(editor), Environments(environments) {
    setObjectName(QStringLiteral("placeholder_marks"));
    Editor.indicatorDefine(QsciScintilla::SquiggleIndicator, Indicator);
    Editor.setIndicatorForegroundColor(QColor(0xCC, 0x00, 0x00), Indicator);

    // Marking reads the whole text: once typing pauses, not on every key.
    RefreshTimer = new QTimer(this);
    RefreshTimer->setSingleShot(true);
    RefreshTimer->setInterval(300);
    connect(RefreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&Editor, &QsciScintilla::textChanged, RefreshTimer, qOverload<>(&QTimer::start));
    connect(&Environments, &EnvironmentSelector::VariablesChanged, this, [this] { Refresh(); });

    Editor.SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, 500);
    connect(&Editor, &QsciScintillaBase::SCN_DWELLSTART, this,
            [this](int position, int x, int y) { ShowHint(position, x, y); });
    connect(&Editor, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

void PlaceholderMarks::SetFile(const QString& path) {
    FilePath = path.toStdString();
    MarksPlaceholders = !IsEnvironmentFileName(FileNameOf(path).toStdString());
    Refresh();
}

QString PlaceholderMarks::HintAt(int position) const {
    if (position < 0) {
        return {};
    }
    const auto at = static_cast<std::size_t>(position);
    for (const PlaceholderNote& note : Notes()) {
        if (at >= note.Start && at < note.Start + note.Length) {
            return QString::fromStdString(note.Text);
        }
    }
    return {};
}

void PlaceholderMarks::Refresh() {
    RefreshTimer->stop();
    using Sci = QsciScintillaBase;
    Editor.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(Indicator));
    Editor.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL,
                         static_cast<long>(Editor.TextBytes().size()));
    for (const PlaceholderNote& note : Notes()) {
        if (!note.Resolves) {
            Editor.SendScintilla(Sci::SCI_INDICATORFILLRANGE,
                                 static_cast<unsigned long>(note.Start),
                                 static_cast<long>(note.Length));
        }
    }
}

std::vector<PlaceholderNote> PlaceholderMarks::Notes() const {
    if (!MarksPlaceholders) {
        return {};
    }
    const std::string_view text = Editor.TextBytes();
    return NotePlaceholders(text, ReadsAsHttpFile(FilePath, text), Environments.Variables());
}

void PlaceholderMarks::ShowHint(int position, int x, int y) const {
    const QString hint = HintAt(position);
    if (!hint.isEmpty()) {
        QToolTip::showText(
            Editor.viewport()->mapToGlobal(QPoint(x, y)),
            QStringLiteral("<p style='white-space:pre'>%1</p>").arg(hint.toHtmlEscaped()), &Editor);
    }
}
