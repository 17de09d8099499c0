#pragma once

#include <filesystem>
#include <optional>
#include <string>

// How requests reach their servers when the defaults do not do: authorities to trust besides
// the system's, a client certificate, a proxy. The defaults are strict verification against
// the system's trust store and direct connections.
struct ConnectionSettings {
    // False sends requests to servers whose certificate does not verify; every answer then
    // says so.
    bool VerifyHostCertificate = true;
    // A PEM file of authorities trusted in addition to the system's; empty for none.
    std::string CaCertificate;
    // The client's certificate chain as PEM, sent when a server asks for one; empty for none.
    std::string ClientCertificate;
    // Its private key as PEM; empty when the certificate file holds it too.
    std::string ClientCertificateKey;
    // The key is encrypted: the user is asked for its passphrase.
    bool HasCertificatePassphrase = false;
    // The passphrase as the user gave it for this session; never read from or written to a file.
    std::optional<std::string> Passphrase;
    // "http://[user:password@]host[:port]"; empty connects directly.
    std::string Proxy;

    // The key file in effect: the certificate file when no key file is named.
    const std::string& KeyFile() const {
        return ClientCertificateKey.empty() ? ClientCertificate : ClientCertificateKey;
    }
};

// The settings with their relative file names taken relative to `folder`.
ConnectionSettings WithFilesIn(ConnectionSettings settings, const std::filesystem::path& folder);
