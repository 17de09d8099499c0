#pragma once

#include <QString>

// The colours the window draws answers in, by how they went: the status bar's outcome field and
// the history list alike.
inline const QString WarningColour = QStringLiteral("#e65100");
inline const QString FailureColour = QStringLiteral("#cc0000");

// The colour of an answer of that status; 0 for a request that got none.
inline QString StatusColour(int code) {
    return code == 0    ? FailureColour
           : code < 300 ? QStringLiteral("#2e7d32")
           : code < 400 ? QStringLiteral("#1565c0")
           : code < 500 ? WarningColour
                        : FailureColour;
}
