#pragma once

// The JavaScript that builds what scripts see on top of a ScriptHost. It evaluates to a
// function of (host, ClientApiName) that returns:
//   newScope()   a fresh { client, console, runTests } for one script: client.test only
//                queues its test, and runTests() runs the queued tests, each recorded through
//                the host;
//   makeRequest(method, url, headerLines, body) and
//   makeResponse(status, headerLines, mimeType, charset, body)
//                the request and response objects;
//   describe(value)  a value as client.log writes it;
//   require      a function that refuses to load anything.
extern const char ClientApiSource[];

// The name the API's code is evaluated under: the stack frames that name it are not the
// script's own.
inline constexpr char ClientApiName[] = "korvane-client-api.js";
