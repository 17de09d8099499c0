#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CookieJar;
class DialogSeam;
class QAction;
class QWidget;

// The cookies servers set while the user works in one project: every request of the project
// sends them back, until the user clears them or opens another project. The View menu lists
// them (values masked) and clears them.
class ProjectCookies : public QObject {
    Q_OBJECT
public:
    ProjectCookies(DialogSeam& dialogs, QWidget* owner);
    ~ProjectCookies() override;

    struct Commands {
        QAction* List;
        QAction* Clear;
    };
    const Commands& Actions() const { return Command; }

    // The jar requests send with; a running request keeps the one it started with.
    std::shared_ptr<CookieJar> Jar() const { return Cookies; }
    // Another project starts with no cookies.
    void StartAfresh();

signals:
    void StatusMessage(const QString& text);

private:
    void List();

    DialogSeam& Dialogs;
    Commands Command{};
    std::shared_ptr<CookieJar> Cookies;
};
