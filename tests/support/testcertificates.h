#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

// A certificate with its private key, as a TLS test server presents it.
struct ServerIdentity {
    std::shared_ptr<X509> Certificate;
    std::shared_ptr<EVP_PKEY> Key;
};

// The names a certificate is issued for: DNS names and IP address literals.
struct CertificateNames {
    std::vector<std::string> DnsNames;
    std::vector<std::string> IpAddresses;
};

// A certification authority made at run time; tests trust it through SSL_CERT_FILE.
class TestCertificateAuthority {
public:
    // Authorities that a test tells apart need names of their own.
    explicit TestCertificateAuthority(const std::string& name = "Korvane test authority");

    ServerIdentity IssueServerCertificate(const CertificateNames& names) const;
    // One whose validity ended yesterday.
    ServerIdentity IssueExpiredServerCertificate(const CertificateNames& names) const;
    // A certificate a client presents to a server that asks for one.
    ServerIdentity IssueClientCertificate() const;
    // Writes the authority's certificate as PEM, the form SSL_CERT_FILE names.
    void WriteCaFile(const std::filesystem::path& path) const;
    X509* Certificate() const { return Authority.Certificate.get(); }

private:
    ServerIdentity Authority;
};

// Stands in for the system's trust store while it lives: the authority is written to `caFile`,
// and OpenSSL trusts that file and nothing from the system's own store, so that no test server
// is vouched for by anything a test did not make.
class TrustStoreStandIn {
public:
    TrustStoreStandIn(const TestCertificateAuthority& authority,
                      const std::filesystem::path& caFile);
    TrustStoreStandIn(const TrustStoreStandIn&) = delete;
    TrustStoreStandIn& operator=(const TrustStoreStandIn&) = delete;
    ~TrustStoreStandIn();
};

// Writes the identity's certificate and its key as PEM files; the key encrypted with
// `passphrase` unless it is empty.
void WriteIdentityFiles(const ServerIdentity& identity, const std::filesystem::path& certificate,
                        const std::filesystem::path& key, const std::string& passphrase = {});

// A server certificate that nobody issued: it signs itself and no authority vouches for it.
ServerIdentity MakeSelfSignedIdentity(const CertificateNames& names);
