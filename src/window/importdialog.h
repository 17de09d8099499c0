#pragma once

#include <QDialog>
#include <QString>

struct ImportReview;
class QLineEdit;
class QListWidget;
class QPushButton;

// Shows what an import will write before anything is written: the files, below the folder the
// user may change, and the parts of the source that could not be converted or were changed.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(const ImportReview& review, QWidget* parent = nullptr);

    // The folder to write into, as the user left it.
    QString Destination() const;
    QListWidget* Files() const { return FileList; }
    QListWidget* Notes() const { return NoteList; }
    QPushButton* ImportButton() const { return Import; }

private:
    void ChooseDestination();

    QLineEdit* DestinationEdit = nullptr;
    QListWidget* FileList = nullptr;
    QListWidget* NoteList = nullptr;
    QPushButton* Import = nullptr;
};
