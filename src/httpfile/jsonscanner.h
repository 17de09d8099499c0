#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Quick reading ahead in a JSON text that has not been checked yet: where a value ends, the
// value of an object's member, an array's element. Offsets are into the text; a value's
// offset is that of its first byte. Text that is not JSON gives some answer or none, never a
// read past its end: the pass that checks the text reports the fault. Every answer is
// nothing once the cancel flag (may be null) is set.
class JsonScanner {
public:
    JsonScanner(std::string_view text, const std::atomic<bool>* cancel)
        : text_(text), cancel_(cancel) {}

    // The offset just past the value at `at`.
    std::optional<std::size_t> ValueEnd(std::size_t at);
    // The value of the first member named `name` of the object at `at`.
    std::optional<std::size_t> MemberValue(std::size_t at, std::string_view name);
    // The element of the array at `at` by its index; a negative index counts from the end.
    std::optional<std::size_t> Element(std::size_t at, std::int64_t index);
    // How many elements the array at `at` holds.
    std::optional<std::size_t> ElementCount(std::size_t at);
    // The first offset from `at` on that is not JSON white space.
    std::size_t SkipWhitespace(std::size_t at) const;

private:
    std::optional<std::size_t> UncheckedValueEnd(std::size_t at);
    std::optional<std::size_t> StringEnd(std::size_t at) const;
    // Offset of the next item of the object or array whose item ends at `at`, if any.
    std::optional<std::size_t> NextItem(std::size_t at);
    // Looks at the cancel flag, counting anew the bytes until the next look.
    bool Cancelled();

    std::string_view text_;
    const std::atomic<bool>* cancel_;
    // Bytes read since the cancel flag was last looked at.
    std::size_t sinceCancelCheck_ = 0;
};

// Reads the string that begins at text[at] with a double or a single quote, decoding the
// escapes \" \' \/ \\ \b \f \n \r \t and \u with four hexadecimal digits (a surrogate pair
// forming one character, a lone surrogate read as U+FFFD) into UTF-8. On success `at` is just
// past the closing quote; nothing for a bad escape or a string that does not end.
std::optional<std::string> DecodeQuotedString(std::string_view text, std::size_t& at);
