/*
 * Prepares the connection settings for a send and marks TLS results in the status note and the
 * exchange view. SendConnection resolves the selected environment's connection and fills in a
 * client-key passphrase. It takes the passphrase from KeyPassphrases or asks for it, then caches
 * it per key file. ForgetRefusedPassphrase removes cached entries when an error reports a wrong
 * passphrase, so the next send asks again. AddTlsNote and MarkTlsLines use the same warning and
 * failure colours, so the note and the marked lines match.
 */
#include "window/mainform.h"

#include "editor/codeeditor.h"
#include "request/exchangetext.h"
#include "request/tlscontextsettings.h"
#include "window/nodepaths.h"

#include <QColor>

namespace {

// Orange is used both for the status note's colour and for the exchange-editor indicator of an
// unverified connection.
const QString WarningColour = QStringLiteral("#e65100");
const QString FailureColour = QStringLiteral("#cc0000");

} // namespace

// Returns std::nullopt only when a passphrase was asked for and not given; the caller then does
// not send.
std::optional<ConnectionSettings> TForm1::SendConnection() {
    const QString environment = SelectedEnvironment();
    // With no environment selected, default settings are used: no certificate and no prompt.
    if (environment.isEmpty()) {
        return ConnectionSettings();
    }
    ConnectionSettings settings = WithFilesIn(
        ProjectEnvironments.ConnectionOf(environment.toStdString()), ToPath(RootFolder));
    // A passphrase is only looked for when a client certificate is set and it is marked as needing
    // one.
    if (settings.ClientCertificate.empty() || !settings.HasCertificatePassphrase) {
        return settings;
    }
    const std::string& keyFile = settings.KeyFile();
    // The cache is keyed by the key file's path, so a passphrase given once is reused for every
    // later send with that key until it is forgotten.
    if (const auto known = KeyPassphrases.find(keyFile); known != KeyPassphrases.end()) {
        settings.Passphrase = known->second;
        return settings;
    }
    const std::optional<QString> passphrase =
        Dialogs->AskPassword(QStringLiteral("Client certificate"),
                             QStringLiteral("Passphrase for the key %1:")
                                 .arg(RelativePath(RootFolder, QString::fromStdString(keyFile))));
    if (!passphrase) {
        SetStatusText(QStringLiteral("Not sent: the client key's passphrase was not given"));
        return std::nullopt;
    }
    settings.Passphrase = passphrase->toStdString();
    KeyPassphrases[keyFile] = *settings.Passphrase;
    return settings;
}

void TForm1::ForgetRefusedPassphrase(const RequestOutcome& outcome) {
    // Only an error carrying the wrong-passphrase message clears anything; any other failure keeps
    // the cache.
    if (outcome.ErrorText.find(WrongPassphraseMessage) == std::string::npos) {
        return;
    }
    // An entry goes only if its key path appears in double quotes in the error text. An error
    // naming "/p/client.key" removes that entry and keeps the others.
    std::erase_if(KeyPassphrases, [&outcome](const auto& entry) {
        return outcome.ErrorText.find("\"" + entry.first + "\"") != std::string::npos;
    });
}

void TForm1::AddTlsNote(const RequestOutcome& outcome, QString& text, QString& colour) {
    // A failure reason takes the place of the unverified note, and the colour is left as the
    // caller set it.
    if (!outcome.FailureReason.empty()) {
        text += QStringLiteral(" \u00B7 ") + QString::fromStdString(outcome.FailureReason);
        return;
    }
    const bool notVerified = std::any_of(outcome.Hops.begin(), outcome.Hops.end(),
                                         [](const ExchangeHop& hop) { return hop.TlsNotVerified; });
    // The unverified note needs an exchange without error text in which at least one hop was not
    // verified.
    if (outcome.ErrorText.empty() && notVerified) {
        text += QStringLiteral(" \u00B7 ") + QLatin1String(TlsNotVerifiedText);
        colour = WarningColour;
    }
}

void TForm1::MarkTlsLines() {
    SynEditExchange->indicatorDefine(QsciScintilla::TextColorIndicator, TlsWarningIndicator);
    SynEditExchange->setIndicatorForegroundColor(QColor(WarningColour), TlsWarningIndicator);
    SynEditExchange->indicatorDefine(QsciScintilla::TextColorIndicator, TlsFailureIndicator);
    SynEditExchange->setIndicatorForegroundColor(QColor(FailureColour), TlsFailureIndicator);
    const QString warning = QStringLiteral("* ") + QLatin1String(TlsNotVerifiedText);
    const QString failure = QString::fromStdString(FailureReasonText(LastFailureReason)).trimmed();
    // A line is coloured only if its trimmed text equals a note exactly. An empty failure text
    // matches nothing, so blank lines stay plain.
    for (int line = 0; line < SynEditExchange->lines(); ++line) {
        const QString text = SynEditExchange->text(line).trimmed();
        const int indicator = text == warning                         ? TlsWarningIndicator
                              : !failure.isEmpty() && text == failure ? TlsFailureIndicator
                                                                      : -1;
        if (indicator >= 0) {
            SynEditExchange->fillIndicatorRange(line, 0, line, static_cast<int>(text.size()),
                                                indicator);
        }
    }
}
