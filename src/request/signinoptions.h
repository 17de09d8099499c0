#pragma once

#include "signin/sigv4signer.h"

#include <string>

// A user name and password for the server's Digest challenge: the request goes without an
// Authorization header first, and a 401 with a Digest challenge is answered.
struct DigestCredentials {
    std::string User;
    std::string Password;
};

// Keys to sign every request to the request's own origin with AWS Signature Version 4. An
// empty region or service is read from the host name.
struct AwsSigning {
    AwsCredentials Credentials;
    std::string Region;
    std::string Service;
};
