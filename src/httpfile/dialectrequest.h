#pragma once

#include "request/parsedrequest.h"
#include "request/requestoptions.h"

// What a request of a .http file means besides what a .rest file writes, made plain before it
// is sent. Each step throws Failure with the message the user reads when the request cannot be
// made plain.

// An application/x-www-form-urlencoded body written over several lines ("a=1" then "&b=2")
// is one line: the lines are trimmed and joined without line breaks.
void JoinFormBodyLines(ParsedRequest& request);

// "/path" with a Host header goes to that host, over https when its port is 443 and over http
// otherwise; a URL without a scheme ("localhost:8080/api") goes over http.
void CompleteUrl(ParsedRequest& request);

// "Authorization: Basic user:password" or "Basic user password" is sent in Base64; a value
// already in Base64 has no ":" or blank and is left alone.
void EncodeBasicCredentials(ParsedRequest& request);

// "Authorization: Digest USER PASSWORD" and "Authorization: AWS KEY_ID SECRET_KEY ...": the
// sign-in goes from the headers into the options, for the exchange to do; the Digest request
// goes without an Authorization header until the server asks.
void TakeSignIn(ParsedRequest& request, RequestOptions& options);

// A GraphQL query (the body, with its variables as JSON after a blank line) goes out as the
// JSON {"query": ..., "variables": ...} in a POST with Content-Type: application/json.
void WrapGraphQlQuery(ParsedRequest& request);
