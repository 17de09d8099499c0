#pragma once

#include "editor/highlighterattribute.h"

#include <array>
#include <cstddef>
#include <string_view>

// Cuts request text and result text into coloured tokens, one line at a time. Line 0 is the
// request line, the lines up to the first blank line are headers, everything from there on is
// read as a JSON-like body. The editor keeps the state at the end of every line and hands it
// back before it scans the next line from scratch, so one instance can serve several editors.
// Offsets and lengths count bytes of the UTF-8 text. No token starts or ends inside a word (a
// run of letters, digits, '-' and '_'), so a word is drawn in one colour.
class RequestHighlighter {
public:
    // Token kinds; the adapter uses them as editor style numbers too.
    enum Kind : int {
        KindDefault,
        KindMethod,
        KindURL,
        KindHeaderKey,
        KindHeaderValue,
        KindBodyKey,
        KindBodyValue,
        KindBodyNumber,
        KindBodySymbol,
    };
    static constexpr int KindCount = 9;

    // Values of the per-line state.
    static constexpr int StateHeaderPart = 0;
    static constexpr int StateBody = 1;

    struct TokenSpan {
        std::size_t Start = 0;
        std::size_t Length = 0;
    };

    RequestHighlighter();

    void ResetState() { PartState = StateHeaderPart; }
    void SetState(int state) { PartState = state; }
    int State() const { return PartState; }

    // Takes the line without its line break and scans its first token. The tokens refer to
    // the caller's bytes, which must stay unchanged until the line's last token has been read.
    void BeginLine(std::string_view line, int lineIndex);
    bool AtLineEnd() const { return TokenStart >= LineText.size(); }
    void NextToken();

    TokenSpan TokenExtent() const { return {TokenStart, ScanPos - TokenStart}; }
    std::string_view TokenText() const { return LineText.substr(TokenStart, ScanPos - TokenStart); }
    std::size_t TokenOffset() const { return TokenStart; }
    const HighlighterAttribute& TokenAttribute() const { return AttributeOfKind(CurrentKind); }
    int TokenKind() const { return CurrentKind; }
    const HighlighterAttribute& DefaultAttribute(int /*category*/) const {
        return AttributeOfKind(KindDefault);
    }

    // The nine attributes in the order of their creation: kinds 1 to 8, then Default.
    const std::array<HighlighterAttribute, KindCount>& Attributes() const { return AttributeList; }
    // Any kind outside 1 to 8 is drawn with the Default attribute.
    const HighlighterAttribute& AttributeOfKind(int kind) const;

private:
    void ScanRequestLine();
    void ScanHeaderLine();
    void ScanBodyToken();
    void ScanBodyString();
    void EndBodyLiteral(std::size_t literalEnd);
    bool ColonFollows(std::size_t pos) const;

    std::array<HighlighterAttribute, KindCount> AttributeList;

    std::string_view LineText;
    int LineIndex = 0;
    std::size_t TokenStart = 0;
    std::size_t ScanPos = 0;
    int CurrentKind = KindDefault;
    bool InBody = false;
    int PartState = StateHeaderPart;
};
