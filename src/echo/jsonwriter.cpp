#include "echo/jsonwriter.h"

#include <cstddef>

namespace {

constexpr char Hex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence at the start of text, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendEscaped(std::string& out, std::string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            out.append("\\ufffd");
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out.append("\\u00");
            out.push_back(Hex[static_cast<unsigned char>(c) >> 4]);
            out.push_back(Hex[static_cast<unsigned char>(c) & 0xF]);
        } else {
            out.push_back(c);
        }
        text.remove_prefix(length);
    }
    out.push_back('"');
}

// A recursive-descent check; the depth limit keeps a hostile body from exhausting the stack.
class StrictJsonReader {
public:
    explicit StrictJsonReader(std::string_view text) : Text(text) {}

    bool Document() {
        SkipBlanks();
        if (!Value(0)) {
            return false;
        }
        SkipBlanks();
        return Pos == Text.size();
    }

private:
    static constexpr int MaxDepth = 256;

    bool AtEnd() const { return Pos >= Text.size(); }
    char Peek() const { return AtEnd() ? '\0' : Text[Pos]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++Pos;
        }
    }

    bool Literal(std::string_view word) {
        if (Text.substr(Pos, word.size()) != word) {
            return false;
        }
        Pos += word.size();
        return true;
    }

    bool Digits() {
        const std::size_t start = Pos;
        while (Peek() >= '0' && Peek() <= '9') {
            ++Pos;
        }
        return Pos > start;
    }

    bool Number() {
        Literal("-");
        if (Peek() == '0') {
            ++Pos;
        } else if (!Digits()) {
            return false;
        }
        if (Peek() == '.') {
            ++Pos;
            if (!Digits()) {
                return false;
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++Pos;
            if (Peek() == '+' || Peek() == '-') {
                ++Pos;
            }
            return Digits();
        }
        return true;
    }

    bool String() {
        ++Pos;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '"') {
                ++Pos;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                ++Pos;
                const char escaped = Peek();
                if (escaped == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        ++Pos;
                        const char h = Peek();
                        if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') ||
                              (h >= 'A' && h <= 'F'))) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                    return false;
                }
                ++Pos;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(Text.substr(Pos));
            if (length == 0) {
                return false;
            }
            Pos += length;
        }
        return false;
    }

    bool Container(int depth, char close) {
        ++Pos;
        SkipBlanks();
        if (Peek() == close) {
            ++Pos;
            return true;
        }
        while (true) {
            if (close == '}') {
                if (Peek() != '"' || !String()) {
                    return false;
                }
                SkipBlanks();
                if (!Literal(":")) {
                    return false;
                }
                SkipBlanks();
            }
            if (!Value(depth + 1)) {
                return false;
            }
            SkipBlanks();
            if (Literal(",")) {
                SkipBlanks();
                continue;
            }
            return Literal(std::string_view(&close, 1));
        }
    }

    bool Value(int depth) {
        if (depth > MaxDepth) {
            return false;
        }
        switch (Peek()) {
        case '{':
            return Container(depth, '}');
        case '[':
            return Container(depth, ']');
        case '"':
            return String();
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            return Number();
        }
    }

    std::string_view Text;
    std::size_t Pos = 0;
};

} // namespace

void JsonWriter::BeforeValue() {
    if (NeedsComma) {
        Out.push_back(',');
    }
    NeedsComma = true;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    Out.push_back('{');
    NeedsComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    Out.push_back('}');
    NeedsComma = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    Out.push_back('[');
    NeedsComma = false;
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    Out.push_back(']');
    NeedsComma = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    BeforeValue();
    AppendEscaped(Out, name);
    Out.push_back(':');
    NeedsComma = false;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    AppendEscaped(Out, value);
    return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    Out.append(std::to_string(value));
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    Out.append(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    Out.append("null");
    return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    Out.append(json);
    return *this;
}

bool IsStrictJson(std::string_view text) {
    return StrictJsonReader(text).Document();
}
