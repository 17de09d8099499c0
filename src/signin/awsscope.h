#pragma once

#include <string>
#include <string_view>
#include <variant>

// Where an AWS signature is valid: the region and the service it is scoped to.
struct AwsScope {
    std::string Region;
    std::string Service;

    bool operator==(const AwsScope&) const = default;
};

// The scope of a request to `host`: the region and the service as given, and what is not
// given read from an AWS host name the usual way: "service.region.amazonaws.com",
// "service.amazonaws.com" (a global service, signed for us-east-1), and the S3 forms
// "bucket.s3.region.amazonaws.com", "bucket.s3-region.amazonaws.com" and
// "bucket.s3.amazonaws.com". When a missing one cannot be read, the message tells the user to
// write region: and service:.
std::variant<AwsScope, std::string> AwsScopeFor(std::string_view host, std::string_view region,
                                                std::string_view service);
