#pragma once

#include <QDialog>

// The About box: the program's icon, name, version (as the title shows it), copyright line and
// web address, and a Close button. Its labels are named "about_icon", "about_name",
// "about_version", "about_copyright" and "about_web_address".
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* owner);
};
