#pragma once

#include <nlohmann/json.hpp>
#include <string>

// How a YAML scalar written without quotes or a tag is read. A quoted or tagged scalar is
// always text, and "~", "null" and an empty value are always null: the parser reports those
// as nulls itself.
enum class PlainScalars {
    // true and false as themselves, every other as text: a tool that writes its values as
    // text means "3.0" or "1" as text.
    AsText,
    // As YAML 1.2's core schema reads them: true and false in any of its spellings and
    // numbers (decimal, 0x hexadecimal, 0o octal, floats) too.
    Typed,
};

// The JSON value of a plain scalar that is not null, read as `how` says.
nlohmann::ordered_json PlainScalarValue(const std::string& text, PlainScalars how);
