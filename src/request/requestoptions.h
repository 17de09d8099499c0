#pragma once

#include "environment/connectionsettings.h"

#include <chrono>
#include <string>

class CancelSignal;
struct VariableContext;

// How long connecting to a server, the TLS handshake included, may take.
inline constexpr std::chrono::milliseconds DefaultConnectTimeout{3000};

// How a request is sent, besides its text. The defaults send it as written, uncancellable,
// connecting directly with strict verification. What the pointers name is the caller's and
// must outlive the call. Every member has an initializer, so that a caller names only the
// options it sets ({.Cancel = &cancel}).
struct RequestOptions {
    // Ends a running exchange at once with "Error: " and the signal's message; null for none.
    const CancelSignal* Cancel = nullptr;
    std::chrono::milliseconds ConnectTimeout = DefaultConnectTimeout;
    // Fills in the text's {{variables}}; null leaves every placeholder as written.
    const VariableContext* Variables = nullptr;
    // Sent as the body byte for byte, in place of the text's body; null sends the text's body.
    const std::string* ExactBody = nullptr;
    // The TLS settings and proxy every hop of the request connects with.
    ConnectionSettings Connection = {};
};
