#include "request/tlsfailurereason.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

std::string VerifyReason(long result) {
    switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "certificate expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "certificate not yet valid";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return "self-signed certificate";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return "unknown authority";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "host name mismatch";
    case X509_V_ERR_CERT_REVOKED:
        return "certificate revoked";
    default:
        return std::string("certificate not accepted (") + X509_verify_cert_error_string(result) +
               ")";
    }
}

// The reason of the last error OpenSSL queued, 0 when it queued none of its own TLS layer.
int LastSslReason() {
    const unsigned long error = ERR_peek_last_error();
    return error != 0 && ERR_GET_LIB(error) == ERR_LIB_SSL ? ERR_GET_REASON(error) : 0;
}

std::string AlertReason(int alert) {
    switch (alert) {
    case SSL_AD_CERTIFICATE_REQUIRED:
        return "the server asks for a client certificate";
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
        return "client certificate refused";
    case SSL_AD_PROTOCOL_VERSION:
        return "protocol version not supported by the server";
    default:
        return "handshake refused";
    }
}

} // namespace

std::string TlsAlertReason(int sslError) {
    const int reason = LastSslReason();
    if (sslError != SSL_ERROR_SSL || reason < SSL_AD_REASON_OFFSET) {
        return {};
    }
    return "TLS: " + AlertReason(reason - SSL_AD_REASON_OFFSET);
}

std::string TlsFailureReason(const SSL* session, int sslError) {
    const long verified = SSL_get_verify_result(session);
    if (verified != X509_V_OK) {
        return "TLS: " + VerifyReason(verified);
    }
    if (std::string alert = TlsAlertReason(sslError); !alert.empty()) {
        return alert;
    }
    switch (sslError == SSL_ERROR_SSL ? LastSslReason() : 0) {
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
        return "TLS: protocol version not supported by the server";
    case SSL_R_WRONG_VERSION_NUMBER:
        return "TLS: protocol version (the server did not answer in TLS)";
    default:
        return "TLS: handshake refused";
    }
}
