#pragma once

#include <string>
#include <string_view>
#include <vector>

// What response.contentType gives a script: the media type of the first Content-Type line
// ("application/json") and its charset parameter without quotes ("utf-8"); empty when absent.
struct ContentType {
    std::string MimeType;
    std::string Charset;
};

ContentType ContentTypeOf(const std::vector<std::string>& headerLines);

// application/json, or any media type with the +json suffix; letter case ignored.
bool IsJsonMimeType(std::string_view mimeType);
