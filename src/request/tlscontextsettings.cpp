#include "request/tlscontextsettings.h"

#include "request/systemerror.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace {

std::string Quoted(const std::string& file) {
    return "\"" + file + "\"";
}

// Opening the file first tells a missing or unreadable file from one that holds nothing of use.
void RequireReadable(const std::string& file, const std::string& what) {
    FILE* opened = std::fopen(file.c_str(), "rb");
    if (opened == nullptr) {
        throw SystemError("Cannot read " + what + " " + Quoted(file));
    }
    std::fclose(opened);
}

struct PassphraseRequest {
    const std::optional<std::string>* Given = nullptr;
    bool Asked = false;
};

// OpenSSL's own callback would prompt on the terminal; this one gives the passphrase the user
// gave, or none.
int GivePassphrase(char* buffer, int size, int, void* data) {
    auto& request = *static_cast<PassphraseRequest*>(data);
    request.Asked = true;
    if (!request.Given->has_value() || (*request.Given)->size() > static_cast<std::size_t>(size)) {
        return -1;
    }
    const std::string& passphrase = **request.Given;
    std::memcpy(buffer, passphrase.data(), passphrase.size());
    return static_cast<int>(passphrase.size());
}

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ReadKey(const ConnectionSettings& settings) {
    const std::string& file = settings.KeyFile();
    RequireReadable(file, "the client key file");
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(file.c_str(), "rb"), BIO_free);
    PassphraseRequest request{&settings.Passphrase};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        in == nullptr ? nullptr
                      : PEM_read_bio_PrivateKey(in.get(), nullptr, GivePassphrase, &request),
        EVP_PKEY_free);
    if (key != nullptr) {
        return key;
    }
    if (request.Asked && !settings.Passphrase) {
        throw Failure("The client key file " + Quoted(file) + " needs a passphrase");
    }
    if (request.Asked) {
        throw Failure(WrongPassphraseMessage + Quoted(file));
    }
    throw Failure("No private key found in the client key file " + Quoted(file));
}

void UseClientCertificate(SSL_CTX* context, const ConnectionSettings& settings) {
    const std::string& certificate = settings.ClientCertificate;
    RequireReadable(certificate, "the client certificate file");
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1) {
        throw Failure("No certificate found in the client certificate file " + Quoted(certificate));
    }
    const auto key = ReadKey(settings);
    if (SSL_CTX_use_PrivateKey(context, key.get()) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        throw Failure("The client key file " + Quoted(settings.KeyFile()) +
                      " does not match the client certificate " + Quoted(certificate));
    }
}

} // namespace

bool KeyNeedsPassphrase(const std::string& file) {
    const std::optional<std::string> none;
    PassphraseRequest request{&none};
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(file.c_str(), "rb"), BIO_free);
    if (in != nullptr) {
        EVP_PKEY_free(PEM_read_bio_PrivateKey(in.get(), nullptr, GivePassphrase, &request));
    }
    ERR_clear_error();
    return request.Asked;
}

void ApplyConnectionSettings(SSL_CTX* context, const ConnectionSettings& settings) {
    SSL_CTX_set_default_verify_paths(context);
    if (!settings.CaCertificate.empty()) {
        RequireReadable(settings.CaCertificate, "the CA certificate file");
        if (SSL_CTX_load_verify_locations(context, settings.CaCertificate.c_str(), nullptr) != 1) {
            throw Failure("No certificate found in the CA certificate file " +
                          Quoted(settings.CaCertificate));
        }
    }
    SSL_CTX_set_verify(context, settings.VerifyHostCertificate ? SSL_VERIFY_PEER : SSL_VERIFY_NONE,
                       nullptr);
    if (!settings.ClientCertificate.empty()) {
        UseClientCertificate(context, settings);
    }
}
