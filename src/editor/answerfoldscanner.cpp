#include "editor/answerfoldscanner.h"

#include "text/asciitext.h"

#include <algorithm>

namespace {

// The line between an answer's head and its body, as the result text writes it.
constexpr std::string_view BodyLine = "--- Body ---";
// Enough of a head line for the line between head and body and for a content type's words.
constexpr std::size_t HeadLineKept = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

AnswerFoldScanner::AnswerFoldScanner(int lineState)
    : TextMode(static_cast<Mode>(lineState & ((1 << ModeBits) - 1))), Depth(lineState >> ModeBits),
      StartDepth(Depth), LowestDepth(Depth) {}

int AnswerFoldScanner::LineState() const {
    return static_cast<int>(TextMode) | (Depth << ModeBits);
}

void AnswerFoldScanner::Read(std::string_view bytes) {
    if (TextMode == Mode::Plain)
        return;
    if (InHead()) {
        ReadHead(bytes);
        return;
    }
    for (char c : bytes)
        Step(c);
}

int AnswerFoldScanner::EndLine() {
    if (InHead())
        EndHeadLine();
    // Markup that a line break cuts short is not markup.
    if (TextMode >= Mode::XmlMarkupStart)
        TextMode = Mode::XmlText;
    Escaped = false;
    AfterSlash = false;
    AfterQuestionMark = false;
    Run = 0;
    // A line that closes blocks belongs to them, unless it opens one as well ("}, {"): then it
    // heads the new one and the blocks it closes end with the line before.
    const bool opens = Depth > LowestDepth;
    const int level = BaseLevel + (opens ? LowestDepth : StartDepth);
    StartDepth = Depth;
    LowestDepth = Depth;
    return opens ? level | HeaderFlag : level;
}

bool AnswerFoldScanner::InHead() const {
    return TextMode == Mode::Status || TextMode == Mode::Head || TextMode == Mode::HtmlHead;
}

void AnswerFoldScanner::ReadHead(std::string_view bytes) {
    HeadLine.append(bytes.substr(0, HeadLineKept - std::min(HeadLine.size(), HeadLineKept)));
}

// What the head line just read says about the lines after it.
void AnswerFoldScanner::EndHeadLine() {
    if (TextMode == Mode::Status) {
        TextMode = HeadLine.starts_with("HTTP ") ? Mode::Head : Mode::Plain;
    } else if (HeadLine == BodyLine) {
        TextMode = TextMode == Mode::HtmlHead ? Mode::Plain : Mode::BodyStart;
    } else if (TextMode == Mode::Head) {
        const std::string line = ToUpperAscii(HeadLine);
        if (line.starts_with("CONTENT-TYPE:") && line.find("HTML") != std::string::npos)
            TextMode = Mode::HtmlHead;
    }
    HeadLine.clear();
}

void AnswerFoldScanner::Step(char c) {
    switch (TextMode) {
    case Mode::BodyStart:
        if (IsBlank(c))
            return;
        TextMode = c == '{' || c == '[' ? Mode::Json : c == '<' ? Mode::XmlText : Mode::Plain;
        if (TextMode != Mode::Plain)
            Step(c);
        return;
    case Mode::Json:
        if (c == '{' || c == '[')
            Open();
        else if (c == '}' || c == ']')
            Close();
        else if (c == '"')
            TextMode = Mode::JsonString;
        return;
    case Mode::JsonString:
        if (Escaped)
            Escaped = false;
        else if (c == '\\')
            Escaped = true;
        else if (c == '"')
            TextMode = Mode::Json;
        return;
    default:
        StepXml(c);
        return;
    }
}

void AnswerFoldScanner::StepXml(char c) {
    switch (TextMode) {
    case Mode::XmlText:
        if (c == '<')
            TextMode = Mode::XmlMarkupStart;
        return;
    case Mode::XmlMarkupStart:
        if (c == '/') {
            Close();
            TextMode = Mode::XmlSkip;
        } else if (c == '?') {
            TextMode = Mode::XmlInstruction;
        } else if (c == '!') {
            TextMode = Mode::XmlDeclarationStart;
        } else if (IsBlank(c) || c == '<' || c == '>') {
            TextMode = c == '<' ? Mode::XmlMarkupStart : Mode::XmlText;
        } else {
            TextMode = Mode::XmlTag;
        }
        return;
    case Mode::XmlDeclarationStart:
        TextMode = c == '-'   ? Mode::XmlCommentStart
                   : c == '[' ? Mode::XmlCData
                   : c == '>' ? Mode::XmlText
                              : Mode::XmlSkip;
        return;
    case Mode::XmlCommentStart:
        TextMode = c == '-' ? Mode::XmlComment : c == '>' ? Mode::XmlText : Mode::XmlSkip;
        return;
    case Mode::XmlTag:
        if (c == '"') {
            TextMode = Mode::XmlTagDoubleQuoted;
        } else if (c == '\'') {
            TextMode = Mode::XmlTagSingleQuoted;
        } else if (c == '>') {
            // An empty-element tag, <name/>, opens nothing.
            if (!AfterSlash)
                Open();
            TextMode = Mode::XmlText;
        }
        AfterSlash = c == '/';
        return;
    case Mode::XmlTagDoubleQuoted:
        if (c == '"')
            TextMode = Mode::XmlTag;
        return;
    case Mode::XmlTagSingleQuoted:
        if (c == '\'')
            TextMode = Mode::XmlTag;
        return;
    case Mode::XmlComment:
    case Mode::XmlCData: {
        // A comment ends with -->, a CDATA section with ]]>.
        const char closing = TextMode == Mode::XmlComment ? '-' : ']';
        if (c == '>' && Run >= 2)
            TextMode = Mode::XmlText;
        Run = c == closing ? Run + 1 : 0;
        return;
    }
    case Mode::XmlInstruction:
        if (c == '>' && AfterQuestionMark)
            TextMode = Mode::XmlText;
        AfterQuestionMark = c == '?';
        return;
    case Mode::XmlSkip:
        if (c == '>')
            TextMode = Mode::XmlText;
        return;
    default:
        return;
    }
}

// Depths beyond the deepest that a state holds count as the deepest.
void AnswerFoldScanner::Open() {
    Depth = std::min(Depth + 1, MaxDepth);
}

// A closing without an opening leaves the depth at 0.
void AnswerFoldScanner::Close() {
    Depth = std::max(Depth - 1, 0);
    LowestDepth = std::min(LowestDepth, Depth);
}
