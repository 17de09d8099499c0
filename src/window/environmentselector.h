#pragma once

#include "environment/connectionsettings.h"
#include "environment/environments.h"
#include "environment/variables.h"

#include <QComboBox>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <variant>

class AppSettings;
class DialogSeam;

// The environment a request goes out with, read from its files right before.
struct EnvironmentForSending {
    // None for "No environment".
    std::optional<VariableSet> Named;
    std::string Name;
    std::filesystem::path ProjectFolder;
    // Its files taken relative to the project folder.
    ConnectionSettings Connection;
    // Its sign-ins, for {{$auth.token("id")}}.
    AuthEntries SignIns;

    VariableContext Variables() const { return {Named ? &*Named : nullptr, Name, ProjectFolder}; }
};

// The tool bar's choice of environment for a project's {{variables}}: the environments of
// the project's files, "No environment" first. The choice is remembered per project.
class EnvironmentSelector : public QComboBox {
    Q_OBJECT
public:
    EnvironmentSelector(DialogSeam& dialogs, AppSettings& settings, QWidget* parent = nullptr);

    // Reads the environment files of a project folder (none for an empty one) and selects the
    // environment remembered for it. A broken file is reported once, not on every reading.
    void Load(const QString& projectFolder);
    // The selected environment; empty for "No environment".
    QString Selected() const;
    // What a request's {{variables}} resolve against; valid until the next Load.
    VariableContext Variables() const;
    // The selected environment read again from the files, so that a file broken since the
    // last reading fails the request instead of sending the values read before; else what
    // the request fails with.
    std::variant<EnvironmentForSending, std::string> ReadForSending() const;

signals:
    // Another environment was chosen, or the environments were read again.
    void VariablesChanged();

private:
    void RememberSelection();

    DialogSeam& Dialogs;
    AppSettings& Settings;
    QString ProjectFolder;
    Environments Loaded;
    QStringList ReportedProblems;
};
