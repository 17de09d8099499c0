/*
 * Holds what a project's requests share: a cookie jar, a connection pool, script globals and
 * sign-in tokens, each behind a shared pointer, with the commands that list or clear them.
 * StartAfresh swaps the jar, pool and globals for new objects, so anyone still holding the old
 * pointers keeps the old objects; the token store is not replaced. A repeating timer closes idle
 * connections of whatever pool is current, and the globals and tokens dialogs are created on first
 * use and reused after.
 */
#include "window/projectsession.h"

#include "oauth/tokenstore.h"
#include "request/connectionpool.h"
#include "request/cookiejar.h"
#include "window/commandaction.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/scriptglobalsdialog.h"
#include "window/tokensdialog.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWidget>

ProjectSession::ProjectSession(DialogSeam& dialogs, QWidget* owner)
    : QObject(owner), Dialogs(dialogs), Jar(std::make_shared<CookieJar>()),
      Pool(std::make_shared<ConnectionPool>()), Globals(std::make_shared<VariableSet>()),
      SignInTokens(std::make_shared<TokenStore>()), Owner(owner) {
    Command.ListCookies = MakeCommand(
        owner, {"view_cookies", "Coo&kies...", "List the cookies servers set in this project"});
    Command.ClearCookies = MakeCommand(owner, {"view_clear_cookies", "Clear Cookie&s",
                                               "Forget the cookies servers set in this project"});
    Command.ShowScriptGlobals =
        MakeCommand(owner, {"view_script_globals", "Script &Globals...",
                            "Show the globals the request scripts of this project set"});
    OnTriggered(Command.ListCookies, Dialogs, [this] { ListCookies(); });
    OnTriggered(Command.ClearCookies, Dialogs, [this] {
        Jar->Clear();
        emit StatusMessage(QStringLiteral("Cookies cleared"));
    });
    Command.ShowTokens = MakeCommand(
        owner, {"view_tokens", "Sign-in &Tokens...",
                "List the tokens the sign-ins of this window fetched, and forget them"});
    OnTriggered(Command.ShowScriptGlobals, Dialogs, [this] { ShowScriptGlobals(); });
    OnTriggered(Command.ShowTokens, Dialogs, [this] { ShowTokens(); });
    // Connections left open wait for a request of the project no longer than the idle limit.
    IdleCheck = new QTimer(this);
    // The timer repeats for the session's life; as a child of this object it stops with it.
    IdleCheck->setInterval(DefaultIdleLimit);
    // Pool is read at each timeout, so after StartAfresh the new pool is the one checked.
    connect(IdleCheck, &QTimer::timeout, this, [this] { Pool->CloseIdle(); });
    IdleCheck->start();
}

ProjectSession::~ProjectSession() = default;

void ProjectSession::StartAfresh() {
    Jar = std::make_shared<CookieJar>();
    Pool = std::make_shared<ConnectionPool>();
    Globals = std::make_shared<VariableSet>();
    // Only the globals have a shown view to update; the tokens are left as they were.
    emit ScriptGlobalsChanged();
}

void ProjectSession::KeepScriptGlobals(const std::shared_ptr<VariableSet>& into,
                                       VariableSet globals) {
    *into = std::move(globals);
    // A request may write into a set it took before StartAfresh; only writes into the current set
    // are reported, since the old set is no longer shown.
    if (into == Globals) {
        emit ScriptGlobalsChanged();
    }
}

void ProjectSession::ClearScriptGlobals() {
    // Cleared in place, unlike StartAfresh, so everyone sharing this set sees it empty.
    Globals->clear();
    emit ScriptGlobalsChanged();
    emit StatusMessage(QStringLiteral("Script globals cleared"));
}

VariableSet ProjectSession::WithScriptGlobals(const VariableSet* named) const {
    // Globals override named variables of the same name: named host=a with global host=b gives
    // host=b. With no named set, the result is the globals alone.
    VariableSet variables = named != nullptr ? *named : VariableSet{};
    for (const auto& [name, value] : *Globals) {
        variables[name] = value;
    }
    return variables;
}

void ProjectSession::ShowScriptGlobals() {
    // Made once with Owner as its parent and reused; later calls only bring it to the front.
    if (GlobalsDialog == nullptr) {
        GlobalsDialog = new ScriptGlobalsDialog(*this, Owner);
    }
    GlobalsDialog->show();
    GlobalsDialog->raise();
    GlobalsDialog->activateWindow();
}

void ProjectSession::ShowTokens() {
    if (TokenList == nullptr) {
        TokenList = new TokensDialog(SignInTokens, Owner);
    }
    // The list is filled again on each showing, so tokens fetched since the last one appear.
    TokenList->ShowTokens();
    TokenList->show();
    TokenList->raise();
    TokenList->activateWindow();
}

void ProjectSession::ListCookies() {
    const std::vector<Cookie> cookies = Jar->Cookies(std::chrono::system_clock::now());
    if (cookies.empty()) {
        Dialogs.ShowMessage(QStringLiteral("No cookies: no server of this project has set one."));
        return;
    }
    // Values are session keys as often as not: the list names them without showing them.
    QStringList lines;
    for (const Cookie& cookie : cookies) {
        QStringList traits;
        // A host-only cookie shows its domain as is; otherwise a *. prefix marks that subdomains
        // get it too, so example.org shows as *.example.org.
        traits << (cookie.HostOnly ? QString::fromStdString(cookie.Domain)
                                   : QStringLiteral("*.") + QString::fromStdString(cookie.Domain))
               << QString::fromStdString(cookie.Path);
        if (cookie.Secure) {
            traits << QStringLiteral("Secure");
        }
        if (cookie.HttpOnly) {
            traits << QStringLiteral("HttpOnly");
        }
        // A cookie with no expiry is shown as lasting until the project closes.
        traits << (cookie.Expires ? QStringLiteral("until ") +
                                        QDateTime::fromSecsSinceEpoch(
                                            std::chrono::system_clock::to_time_t(*cookie.Expires))
                                            .toString(Qt::ISODate)
                                  : QStringLiteral("until the project closes"));
        // Only the value's length appears, for example sid (32 characters): example.org, /,
        // Secure.
        lines << QStringLiteral("%1 (%2 characters): %3")
                     .arg(QString::fromStdString(cookie.Name))
                     .arg(cookie.Value.size())
                     .arg(traits.join(QStringLiteral(", ")));
    }
    Dialogs.ShowMessage(QStringLiteral("Cookies kept for this project:\r\n") +
                        lines.join(QStringLiteral("\r\n")));
}
