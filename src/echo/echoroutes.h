#pragma once

#include "echo/echorequest.h"

#include <string>
#include <string_view>
#include <vector>

// What the echo service answers to one request.
struct EchoResponse {
    int Status = 200;
    // Besides Content-Length or Transfer-Encoding and Connection, which ResponseHead adds.
    std::vector<EchoField> Headers;
    // The body: sent joined with Content-Length, or one chunk each when Chunked.
    std::vector<std::string> Pieces;
    bool Chunked = false;
    // How long to wait before answering.
    int DelaySeconds = 0;
};

// The upper bounds of the endpoints that take a number.
inline constexpr int MaxDelaySeconds = 10;
inline constexpr int MaxRedirects = 100;
inline constexpr int MaxPieces = 100;
inline constexpr int MaxBytes = 1 << 20;

// The answer of the endpoint the request's path names; a JSON error for unknown paths.
EchoResponse AnswerRequest(const EchoRequest& request);

// A JSON object {"error": message, "status": status}.
EchoResponse ErrorResponse(int status, std::string_view message);

// The status line and the header lines, up to and including the empty line. The framing
// headers describe the body even when bodyIsSent is false (an answer to HEAD); "Connection:
// close" tells the client when the connection ends after this answer.
std::string ResponseHead(const EchoResponse& response, bool bodyIsSent, bool closes);

// Whether a body goes after the head: never for HEAD, 204 and 304.
bool SendsBody(std::string_view method, int status);

// The body as it goes on the wire after the head: joined, or framed as chunks.
std::string BodyBytes(const EchoResponse& response);
