#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The random values of the dynamic variables, from OpenSSL's generator; each throws Failure
// when it cannot make one.

// A version 4 UUID in lower case: xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx.
std::string RandomUuid();

// A whole number from low to high, both included, each as likely.
long long RandomInteger(long long low, long long high);

// A number from low to below high (low below high, both finite), written in decimals without
// an exponent and with as many digits as it needs.
std::string RandomFloat(double low, double high);

// `length` characters, each picked from alphabet.
std::string RandomText(std::string_view alphabet, std::size_t length);
