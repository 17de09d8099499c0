#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes compact JSON text. Strings may hold any bytes: what is not valid UTF-8 becomes
// U+FFFD, so that the output is always valid JSON whatever a client sent.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view value);
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // A value that is already JSON text (see IsStrictJson).
    JsonWriter& Raw(std::string_view json);

    const std::string& Text() const { return Out; }

private:
    void BeforeValue();
    std::string Out;
    bool NeedsComma = false;
};

// Whether text is exactly one JSON value, surrounded by blanks at most, under the strict
// grammar, with UTF-8 strings and nesting no deeper than a fixed limit.
bool IsStrictJson(std::string_view text);
