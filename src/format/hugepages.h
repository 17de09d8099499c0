#pragma once

#include <cstddef>

// Asks the kernel to back the pages of [data, data + size) with huge pages where it can.
// Filling a fresh buffer of hundreds of MB otherwise takes a page fault for every 4 KB,
// which can cost more than the work that fills it. Only advice: a refusal changes nothing.
void AdviseHugePages(char* data, std::size_t size);
