#pragma once

#include "request/exchangehop.h"

#include <chrono>
#include <string>
#include <vector>

// The exchange as korvane-send -v and the window's exchange view show it, hop by hop: the
// request lines after "> ", the answer's lines after "< ", sizes and timings after "* ",
// every line ended by CR LF. Authorization values are masked unless revealSecrets is set.
std::string ExchangeText(const std::vector<ExchangeHop>& hops, std::chrono::microseconds total,
                         bool revealSecrets);

// "184 ms", "1.2 s", "0.4 ms": a duration as the status bar shows it.
std::string DurationText(std::chrono::microseconds duration);

// "512 B", "12.4 KB", "3.1 MB": a size as the status bar shows it.
std::string SizeText(std::size_t bytes);
