/*
 * Offers the project's named variable environments in a toolbar combo box and remembers the chosen
 * one for each project folder in the settings. It also shows the value of a {{variable}} when the
 * mouse rests on it in the request editor. LoadProjectEnvironments rebuilds the list from the
 * project folder and restores the remembered choice with signals blocked, and EnvironmentBoxChange
 * records the choices the user makes later. SendVariables turns the selection into the context
 * that sending, hints and curl copying read. EditEnvironmentFile creates an example file when none
 * exists, reloads the list and then opens the file in the editor.
 */
#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "environment/variables.h"
#include "window/nodepaths.h"
#include "workspace/requestfile.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolTip>

namespace {

// Item zero of the box. Index 0 means no environment throughout, so readers check currentIndex()
// <= 0 rather than comparing captions.
const QString NoEnvironment = QStringLiteral("No environment");

} // namespace

void TForm1::CreateEnvironmentSelector() {
    EnvironmentBox = new QComboBox;
    EnvironmentBox->setToolTip(QStringLiteral("Environment for {{variables}}"));
    EnvironmentBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    EnvironmentBox->addItem(NoEnvironment);
    ToolBar1->addWidget(EnvironmentBox);
    connect(EnvironmentBox, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { EnvironmentBoxChange(); }); });

    // Scintilla reports a dwell once the mouse has rested for 500 milliseconds, which raises
    // SCN_DWELLSTART below.
    SynEditSend->SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, 500);
    connect(
        SynEditSend, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
            // position is the byte offset under the mouse and may be negative away from text,
            // which VariableHintAt rejects. x and y are viewport coordinates, mapped to global
            // ones for the tooltip.
            const QString hint = VariableHintAt(position);
            if (!hint.isEmpty()) {
                // The hint is HTML-escaped and kept in a white-space:pre paragraph, so its
                // characters and spacing show as written instead of being read as markup or
                // reflowed.
                QToolTip::showText(
                    SynEditSend->viewport()->mapToGlobal(QPoint(x, y)),
                    QStringLiteral("<p style='white-space:pre'>%1</p>").arg(hint.toHtmlEscaped()),
                    SynEditSend);
            }
        });
    connect(SynEditSend, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

void TForm1::LoadProjectEnvironments() {
    // With no project open the list is empty, so only the no-environment item is offered.
    ProjectEnvironments =
        RootFolder.isEmpty() ? Environments() : LoadEnvironments(ToPath(RootFolder));
    // A broken file is reported once, not on every change that reads it again.
    QStringList problems;
    for (const std::string& problem : ProjectEnvironments.Problems) {
        problems << QString::fromStdString(problem);
    }
    // A problem is shown only if the previous load did not already list it. Because the list is
    // replaced below, a problem that goes away and later comes back is reported again.
    for (const QString& problem : problems) {
        if (!ReportedEnvironmentProblems.contains(problem)) {
            Dialogs->ShowError(
                QStringLiteral("The environments of this file are not offered:\r\n") + problem);
        }
    }
    ReportedEnvironmentProblems = problems;

    // remembered stays empty when there are no settings or the folder has no entry, and either
    // case selects index 0.
    std::string remembered;
    if (Settings != nullptr) {
        const auto found = Settings->ProjectEnvironments.find(RootFolder.toStdString());
        if (found != Settings->ProjectEnvironments.end()) {
            remembered = found->second;
        }
    }
    // Blocks currentIndexChanged while the list is rebuilt. Otherwise clear() and setCurrentIndex
    // would run EnvironmentBoxChange and erase or overwrite the remembered choice.
    const QSignalBlocker blocker(EnvironmentBox);
    EnvironmentBox->clear();
    EnvironmentBox->addItem(NoEnvironment);
    for (const std::string& name : ProjectEnvironments.Names) {
        EnvironmentBox->addItem(QString::fromStdString(name));
    }
    const int index =
        EnvironmentBox->findText(QString::fromStdString(remembered), Qt::MatchExactly);
    // A remembered name that the file no longer defines (findText gives -1) falls back to no
    // environment. The stale setting stays until the user picks another one.
    EnvironmentBox->setCurrentIndex(remembered.empty() || index < 0 ? 0 : index);
}

void TForm1::EnvironmentBoxChange() {
    // Without a project or settings there is nowhere to record the choice.
    if (RootFolder.isEmpty() || Settings == nullptr) {
        return;
    }
    const std::string folder = RootFolder.toStdString();
    // Choosing the no-environment item removes the folder's entry instead of storing that caption
    // as a name.
    if (EnvironmentBox->currentIndex() <= 0) {
        Settings->ProjectEnvironments.erase(folder);
    } else {
        Settings->ProjectEnvironments[folder] = EnvironmentBox->currentText().toStdString();
    }
}

QString TForm1::SelectedEnvironment() const {
    return EnvironmentBox->currentIndex() <= 0 ? QString() : EnvironmentBox->currentText();
}

VariableContext TForm1::SendVariables() const {
    const QString environment = SelectedEnvironment();
    return {environment.isEmpty() ? nullptr : ProjectEnvironments.Find(environment.toStdString()),
            environment.toStdString(), ToPath(RootFolder)};
}

// Looks for a placeholder span covering the byte position, searching only the line that holds it.
QString TForm1::VariableHintAt(int position) const {
    const std::string_view text = SynEditSend->TextBytes();
    if (position < 0 || static_cast<std::size_t>(position) > text.size()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(position);
    // Searches backward from the byte before the position for a newline, so a position right after
    // a newline starts a line of its own. For example, with text "ab\n{{x}}" and position 3, rfind
    // from 2 finds '\n' at 2, so start is 3.
    const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = lineStart == std::string_view::npos || at == 0 ? 0 : lineStart + 1;
    // When no newline follows, find gives npos and substr takes the rest of the text.
    const std::string_view line = text.substr(start, text.find('\n', start) - start);
    const VariableContext variables = SendVariables();
    // Spans are relative to the line, so the position is converted to at - start, and a span
    // covers [Start, Start + Length).
    for (const PlaceholderSpan& span : FindPlaceholders(line)) {
        if (at - start < span.Start || at - start >= span.Start + span.Length) {
            continue;
        }
        // Strips two delimiter bytes from each end. For "{{host}}" with Start 0 and Length 8, the
        // name text is bytes 2 to 5, "host".
        const std::optional<VariablePreview> preview =
            PreviewVariable(line.substr(span.Start + 2, span.Length - 4), variables.Named);
        if (!preview) {
            return {};
        }
        const QString name = QString::fromStdString(preview->Name);
        // A preview exists even without an environment, so the hint can still name the
        // placeholder.
        if (variables.Named == nullptr) {
            return name + QStringLiteral(": no environment selected, sent as written");
        }
        if (!preview->Defined) {
            return QStringLiteral("%1 is not defined in environment \"%2\"")
                .arg(name, SelectedEnvironment());
        }
        return name + QStringLiteral(" = ") + QString::fromStdString(preview->Shown);
    }
    return {};
}

void TForm1::actEditEnvironmentsExecute() {
    EditEnvironmentFile(false);
}

void TForm1::actEditPrivateEnvironmentsExecute() {
    EditEnvironmentFile(true);
}

void TForm1::EditEnvironmentFile(bool isPrivate) {
    if (RootFolder.isEmpty()) {
        return;
    }
    // isPrivate picks between the private and the public environment file in the project root.
    const QString path = ChildPath(
        RootFolder, QLatin1String(isPrivate ? PrivateEnvironmentFile : PublicEnvironmentFile));
    // Only a missing file is created with example content, and a new private file is also kept out
    // of git. The list is reloaded so the new file's environments appear before it opens.
    if (!RequestFileExists(ToPath(path))) {
        WriteRequestFile(ToPath(path), ExampleEnvironmentFile(isPrivate));
        if (isPrivate) {
            KeepPrivateEnvironmentFileOutOfGit(ToPath(RootFolder));
        }
        LoadProjectEnvironments();
    }
    // LoadRequestFile saves the current file first. SelectCurrentFileNode then moves the tree
    // selection to the newly opened file.
    LoadRequestFile(path);
    SelectCurrentFileNode();
}
