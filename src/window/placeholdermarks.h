#pragma once

#include "httpfile/placeholdernotes.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class CodeEditor;
class EnvironmentSelector;
class QTimer;

// Underlines the {{placeholders}} of the request editor that sending would fail on, and says
// what a placeholder comes to when the pointer rests on it. The marks follow the text once
// typing pauses and the environment at once.
class PlaceholderMarks : public QObject {
    Q_OBJECT
public:
    PlaceholderMarks(CodeEditor& editor, const EnvironmentSelector& environments,
                     QObject* parent = nullptr);

    // The file the editor shows, empty for none: a .http file's own variables and requests
    // count, and an environment file gets no marks.
    void SetFile(const QString& path);
    // What the pointer resting at a byte position of the text shows: what the placeholder
    // there stands for, or why it does not resolve; empty off placeholders.
    QString HintAt(int position) const;

    // The indicator that draws the underline.
    static constexpr int Indicator = 12;

private:
    void Refresh();
    std::vector<PlaceholderNote> Notes() const;
    void ShowHint(int position, int x, int y) const;

    CodeEditor& Editor;
    const EnvironmentSelector& Environments;
    QTimer* RefreshTimer = nullptr;
    // The file shown: whether it reads as a file of several requests goes by its name and text.
    std::string FilePath;
    bool MarksPlaceholders = true;
};
