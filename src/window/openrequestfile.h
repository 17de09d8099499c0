#pragma once

#include <QString>

// The request file open in the editor, as the project pane needs it: it is saved before the
// disk changes under it, and follows its file when that moves or goes away.
class OpenRequestFile {
public:
    virtual ~OpenRequestFile() = default;

    // The open file's path; empty while none is open.
    virtual QString Path() const = 0;
    // Saves the open file and opens another. Throws StepCancelled when the user keeps the
    // open one, and the disk's errors as they come.
    virtual void Open(const QString& path) = 0;
    // Writes the editor's text to its file, asking first when the file changed on disk. Throws
    // StepCancelled when the user cancels that question, and the disk's errors as they come.
    virtual void Save() = 0;
    // Reads the open file again when it changed on disk and holds no edits of the user.
    virtual void TakeOutsideChange() = 0;
    // The file, or a folder above it, moved from one path to another.
    virtual void Moved(const QString& from, const QString& to) = 0;
    // The file, or a folder above it, was deleted: the editor lets go of it.
    virtual void Deleted(const QString& path) = 0;
};
