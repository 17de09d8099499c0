#pragma once

#include "request/headerlist.h"
#include "request/signinoptions.h"

#include <string_view>

struct Url;

// Adds the AWS Signature Version 4 headers to a request about to go to `target`, signing its
// method, URL, headers and body as BuildRequestBytes will write them, at the present time.
// Throws Failure when the region or service can be neither read from the host nor was given.
void SignForAws(const AwsSigning& signing, std::string_view method, const Url& target,
                HeaderList& headers, const std::string* body);
