#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

class DialogSeam;
class QAction;
class QWidget;

// File > Import...: another tool's collection (Postman, Insomnia, OpenAPI, HAR), with any
// Postman environment files chosen beside it, becomes request files in a folder. The chosen
// files are read and written on a thread of their own; before anything is written the user
// sees every file to be written and every part that could not be converted, and chooses the
// folder.
class CollectionImport : public QObject {
    Q_OBJECT
public:
    CollectionImport(DialogSeam& dialogs, QWidget* owner);
    ~CollectionImport() override;

    QAction* Action() const { return Import; }
    // New imports go below the project folder by default.
    void SetProjectFolder(const QString& folder) { ProjectFolder = folder; }
    // True while chosen files are read or written.
    bool IsBusy() const { return Busy; }

signals:
    void StatusMessage(const QString& text);
    // Files were written below the folder (all of them, or some before writing failed).
    void Imported(const QString& folder);

private:
    struct Reading;
    void ChooseAndRead();
    void Review(const std::shared_ptr<const Reading>& reading);
    void Write(const std::shared_ptr<const Reading>& reading, const QString& destination);
    // Runs `work` on the import's thread and `done` back on the window's, the command
    // disabled in between.
    void RunInBackground(std::function<void()> work, std::function<void()> done);

    DialogSeam& Dialogs;
    QAction* Import = nullptr;
    QString ProjectFolder;
    bool Busy = false;
    QThreadPool Worker;
};
