#pragma once

#include "request/exchangehop.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The exchange as korvane-send -v and the window's exchange view show it, hop by hop: the
// request lines after "> ", the answer's lines after "< ", the address connected to, sizes and
// timings after "* ", every line ended by CR LF. Authorization values are masked unless
// revealSecrets is set. A proxy's tunnel shows before the request that went through it, and a
// hop whose server was not verified says so. When HTTP/2 was asked for, each hop names the
// protocol it went in and, over HTTP/2, the frames of its stream.
std::string ExchangeText(const std::vector<ExchangeHop>& hops, std::chrono::microseconds total,
                         bool revealSecrets);

// What every answer from a server that was not verified says.
inline constexpr char TlsNotVerifiedText[] = "TLS not verified";

// The reason of a failure as a line of the exchange ("* TLS: certificate expired"); empty for
// none.
std::string FailureReasonText(std::string_view reason);

// "184 ms", "1.2 s", "0.4 ms": a duration as the status bar shows it.
std::string DurationText(std::chrono::microseconds duration);

// "512 B", "12.4 KB", "3.1 MB": a size as the status bar shows it.
std::string SizeText(std::size_t bytes);

// "200 OK · 184 ms · 12.4 KB": an answer at a glance, its status line "HTTP/1.1 200 OK" without
// the version.
std::string AnswerSummary(std::string_view statusLine, std::chrono::microseconds total,
                          std::size_t bodyBytes);
