#pragma once

#include <QString>
#include <optional>

class DialogSeam;

// Asks for a name until the user gives one that can be used; none when the user cancels or
// enters nothing but blanks. A refused name is shown with the reason, and the dialog opens
// again with it so that it can be corrected.
std::optional<QString> AskForName(DialogSeam& dialogs, const QString& caption,
                                  const QString& prompt, QString initialText);
