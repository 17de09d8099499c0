#include "import/collectionformat.h"

#include "import/harimport.h"
#include "import/insomniaimport.h"
#include "import/openapiimport.h"
#include "import/postmancollection.h"
#include "text/failure.h"

#include <string>

namespace {

// The formats are told apart by keys near the start; a whole file may be very large.
constexpr std::size_t SniffedBytes = 1 << 20;

bool Has(std::string_view text, std::string_view key) {
    return text.find(key) != std::string_view::npos;
}

std::string_view AfterByteOrderMarkAndBlanks(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

} // namespace

CollectionFormat DetectCollectionFormat(std::string_view text) {
    const std::string_view start = AfterByteOrderMarkAndBlanks(text).substr(0, SniffedBytes);
    if (start.starts_with('{')) {
        if (Has(start, "\"openapi\"") || Has(start, "\"swagger\"")) {
            return CollectionFormat::OpenApi;
        }
        if (Has(start, "\"log\"") && Has(start, "\"entries\"")) {
            return CollectionFormat::Har;
        }
        if (Has(start, "\"__export_format\"") || Has(start, "\"_type\"")) {
            return CollectionFormat::Insomnia;
        }
        if (Has(start, "\"item\"") || Has(start, "\"collection\"")) {
            return CollectionFormat::Postman;
        }
        if (Has(start, "\"values\"")) {
            return CollectionFormat::PostmanEnvironment;
        }
        return CollectionFormat::Unknown;
    }
    if (Has(start, "openapi:") || Has(start, "swagger:")) {
        return CollectionFormat::OpenApi;
    }
    if (Has(start, "collection.insomnia.rest") || Has(start, "__export_format:")) {
        return CollectionFormat::Insomnia;
    }
    return CollectionFormat::Unknown;
}

std::string_view FormatName(CollectionFormat format) {
    switch (format) {
    case CollectionFormat::Postman:
        return "a Postman collection";
    case CollectionFormat::PostmanEnvironment:
        return "a Postman environment";
    case CollectionFormat::Insomnia:
        return "an Insomnia export";
    case CollectionFormat::OpenApi:
        return "an OpenAPI description";
    case CollectionFormat::Har:
        return "a HAR file";
    case CollectionFormat::Unknown:
        break;
    }
    return "of no known kind";
}

ImportedCollection ReadCollection(std::string_view text, std::string_view source) {
    switch (DetectCollectionFormat(text)) {
    case CollectionFormat::Postman:
        return ReadPostmanCollection(text);
    case CollectionFormat::Insomnia:
        return ReadInsomnia(text);
    case CollectionFormat::OpenApi:
        return ReadOpenApi(text);
    case CollectionFormat::Har:
        return ReadHar(text);
    case CollectionFormat::PostmanEnvironment:
        throw Failure(std::string(source).append(
            ": a Postman environment; give it after the destination folder, beside its "
            "collection"));
    case CollectionFormat::Unknown:
        break;
    }
    throw Failure(std::string(source).append(
        ": not a Postman collection, an Insomnia export, an OpenAPI description or a HAR file"));
}
