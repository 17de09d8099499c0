#pragma once

#include <string>

// A header a sign-in method adds to a request; it replaces any header of the same name.
struct SignInHeader {
    std::string Name;
    std::string Value;

    bool operator==(const SignInHeader&) const = default;
};
