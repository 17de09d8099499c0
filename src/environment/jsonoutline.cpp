#include "environment/jsonoutline.h"

#include "text/hexdigit.h"
#include "text/utf8.h"

namespace {

// Thrown where the text stops being JSON; caught by ReadJsonOutline.
struct Malformed {};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes of the well-formed UTF-8 sequence (RFC 3629) of a character at or above U+0080
// that starts at `at`; 0 when there is none.
std::size_t Utf8SequenceLength(const char* at, const char* end) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(at[index]); };
    const auto within = [&](std::size_t index, unsigned low, unsigned high) {
        return at + index < end && byte(index) >= low && byte(index) <= high;
    };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return within(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

class OutlineReader {
public:
    explicit OutlineReader(std::string_view text) : At(text.data()), End(At + text.size()) {}

    JsonOutline Document(int depth) {
        if (Rest().starts_with(Utf8ByteOrderMark)) {
            At += Utf8ByteOrderMark.size();
        }
        SkipBlanks();
        JsonOutline value = Value(depth);
        SkipBlanks();
        if (At != End) {
            throw Malformed();
        }
        return value;
    }

    // Strings hold no line breaks: the lines are counted in the blanks between tokens.
    std::size_t Line = 1;

private:
    void SkipBlanks() {
        for (; At != End; ++At) {
            if (*At == '\n') {
                ++Line;
            } else if (*At != ' ' && *At != '\t' && *At != '\r') {
                return;
            }
        }
    }

    bool Next(char c) const { return At != End && *At == c; }

    void Expect(char c) {
        if (!Next(c)) {
            throw Malformed();
        }
        ++At;
    }

    JsonOutline Value(int depth) {
        JsonOutline value;
        value.Line = Line;
        if (At == End) {
            throw Malformed();
        }
        switch (*At) {
        case '{':
            value.Kind = JsonKind::Object;
            if (depth > 0) {
                Members(value.Members, depth - 1);
            } else {
                Skip();
            }
            break;
        case '[':
            value.Kind = JsonKind::Array;
            Skip();
            break;
        case '"':
            value.Kind = JsonKind::String;
            String(&value.Text);
            break;
        case 't':
        case 'f':
            value.Kind = JsonKind::Boolean;
            value.Text = *At == 't' ? "true" : "false";
            Word(value.Text);
            break;
        case 'n':
            Word("null");
            break;
        default:
            value.Kind = JsonKind::Number;
            Number(&value.Text);
        }
        return value;
    }

    void Members(std::vector<JsonMember>& members, int depth) {
        ++At;
        SkipBlanks();
        if (Next('}')) {
            ++At;
            return;
        }
        for (;;) {
            JsonMember& member = members.emplace_back();
            member.Line = Line;
            if (!Next('"')) {
                throw Malformed();
            }
            String(&member.Name);
            SkipBlanks();
            Expect(':');
            SkipBlanks();
            member.Value = Value(depth);
            SkipBlanks();
            if (!Next(',')) {
                Expect('}');
                return;
            }
            ++At;
            SkipBlanks();
        }
    }

    // Checks the value at At and goes past it, however deeply it nests, without recursion.
    void Skip() {
        std::vector<char> open;
        for (;;) {
            // At stands where a value must begin.
            bool closed = false;
            if (At == End) {
                throw Malformed();
            }
            if (*At == '{' || *At == '[') {
                const char opening = *At++;
                SkipBlanks();
                if (Next(opening == '{' ? '}' : ']')) {
                    ++At;
                    closed = true;
                } else {
                    open.push_back(opening);
                    if (opening == '{') {
                        Key();
                    }
                    continue;
                }
            }
            if (!closed) {
                switch (*At) {
                case '"':
                    String(nullptr);
                    break;
                case 't':
                    Word("true");
                    break;
                case 'f':
                    Word("false");
                    break;
                case 'n':
                    Word("null");
                    break;
                default:
                    Number(nullptr);
                }
            }
            // After a value: a comma, or the brackets and braces it closes.
            for (;;) {
                if (open.empty()) {
                    return;
                }
                SkipBlanks();
                if (Next(',')) {
                    ++At;
                    SkipBlanks();
                    if (open.back() == '{') {
                        Key();
                    }
                    break;
                }
                Expect(open.back() == '{' ? '}' : ']');
                open.pop_back();
            }
        }
    }

    // A member's name and colon, skipped; At then stands at its value.
    void Key() {
        if (!Next('"')) {
            throw Malformed();
        }
        String(nullptr);
        SkipBlanks();
        Expect(':');
        SkipBlanks();
    }

    std::string_view Rest() const { return {At, static_cast<std::size_t>(End - At)}; }

    void Word(std::string_view word) {
        if (!Rest().starts_with(word)) {
            throw Malformed();
        }
        At += word.size();
    }

    // A number as RFC 8259 writes it, its text kept in `text` when given.
    void Number(std::string* text) {
        const char* start = At;
        if (Next('-')) {
            ++At;
        }
        if (Next('0')) {
            ++At;
        } else {
            Digits();
        }
        if (Next('.')) {
            ++At;
            Digits();
        }
        if (Next('e') || Next('E')) {
            ++At;
            if (Next('+') || Next('-')) {
                ++At;
            }
            Digits();
        }
        if (text != nullptr) {
            text->assign(start, At);
        }
    }

    // One digit or more.
    void Digits() {
        if (At == End || !IsDigit(*At)) {
            throw Malformed();
        }
        while (At != End && IsDigit(*At)) {
            ++At;
        }
    }

    // A string from its opening quote, its decoded text kept in `text` when given.
    void String(std::string* text) {
        ++At;
        const char* run = At;
        const auto keepRun = [&] {
            if (text != nullptr) {
                text->append(run, At);
            }
        };
        for (;;) {
            if (At == End) {
                throw Malformed();
            }
            const auto c = static_cast<unsigned char>(*At);
            if (c == '"') {
                keepRun();
                ++At;
                return;
            }
            if (c == '\\') {
                keepRun();
                Escape(text);
                run = At;
            } else if (c < 0x20) {
                throw Malformed();
            } else if (c < 0x80) {
                ++At;
            } else if (const std::size_t length = Utf8SequenceLength(At, End); length > 0) {
                At += length;
            } else {
                throw Malformed();
            }
        }
    }

    void Escape(std::string* text) {
        ++At;
        if (At == End) {
            throw Malformed();
        }
        char plain = 0;
        switch (*At) {
        case '"':
        case '\\':
        case '/':
            plain = *At;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            ++At;
            char32_t code = HexQuad();
            if (code >= 0xDC00 && code <= 0xDFFF) {
                throw Malformed();
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                Word("\\u");
                const char32_t low = HexQuad();
                if (low < 0xDC00 || low > 0xDFFF) {
                    throw Malformed();
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (text != nullptr) {
                char bytes[4];
                text->append(bytes, EncodeUtf8(code, bytes));
            }
            return;
        }
        default:
            throw Malformed();
        }
        ++At;
        if (text != nullptr) {
            text->push_back(plain);
        }
    }

    // Four hexadecimal digits.
    char32_t HexQuad() {
        if (End - At < 4) {
            throw Malformed();
        }
        char32_t code = 0;
        for (int index = 0; index < 4; ++index) {
            const int digit = HexDigitValue(*At++);
            if (digit < 0) {
                throw Malformed();
            }
            code = code * 16 + static_cast<char32_t>(digit);
        }
        return code;
    }

    const char* At;
    const char* End;
};

} // namespace

std::variant<JsonOutline, JsonOutlineError> ReadJsonOutline(std::string_view text, int depth) {
    OutlineReader reader(text);
    try {
        return reader.Document(depth);
    } catch (const Malformed&) {
        return JsonOutlineError{reader.Line};
    }
}
