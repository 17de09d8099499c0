/*
 * Builds certificates in memory for TLS tests with OpenSSL: a self-signed authority, server and
 * client certificates it issues, self-signed servers, and PEM files of them. Each certificate
 * follows the same steps: a fresh P-256 key, a v3 certificate with a random serial and a validity
 * relative to now, extensions added against the issuer, and a SHA-256 signature last, since the
 * signature covers the extensions. TrustStoreStandIn points OpenSSL's default verify locations at
 * a written CA file while it lives.
 */
#include "support/testcertificates.h"

#include <cstdio>
#include <cstdlib>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string>

namespace {

// Same pattern as the socket helpers, with "test certificate: " in front of the call's name.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what + " failed");
    }
}

// Each call makes a new key, owned by the shared_ptr through EVP_PKEY_free.
std::shared_ptr<EVP_PKEY> NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "EVP_EC_gen");
    return {key, EVP_PKEY_free};
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are set so that extensions referring to them can be computed. No
    // configuration database is used.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "X509V3_EXT_conf_nid");
    // The certificate keeps its own copy of the extension, so this one is freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

std::string AltNames(const CertificateNames& names) {
    std::string list;
    for (const std::string& name : names.DnsNames) {
        list += (list.empty() ? "DNS:" : ",DNS:") + name;
    }
    for (const std::string& address : names.IpAddresses) {
        list += (list.empty() ? "IP:" : ",IP:") + address;
    }
    return list;
}

// When a certificate is valid, in seconds from now.
struct Validity {
    // By default a certificate is valid from an hour before now until a day after. A negative
    // NotAfter gives a certificate that has already expired.
    long NotBefore = -3600;
    long NotAfter = 24 * 3600;
};

// A certificate for `key`, named `commonName`, valid from an hour ago for a day unless told
// otherwise. Signed by `issuer` when given, else by itself.
std::shared_ptr<X509> NewCertificate(EVP_PKEY* key, const std::string& commonName,
                                     const ServerIdentity* issuer, Validity validity = {}) {
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    Check(certificate != nullptr, "X509_new");
    X509* cert = certificate.get();
    // The version number is zero-based: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 64-bit serial positive as a DER integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(cert), validity.NotBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert), validity.NotAfter);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    // A length of -1 makes OpenSSL read the name up to its terminating null.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // A self-signed certificate names itself as issuer; an issued one takes the authority's
    // subject, which links it to that authority.
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer->Certificate.get())
                                                 : name);
    return certificate;
}

void Sign(X509* certificate, EVP_PKEY* key) {
    Check(X509_sign(certificate, key, EVP_sha256()) > 0, "X509_sign");
}

ServerIdentity MakeServerIdentity(const CertificateNames& names, const ServerIdentity* issuer,
                                  Validity validity = {}) {
    ServerIdentity identity;
    identity.Key = NewKey();
    identity.Certificate =
        NewCertificate(identity.Key.get(), "Korvane test server", issuer, validity);
    X509* cert = identity.Certificate.get();
    X509* issuerCert = issuer != nullptr ? issuer->Certificate.get() : cert;
    // The extensions are added before Sign because the signature covers them.
    AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, issuerCert, NID_subject_alt_name, AltNames(names));
    // Signed with the authority's key when there is an issuer, otherwise with the certificate's
    // own key.
    Sign(cert, issuer != nullptr ? issuer->Key.get() : identity.Key.get());
    return identity;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) {
    Authority.Key = NewKey();
    Authority.Certificate = NewCertificate(Authority.Key.get(), name, nullptr);
    X509* cert = Authority.Certificate.get();
    // CA:TRUE together with keyCertSign lets certificates signed by this key verify against it.
    AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    // "hash" derives the identifier from the certificate's public key, which is why the context
    // was given the certificate.
    AddExtension(cert, cert, NID_subject_key_identifier, "hash");
    Sign(cert, Authority.Key.get());
}

ServerIdentity
TestCertificateAuthority::IssueServerCertificate(const CertificateNames& names) const {
    return MakeServerIdentity(names, &Authority);
}

ServerIdentity
TestCertificateAuthority::IssueExpiredServerCertificate(const CertificateNames& names) const {
    // Valid from two days ago until one day ago, that is from -172800 to -86400 seconds relative
    // to now.
    return MakeServerIdentity(names, &Authority, {-2 * 24 * 3600, -24 * 3600});
}

ServerIdentity TestCertificateAuthority::IssueClientCertificate() const {
    ServerIdentity identity;
    identity.Key = NewKey();
    // The client certificate gets no subject alternative names, only the clientAuth usage.
    identity.Certificate = NewCertificate(identity.Key.get(), "Korvane test client", &Authority);
    X509* cert = identity.Certificate.get();
    AddExtension(cert, Authority.Certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, Authority.Certificate.get(), NID_ext_key_usage, "clientAuth");
    Sign(cert, Authority.Key.get());
    return identity;
}

void WriteIdentityFiles(const ServerIdentity& identity, const std::filesystem::path& certificate,
                        const std::filesystem::path& key, const std::string& passphrase) {
    // Existing files are overwritten. fclose is checked too, because buffered PEM data may fail
    // only when it is flushed.
    FILE* file = std::fopen(certificate.c_str(), "w");
    Check(file != nullptr, "opening the certificate file");
    bool written = PEM_write_X509(file, identity.Certificate.get()) == 1;
    Check(std::fclose(file) == 0 && written, "writing the certificate file");
    file = std::fopen(key.c_str(), "w");
    Check(file != nullptr, "opening the key file");
    written = PEM_write_PrivateKey(file, identity.Key.get(),
                                   passphrase.empty() ? nullptr : EVP_aes_256_cbc(),
                                   reinterpret_cast<const unsigned char*>(passphrase.data()),
                                   static_cast<int>(passphrase.size()), nullptr, nullptr) == 1;
    Check(std::fclose(file) == 0 && written, "writing the key file");
}

void TestCertificateAuthority::WriteCaFile(const std::filesystem::path& path) const {
    FILE* file = std::fopen(path.c_str(), "w");
    Check(file != nullptr, "opening the CA file");
    const bool written = PEM_write_X509(file, Authority.Certificate.get()) == 1;
    Check(std::fclose(file) == 0 && written, "writing the CA file");
}

ServerIdentity MakeSelfSignedIdentity(const CertificateNames& names) {
    return MakeServerIdentity(names, nullptr);
}

TrustStoreStandIn::TrustStoreStandIn(const TestCertificateAuthority& authority,
                                     const std::filesystem::path& caFile) {
    authority.WriteCaFile(caFile);
    // OpenSSL's default verify paths read these variables, so code in this process that loads the
    // defaults uses the written file and its folder.
    setenv("SSL_CERT_FILE", caFile.c_str(), 1);
    setenv("SSL_CERT_DIR", caFile.parent_path().c_str(), 1);
}

TrustStoreStandIn::~TrustStoreStandIn() {
    // Both variables are removed, not restored, so values they had before the object was made are
    // gone afterwards.
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
}
