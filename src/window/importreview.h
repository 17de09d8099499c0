#pragma once

#include <QString>
#include <QStringList>

// What an import is about to write, shown to the user before anything is written: the source,
// the files by their paths below the destination, and what could not be converted or was
// changed on the way.
struct ImportReview {
    QString Source;
    // "a Postman collection", "a HAR file", ...
    QString Format;
    // The folder proposed to write into; the user may choose another.
    QString Destination;
    QStringList Files;
    // "where: what", one a line.
    QStringList Notes;
};
