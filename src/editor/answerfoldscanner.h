#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Finds the fold levels of a result text's lines (the answer's status line, its header lines,
// "--- Body ---" and the body; see HighlighterLexer::setShowsAnswer) in the editor component's
// encoding: a line's level is the base level plus its depth, and the header flag marks a line
// that opens a block. A JSON body's blocks are its objects and arrays, found by the braces and
// brackets outside strings; an XML body's are its elements, found by the start and end tags
// outside comments, CDATA sections, processing instructions and attribute values.
//
// The head folds nowhere: it is a few lines, and the status line it starts with is to stay in
// sight. A text that does not start with a status (an error) folds nowhere either, nor does an
// HTML body, whose elements need not be closed, nor a body of any other kind.
//
// A line's bytes may be read in as many parts as they come. What one line hands on to the next
// fits in StateBits bits, so that a lexer can keep it beside each line's level.
class AnswerFoldScanner {
public:
    // The editor component's encoding of a line's fold level.
    static constexpr int BaseLevel = 0x400;
    static constexpr int HeaderFlag = 0x2000;
    static constexpr int LevelNumberMask = 0x0FFF;
    static constexpr int StateBits = 15;

    // Starts at the start of a line, with the state the line before handed on; the first line
    // of a text starts with 0.
    explicit AnswerFoldScanner(int lineState = 0);

    // Reads bytes of the current line; line breaks are not among them.
    void Read(std::string_view bytes);
    // Ends the current line: its level. The next line starts.
    int EndLine();
    // What the current line starts with.
    int LineState() const;
    // Whether no line from the current one on can fold.
    bool FoldsNoMore() const { return TextMode == Mode::Plain; }

private:
    // The modes up to XmlSkip may last beyond a line's end; the others end with it.
    enum class Mode : std::uint8_t {
        Status,
        Head,
        HtmlHead,
        BodyStart,
        Plain,
        Json,
        JsonString,
        XmlText,
        XmlTag,
        XmlTagSingleQuoted,
        XmlTagDoubleQuoted,
        XmlComment,
        XmlCData,
        XmlInstruction,
        XmlSkip,
        XmlMarkupStart,
        XmlDeclarationStart,
        XmlCommentStart,
    };
    static constexpr int ModeBits = 4;
    static constexpr int MaxDepth = (1 << (StateBits - ModeBits)) - 1;

    bool InHead() const;
    void ReadHead(std::string_view bytes);
    void EndHeadLine();
    void Step(char c);
    void StepXml(char c);
    void Open();
    void Close();

    Mode TextMode = Mode::Status;
    int Depth = 0;
    // The depth the current line starts with, and the lowest it has reached.
    int StartDepth = 0;
    int LowestDepth = 0;
    // A head line's first bytes, enough to tell what it is.
    std::string HeadLine;
    // How the current line's last bytes may end a string, a markup or a tag.
    bool Escaped = false;
    bool AfterSlash = false;
    bool AfterQuestionMark = false;
    int Run = 0;
};
