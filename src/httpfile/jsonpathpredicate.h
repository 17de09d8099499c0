#pragma once

#include "httpfile/jsonpathquery.h"
#include "httpfile/jsonscanner.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Decides whether a candidate value passes a filter: each path the filter names is followed
// from where the candidate begins, reading ahead in the answer, so that only the parts of
// the candidate the filter looks at are read, and no tree of it is built.
class JsonPathPredicate {
public:
    JsonPathPredicate(const JsonPathQuery& query, std::string_view text, JsonScanner& scanner)
        : query_(query), text_(text), scanner_(scanner) {}

    // Whether the value at offset `at` passes the expression that begins at `node`.
    bool Accepts(std::size_t node, std::size_t at);

private:
    // The offset of the value the operand's path leads to from `at`.
    std::optional<std::size_t> Follow(const JsonPathOperand& operand, std::size_t at);
    JsonPathValue ValueOf(const JsonPathOperand& operand, std::size_t at);
    JsonPathValue ReadValue(std::size_t at);

    const JsonPathQuery& query_;
    std::string_view text_;
    JsonScanner& scanner_;
};

// Compares as JSON values: numbers by value, strings by their characters, arrays and objects
// by their content; values of different kinds are unequal and unordered, and only numbers
// and strings are ordered. Two paths that both select nothing are equal.
bool CompareJsonPathValues(const JsonPathValue& left, JsonPathComparison comparison,
                           const JsonPathValue& right);
