#include "editor/requesthighlighter.h"

#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::string_view, 8> HTTPMethods = {
    "GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS", "CONNECT",
};

bool IsHTTPMethod(std::string_view word) {
    return std::find(HTTPMethods.begin(), HTTPMethods.end(), word) != HTTPMethods.end();
}

// Blank means empty or made of characters with codes up to 32 only.
bool IsBlank(std::string_view line) {
    return TrimControls(line).empty();
}

// Character classes of the body rules, looked up once per byte.
enum CharClass : std::uint8_t {
    BlankRun = 1,
    NumberRun = 2,
    WordRun = 4,
    Symbol = 8,
    WordChar = 16,
};

constexpr std::array<std::uint8_t, 256> CharClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    classes[' '] = classes['\t'] = BlankRun;
    for (unsigned char c : std::string_view("0123456789+-.Ee"))
        classes[c] |= NumberRun;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        classes[c] |= WordRun;
    for (unsigned char c : std::string_view(",:[]{}"))
        classes[c] |= Symbol;
    // Letters, digits, '-' and '_' make words; bytes of UTF-8 sequences count as letters.
    for (unsigned char c : std::string_view("0123456789-_"))
        classes[c] |= WordChar;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        classes[c] |= WordChar;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        classes[c] |= WordChar;
    for (unsigned c = 0x80; c <= 0xFF; ++c)
        classes[c] |= WordChar;
    return classes;
}();

bool HasClass(char c, CharClass charClass) {
    return (CharClasses[static_cast<unsigned char>(c)] & charClass) != 0;
}

// Offset of the first character at or after pos that is not of the class.
std::size_t RunEnd(std::string_view text, std::size_t pos, CharClass charClass) {
    while (pos < text.size() && HasClass(text[pos], charClass))
        ++pos;
    return pos;
}

} // namespace

RequestHighlighter::RequestHighlighter()
    : AttributeList{{
          {"Method", "Method", Rgb{49, 106, 197}, true},
          {"URL", "URL", Rgb{32, 112, 32}, false},
          {"HeaderKey", "Header Key", Rgb{0, 80, 160}, true},
          {"HeaderValue", "Header Value", Rgb{80, 80, 80}, false},
          {"BodyKey", "JSON Key", Rgb{0, 80, 160}, false},
          {"BodyValue", "JSON String Value", Rgb{32, 112, 32}, false},
          {"BodyNumber", "JSON Number/Bool/Null", Rgb{49, 106, 197}, false},
          {"BodySymbol", "JSON Symbol", Rgb{128, 128, 128}, false},
          {"Default", "Default", std::nullopt, false},
      }} {}

const HighlighterAttribute& RequestHighlighter::AttributeOfKind(int kind) const {
    if (kind < KindMethod || kind > KindBodySymbol)
        return AttributeList.back();
    return AttributeList[kind - KindMethod];
}

void RequestHighlighter::BeginLine(std::string_view line, int lineIndex) {
    LineText = line;
    LineIndex = lineIndex;
    ScanPos = 0;
    InBody = lineIndex != 0 && PartState == StateBody;
    if (lineIndex > 0 && !InBody && IsBlank(line)) {
        InBody = true;
        PartState = StateBody;
    }
    NextToken();
}

void RequestHighlighter::NextToken() {
    TokenStart = ScanPos;
    if (ScanPos >= LineText.size()) {
        CurrentKind = KindDefault;
        return;
    }
    if (InBody)
        ScanBodyToken();
    else if (LineIndex != 0)
        ScanHeaderLine();
    else
        ScanRequestLine();
}

// A method is recognised only as an exact upper-case word at the very start of line 0,
// ended by a space.
void RequestHighlighter::ScanRequestLine() {
    const std::size_t firstSpace = LineText.find(' ');
    if (TokenStart == 0 && firstSpace != std::string_view::npos && firstSpace > 0 &&
        IsHTTPMethod(LineText.substr(0, firstSpace))) {
        CurrentKind = KindMethod;
        ScanPos = firstSpace;
    } else if (LineText[ScanPos] == ' ') {
        CurrentKind = KindDefault;
        ++ScanPos;
    } else {
        CurrentKind = KindURL;
        ScanPos = LineText.size();
    }
}

// The first colon of the line separates name from value; later colons belong to the value.
void RequestHighlighter::ScanHeaderLine() {
    const std::size_t colon = LineText.find(':');
    if (colon != std::string_view::npos && colon > TokenStart) {
        CurrentKind = KindHeaderKey;
        ScanPos = colon;
    } else if (colon == TokenStart) {
        CurrentKind = KindDefault;
        ++ScanPos;
    } else {
        CurrentKind = KindHeaderValue;
        ScanPos = LineText.size();
    }
}

void RequestHighlighter::ScanBodyToken() {
    const char first = LineText[ScanPos];
    if (HasClass(first, BlankRun)) {
        CurrentKind = KindDefault;
        ScanPos = RunEnd(LineText, ScanPos + 1, BlankRun);
    } else if (first == '"') {
        ScanBodyString();
    } else if (first == '-' || (first >= '0' && first <= '9')) {
        EndBodyLiteral(RunEnd(LineText, ScanPos + 1, NumberRun));
    } else if (first == 'f' || first == 'n' || first == 't') {
        EndBodyLiteral(RunEnd(LineText, ScanPos + 1, WordRun));
    } else if (HasClass(first, Symbol)) {
        CurrentKind = KindBodySymbol;
        ++ScanPos;
    } else if (HasClass(first, WordChar)) {
        CurrentKind = KindDefault;
        ScanPos = RunEnd(LineText, ScanPos + 1, WordChar);
    } else {
        CurrentKind = KindDefault;
        ++ScanPos;
    }
}

// A number or a lower-case word is coloured only when nothing of a word follows it, so that
// "1a", "-Type" or "nullable_x" stay plain words instead of changing colour inside.
void RequestHighlighter::EndBodyLiteral(std::size_t literalEnd) {
    ScanPos = literalEnd;
    if (ScanPos < LineText.size() && HasClass(LineText[ScanPos], WordChar)) {
        CurrentKind = KindDefault;
        ScanPos = RunEnd(LineText, ScanPos + 1, WordChar);
    } else {
        CurrentKind = KindBodyNumber;
    }
}

// A string runs to its closing quote, stepping over escaped characters, or to the line end.
// It is a key when only spaces stand between it and a colon.
void RequestHighlighter::ScanBodyString() {
    const std::size_t lineLength = LineText.size();
    ++ScanPos;
    while (ScanPos < lineLength && LineText[ScanPos] != '"')
        ScanPos = LineText[ScanPos] == '\\' ? std::min(ScanPos + 2, lineLength) : ScanPos + 1;
    if (ScanPos < lineLength)
        ++ScanPos;
    CurrentKind = ColonFollows(ScanPos) ? KindBodyKey : KindBodyValue;
}

bool RequestHighlighter::ColonFollows(std::size_t pos) const {
    while (pos < LineText.size() && LineText[pos] == ' ')
        ++pos;
    return pos < LineText.size() && LineText[pos] == ':';
}
