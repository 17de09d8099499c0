#include "window/collectionimport.h"

#include "httpfile/bodyfiles.h"
#include "import/collectionformat.h"
#include "import/importnames.h"
#include "import/importwriter.h"
#include "import/postmancollection.h"
#include "text/failure.h"
#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/importreview.h"
#include "window/nodepaths.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char ChooserFilters[] = "Collections (*.json *.yaml *.yml *.har);;All files (*)";

std::string ReadChosenFile(const QString& path) {
    std::optional<std::string> text = ReadBodyFile(ToPath(path));
    if (!text) {
        throw Failure(path.toStdString() + ": cannot be read");
    }
    return std::move(*text);
}

QStringList NoteLines(const std::vector<ImportNote>& notes) {
    QStringList lines;
    for (const ImportNote& note : notes) {
        lines << QString::fromStdString(note.Where + ": " + note.What);
    }
    return lines;
}

// The files an import writes, as the review lists them.
QStringList PlannedFiles(const ImportedCollection& collection) {
    QStringList files;
    for (const ImportedFile& file : collection.Files) {
        files << QString::fromStdString(file.Path);
    }
    if (!collection.PublicEnvironment.empty()) {
        files << QStringLiteral("http-client.env.json");
    }
    if (!collection.PrivateEnvironment.empty()) {
        files << QStringLiteral("http-client.private.env.json");
    }
    return files;
}

} // namespace

// What the import's thread made of the chosen files: the collection, or the reason it could
// not be read.
struct CollectionImport::Reading {
    QString Source;
    QString Format;
    ImportedCollection Collection;
    QString Error;
};

CollectionImport::CollectionImport(DialogSeam& dialogs, QWidget* owner)
    : QObject(owner), Dialogs(dialogs) {
    Import = MakeCommand(owner, {"file_import", "&Import...",
                                 "Import a Postman, Insomnia, OpenAPI or HAR collection as "
                                 "request files"});
    OnTriggered(Import, Dialogs, [this] { ChooseAndRead(); });
    Worker.setMaxThreadCount(1);
}

CollectionImport::~CollectionImport() {
    Worker.waitForDone();
}

void CollectionImport::ChooseAndRead() {
    const QStringList chosen =
        Dialogs.ChooseFilesToOpen(QStringLiteral("Import collection and Postman environments"),
                                  QString::fromLatin1(ChooserFilters));
    if (chosen.isEmpty()) {
        return;
    }
    auto reading = std::make_shared<Reading>();
    emit StatusMessage(QStringLiteral("Reading ") + QFileInfo(chosen.front()).fileName() +
                       QStringLiteral("..."));
    RunInBackground(
        [reading, chosen] {
            try {
                // The collection is the one chosen file that is not an environment.
                std::vector<std::string> environments;
                std::string collection;
                for (const QString& path : chosen) {
                    std::string text = ReadChosenFile(path);
                    if (DetectCollectionFormat(text) == CollectionFormat::PostmanEnvironment) {
                        environments.push_back(std::move(text));
                    } else if (reading->Source.isEmpty()) {
                        reading->Source = path;
                        collection = std::move(text);
                    } else {
                        throw Failure("Choose one collection to import, with the Postman "
                                      "environment files that belong to it if any.");
                    }
                }
                if (reading->Source.isEmpty()) {
                    throw Failure("Only Postman environments were chosen: choose the "
                                  "collection they belong to with them.");
                }
                reading->Format =
                    QString::fromUtf8(FormatName(DetectCollectionFormat(collection)).data());
                reading->Collection = ReadCollection(collection, reading->Source.toStdString());
                for (const std::string& environment : environments) {
                    AddPostmanEnvironment(environment, reading->Collection);
                }
            } catch (const std::exception& error) {
                reading->Error = QString::fromUtf8(error.what());
            }
        },
        [this, reading] { Review(reading); });
}

void CollectionImport::Review(const std::shared_ptr<const Reading>& reading) {
    emit StatusMessage(QString());
    if (!reading->Error.isEmpty()) {
        Dialogs.ShowError(reading->Error);
        return;
    }
    const QString base = ProjectFolder.isEmpty() ? QDir::homePath() : ProjectFolder;
    // "shop" of "shop.postman_collection.json".
    const std::string name =
        SafeFileName(QFileInfo(reading->Source).baseName().toStdString(), "Imported");
    const ImportReview review{
        reading->Source, reading->Format, QDir(base).filePath(QString::fromStdString(name)),
        PlannedFiles(reading->Collection), NoteLines(reading->Collection.Notes)};
    const std::optional<QString> destination = Dialogs.ReviewImport(review);
    if (!destination) {
        return;
    }
    Write(reading, QDir::cleanPath(QFileInfo(*destination).absoluteFilePath()));
}

void CollectionImport::Write(const std::shared_ptr<const Reading>& reading,
                             const QString& destination) {
    emit StatusMessage(QStringLiteral("Importing into ") + destination + QStringLiteral("..."));
    auto report = std::make_shared<ImportWriteReport>();
    auto failure = std::make_shared<QString>();
    RunInBackground(
        [reading, destination, report, failure] {
            try {
                *report = WriteImportedCollection(reading->Collection, ToPath(destination));
            } catch (const std::exception& error) {
                *failure = QString::fromUtf8(error.what());
            }
        },
        [this, destination, report, failure, requests = reading->Collection.Files.size(),
         notes = reading->Collection.Notes.size()] {
            emit Imported(destination);
            if (!failure->isEmpty()) {
                emit StatusMessage(QString());
                Dialogs.ShowError(QStringLiteral("Could not import all of the collection:\r\n") +
                                  *failure);
                return;
            }
            emit StatusMessage(QStringLiteral("Imported %1 request(s) into %2; %3 note(s)")
                                   .arg(requests)
                                   .arg(destination)
                                   .arg(notes + report->Renamed.size()));
            if (!report->Renamed.empty()) {
                Dialogs.ShowMessage(
                    QStringLiteral("These names were taken, so other names were chosen:\r\n") +
                    NoteLines(report->Renamed).join(QStringLiteral("\r\n")));
            }
        });
}

void CollectionImport::RunInBackground(std::function<void()> work, std::function<void()> done) {
    Busy = true;
    Import->setEnabled(false);
    Worker.start([this, work = std::move(work), done = std::move(done)] {
        work();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                Busy = false;
                Import->setEnabled(true);
                RunGuarded(Dialogs, done);
            },
            Qt::QueuedConnection);
    });
}
