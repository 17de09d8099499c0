#pragma once

#include <cstddef>
#include <string>

// A compact JSON array of records of about `bytes` bytes. With `changed`, the same records
// but every 1000th value differs, every 3000th record is left out and a new one comes after
// every 4000th.
std::string MakeRecordsJson(std::size_t bytes, bool changed);
