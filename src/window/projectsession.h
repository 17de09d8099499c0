#pragma once

#include <QObject>
#include <QString>
#include <memory>

class ConnectionPool;
class CookieJar;
class DialogSeam;
class QAction;
class QTimer;
class QWidget;

// What the requests of one project keep between them while the user works in it: the cookies
// servers set, which every request sends back, and the connections the requests of .http files
// leave open for the next. Both go when the user opens another project; the cookies also when
// the user clears them, and a connection once it has waited 30 s. The View menu lists the
// cookies (values masked) and clears them.
class ProjectSession : public QObject {
    Q_OBJECT
public:
    ProjectSession(DialogSeam& dialogs, QWidget* owner);
    ~ProjectSession() override;

    struct Commands {
        QAction* ListCookies;
        QAction* ClearCookies;
    };
    const Commands& Actions() const { return Command; }

    // What requests send with; a running request keeps the ones it started with.
    std::shared_ptr<CookieJar> Cookies() const { return Jar; }
    std::shared_ptr<ConnectionPool> Connections() const { return Pool; }
    // Another project starts with no cookies and no open connection.
    void StartAfresh();

signals:
    void StatusMessage(const QString& text);

private:
    void ListCookies();

    DialogSeam& Dialogs;
    Commands Command{};
    std::shared_ptr<CookieJar> Jar;
    std::shared_ptr<ConnectionPool> Pool;
    QTimer* IdleCheck = nullptr;
};
