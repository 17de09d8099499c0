#pragma once

#include "request/headerlist.h"

#include <string_view>

// Whether a connection may carry another request after this exchange, as far as the messages
// tell: neither side said "Connection: close", and an HTTP/1.0 answer asked to keep it alive.
// How the body was delimited is the reader's part (ResponseReader::CanReadAnother).
bool KeepsConnection(const HeaderList& requestHeaders, std::string_view statusLine,
                     const HeaderList& answerHeaders);

// Whether sending the request twice does what sending it once does (GET, HEAD, OPTIONS, TRACE,
// PUT, DELETE), so that it may go again after a connection failed under it.
bool IsIdempotent(std::string_view method);
