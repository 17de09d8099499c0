#pragma once

#include <openssl/types.h>
#include <string>

// Why a TLS handshake failed, in plain words prefixed "TLS: ", from what the certificate check
// found and what OpenSSL's error queue holds; `sslError` is SSL_get_error's answer. Reads the
// queue without clearing it.
std::string TlsFailureReason(const SSL* session, int sslError);

// Why the server ended a connection with a TLS alert, as above; empty when the failure was no
// alert from the server. With TLS 1.3 a refused client certificate arrives after the
// handshake, at the first read.
std::string TlsAlertReason(int sslError);
