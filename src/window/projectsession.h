#pragma once

#include "environment/environments.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class ConnectionPool;
class CookieJar;
class DialogSeam;
class QAction;
class QTimer;
class QWidget;
class ScriptGlobalsDialog;
class TokenStore;
class TokensDialog;

// What the requests of one project keep between them while the user works in it: the cookies
// servers set, which every request sends back, the connections the requests of .http files
// leave open for the next, and the globals their scripts set, which fill {{name}} in later
// requests. All go when the user opens another project; the cookies and the globals also when
// the user clears them, and a connection once it has waited 30 s. The View menu lists the
// cookies (values masked) and clears them, and shows the globals.
class ProjectSession : public QObject {
    Q_OBJECT
public:
    ProjectSession(DialogSeam& dialogs, QWidget* owner);
    ~ProjectSession() override;

    struct Commands {
        QAction* ListCookies;
        QAction* ClearCookies;
        QAction* ShowScriptGlobals;
        QAction* ShowTokens;
    };
    const Commands& Actions() const { return Command; }

    // What requests send with; a running request keeps the ones it started with.
    std::shared_ptr<CookieJar> Cookies() const { return Jar; }
    std::shared_ptr<ConnectionPool> Connections() const { return Pool; }
    // What client.global.set left; a run starts with a copy and hands back what it leaves.
    std::shared_ptr<VariableSet> ScriptGlobals() const { return Globals; }
    // The tokens the sign-ins fetched: kept for the window's session, across projects, since
    // they belong to an environment's sign-in rather than to a folder.
    std::shared_ptr<TokenStore> Tokens() const { return SignInTokens; }
    // Writes what a run left into the globals it started with; a project opened since keeps
    // its own.
    void KeepScriptGlobals(const std::shared_ptr<VariableSet>& into, VariableSet globals);
    void ClearScriptGlobals();
    // The variables a request fills {{name}} from: `named` (none for none) with the globals over
    // them.
    VariableSet WithScriptGlobals(const VariableSet* named) const;
    // Another project starts with no cookies, no open connection and no globals.
    void StartAfresh();

signals:
    void StatusMessage(const QString& text);
    void ScriptGlobalsChanged();

private:
    void ListCookies();
    void ShowScriptGlobals();
    void ShowTokens();

    DialogSeam& Dialogs;
    Commands Command{};
    std::shared_ptr<CookieJar> Jar;
    std::shared_ptr<ConnectionPool> Pool;
    std::shared_ptr<VariableSet> Globals;
    std::shared_ptr<TokenStore> SignInTokens;
    QTimer* IdleCheck = nullptr;
    QWidget* Owner;
    // The globals' dialog while it is open.
    QPointer<ScriptGlobalsDialog> GlobalsDialog;
    QPointer<TokensDialog> TokenList;
};
