/*
 * Works out the region and service an AWS signature is scoped to, from the values given or else
 * from the host name. AwsScopeFor returns the given values when both are set. Otherwise
 * ScopeOfHost lowercases the host, and AwsLabels keeps only the labels in front of the
 * amazonaws.com or amazonaws.com.cn suffix. It then tries the S3 forms, then a single global
 * service label, then a trailing "service.region" pair. Split and the letter and digit checks are
 * what every label test rests on.
 */
#include "signin/awsscope.h"

#include "text/asciitext.h"

#include <optional>
#include <vector>

namespace {

// The parts between the separators; empty text has one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    // Each part runs up to the next separator, and at npos substr takes the rest: "a..b" gives
    // "a", "", "b", and "a." ends with an empty part.
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool IsLetters(std::string_view text) {
    for (const char c : text) {
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    // Only lower-case letters count, so callers lowercase first; empty text is false, which makes
    // "eu--1" fail as a region.
    return !text.empty();
}

bool IsDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

// A region name: two letters, one or more words and a number ("eu-west-1", "us-gov-west-1").
bool IsRegion(std::string_view label) {
    // "us-gov-west-1" splits into us, gov, west, 1: the first part has two letters, the last is
    // digits, and every part before it is letters; "eu-1" fails for having only two parts.
    const std::vector<std::string_view> parts = Split(label, '-');
    if (parts.size() < 3 || parts.front().size() != 2 || !IsDigits(parts.back())) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!IsLetters(parts[i])) {
            return false;
        }
    }
    return true;
}

// The labels before "amazonaws.com" (or "amazonaws.com.cn" in China); none for another host.
std::optional<std::vector<std::string_view>> AwsLabels(std::string_view host) {
    // A fully qualified name such as "s3.amazonaws.com." is matched like the same name without its
    // final dot.
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    std::vector<std::string_view> labels = Split(host, '.');
    // "ec2.cn-north-1.amazonaws.com.cn" loses "cn" here and then ends in amazonaws, com; a bare
    // "amazonaws.com.cn" drops to two labels and is rejected.
    if (labels.size() >= 3 && labels.back() == "cn") {
        labels.pop_back();
    }
    if (labels.size() < 3 || labels.back() != "com" || labels[labels.size() - 2] != "amazonaws") {
        return std::nullopt;
    }
    // Drops "amazonaws" and "com", so at least one label is always left: "bucket.s3.eu-west-1"
    // from "bucket.s3.eu-west-1.amazonaws.com".
    labels.resize(labels.size() - 2);
    return labels;
}

// S3 names its region in a label of its own or after "s3-" (the older dashed form), and
// answers for us-east-1 without either.
std::optional<AwsScope> S3Scope(const std::vector<std::string_view>& labels) {
    // The first label that is "s3-region" or "s3" decides; "bucket.s3-eu-west-1" gives eu-west-1.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels[i];
        if (label.starts_with("s3-") && IsRegion(label.substr(3))) {
            return AwsScope{std::string(label.substr(3)), "s3"};
        }
        if (label != "s3") {
            continue;
        }
        // The first region-shaped label after "s3" wins, so "bucket.s3.dualstack.eu-west-1" skips
        // "dualstack" and gives eu-west-1.
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            if (IsRegion(labels[j])) {
                return AwsScope{std::string(labels[j]), "s3"};
            }
        }
        return AwsScope{"us-east-1", "s3"};
    }
    return std::nullopt;
}

std::optional<AwsScope> ScopeOfHost(std::string_view host) {
    // The views in the labels point into this lowercased copy, which lives until the function
    // returns; each AwsScope built here copies them into its own strings.
    const std::string lower = ToLowerAscii(host);
    const std::optional<std::vector<std::string_view>> labels = AwsLabels(lower);
    if (!labels || labels->empty()) {
        return std::nullopt;
    }
    if (std::optional<AwsScope> s3 = S3Scope(*labels)) {
        return s3;
    }
    // A single label, as in "iam.amazonaws.com", is a global service and is signed for us-east-1.
    if (labels->size() == 1) {
        return AwsScope{"us-east-1", std::string(labels->front())};
    }
    const std::string_view last = labels->back();
    // The service is the label just before the region: "sts.eu-west-1" gives region eu-west-1 and
    // service sts.
    if (IsRegion(last)) {
        return AwsScope{std::string(last), std::string((*labels)[labels->size() - 2])};
    }
    return std::nullopt;
}

} // namespace

std::variant<AwsScope, std::string> AwsScopeFor(std::string_view host, std::string_view region,
                                                std::string_view service) {
    // With both given, the host is not read at all, so any host, AWS or not, is accepted.
    if (!region.empty() && !service.empty()) {
        return AwsScope{std::string(region), std::string(service)};
    }
    const std::optional<AwsScope> derived = ScopeOfHost(host);
    if (!derived) {
        return std::string("Cannot tell the AWS region and service from the host ")
            .append(host)
            .append(": write region: and service: for this request.");
    }
    // Only the missing value comes from the host: region "eu-west-1" with host
    // "sqs.us-east-1.amazonaws.com" gives eu-west-1 and sqs.
    return AwsScope{region.empty() ? derived->Region : std::string(region),
                    service.empty() ? derived->Service : std::string(service)};
}
