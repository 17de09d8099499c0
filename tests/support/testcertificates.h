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
    TestCertificateAuthority();

    ServerIdentity IssueServerCertificate(const CertificateNames& names) const;
    // Writes the authority's certificate as PEM, the form SSL_CERT_FILE names.
    void WriteCaFile(const std::filesystem::path& path) const;

private:
    ServerIdentity Authority;
};

// A server certificate that nobody issued: it signs itself and no authority vouches for it.
ServerIdentity MakeSelfSignedIdentity(const CertificateNames& names);
