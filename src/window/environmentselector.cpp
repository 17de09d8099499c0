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
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        RememberSelection();
        emit VariablesChanged();
    });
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
    QSignalBlocker blocker(this);
    clear();
    addItem(NoEnvironment);
    for (const std::string& name : Loaded.Names) {
        addItem(QString::fromStdString(name));
    }
    const int index = findText(QString::fromStdString(remembered), Qt::MatchExactly);
    setCurrentIndex(remembered.empty() || index < 0 ? 0 : index);
    blocker.unblock();
    emit VariablesChanged();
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
        std::nullopt, Selected().toStdString(), ToPath(ProjectFolder), {}, {}};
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
    sending.SignIns = std::move(chosen.Auth);
    return sending;
}
