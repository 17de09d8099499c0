#include "window/environmentselector.h"

#include "settings/settings.h"
#include "window/dialogseam.h"
#include "window/nodepaths.h"

#include <QSignalBlocker>
#include <algorithm>

namespace {

const QString NoEnvironment = QStringLiteral("No environment");

} // namespace

EnvironmentSelector::EnvironmentSelector(DialogSeam& dialogs, AppSettings& settings,
                                         QWidget* parent)
    : QComboBox(parent), Dialogs(dialogs), Settings(settings) {
    setObjectName(QStringLiteral("environment_selector"));
    setToolTip(QStringLiteral("Environment for {{variables}}"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addItem(NoEnvironment);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { RememberSelection(); });
}

void EnvironmentSelector::Load(const QString& projectFolder) {
    ProjectFolder = projectFolder;
    Loaded = projectFolder.isEmpty() ? Environments() : LoadEnvironments(ToPath(projectFolder));
    QStringList problems;
    for (const std::string& problem : Loaded.Problems) {
        problems << QString::fromStdString(problem);
        if (ReportedProblems.contains(problems.back())) {
            continue;
        }
        const bool fileUnread = std::find(Loaded.UnreadFiles.begin(), Loaded.UnreadFiles.end(),
                                          problem) != Loaded.UnreadFiles.end();
        Dialogs.ShowError(
            (fileUnread ? QStringLiteral("The environments of this file are not offered:\r\n")
                        : QStringLiteral("This variable cannot fill a {{variable}}:\r\n")) +
            problems.back());
    }
    ReportedProblems = problems;

    std::string remembered;
    const auto found = Settings.ProjectEnvironments.find(projectFolder.toStdString());
    if (found != Settings.ProjectEnvironments.end()) {
        remembered = found->second;
    }
    const QSignalBlocker blocker(this);
    clear();
    addItem(NoEnvironment);
    for (const std::string& name : Loaded.Names) {
        addItem(QString::fromStdString(name));
    }
    const int index = findText(QString::fromStdString(remembered), Qt::MatchExactly);
    setCurrentIndex(remembered.empty() || index < 0 ? 0 : index);
}

void EnvironmentSelector::RememberSelection() {
    if (ProjectFolder.isEmpty()) {
        return;
    }
    const std::string folder = ProjectFolder.toStdString();
    if (currentIndex() <= 0) {
        Settings.ProjectEnvironments.erase(folder);
    } else {
        Settings.ProjectEnvironments[folder] = currentText().toStdString();
    }
}

QString EnvironmentSelector::Selected() const {
    return currentIndex() <= 0 ? QString() : currentText();
}

VariableContext EnvironmentSelector::Variables() const {
    const QString environment = Selected();
    return {environment.isEmpty() ? nullptr : Loaded.Find(environment.toStdString()),
            environment.toStdString(), ToPath(ProjectFolder)};
}

std::variant<EnvironmentForSending, std::string> EnvironmentSelector::ReadForSending() const {
    EnvironmentForSending sending{
        std::nullopt, Selected().toStdString(), ToPath(ProjectFolder), {}};
    if (sending.Name.empty()) {
        return sending;
    }
    std::variant<ChosenEnvironment, EnvironmentFailure> read =
        ReadEnvironment(sending.ProjectFolder, sending.Name);
    if (const auto* failure = std::get_if<EnvironmentFailure>(&read)) {
        return "Error: " + failure->Text;
    }
    ChosenEnvironment& chosen = std::get<ChosenEnvironment>(read);
    sending.Named = std::move(chosen.Variables);
    sending.Connection = WithFilesIn(std::move(chosen.Connection), sending.ProjectFolder);
    return sending;
}

QString EnvironmentSelector::HintAt(std::string_view text, int position) const {
    if (position < 0 || static_cast<std::size_t>(position) > text.size()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(position);
    const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = lineStart == std::string_view::npos || at == 0 ? 0 : lineStart + 1;
    const std::string_view line = text.substr(start, text.find('\n', start) - start);
    const VariableContext variables = Variables();
    for (const PlaceholderSpan& span : FindPlaceholders(line)) {
        if (at - start < span.Start || at - start >= span.Start + span.Length) {
            continue;
        }
        const std::optional<VariablePreview> preview =
            PreviewVariable(line.substr(span.Start + 2, span.Length - 4), variables.Named);
        if (!preview) {
            return {};
        }
        const QString name = QString::fromStdString(preview->Name);
        if (variables.Named == nullptr) {
            return QStringLiteral("{{%1}} is not defined: choose an environment (or define @%1 in "
                                  "the file)")
                .arg(name);
        }
        if (!preview->Problem.empty()) {
            return QString::fromStdString(preview->Problem);
        }
        if (!preview->Defined) {
            return QStringLiteral("%1 is not defined in environment \"%2\"").arg(name, Selected());
        }
        return name + QStringLiteral(" = ") + QString::fromStdString(preview->Shown);
    }
    return {};
}
