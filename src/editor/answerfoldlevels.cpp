#include "editor/answerfoldlevels.h"

void AnswerFoldLevels::Add(std::string_view piece) {
    if (GaveUp || piece.empty())
        return;
    // The LF of a CR LF split between two pieces ends no line of its own.
    if (AfterCarriageReturn && piece.front() == '\n')
        piece.remove_prefix(1);
    AfterCarriageReturn = false;
    while (!GaveUp && !piece.empty()) {
        const std::size_t lineBreak = piece.find_first_of("\r\n");
        Scanner.Read(piece.substr(0, lineBreak));
        if (lineBreak == std::string_view::npos)
            return;
        EndLine();
        const bool carriageReturn = piece[lineBreak] == '\r';
        AfterCarriageReturn = carriageReturn && lineBreak + 1 == piece.size();
        const bool crLf =
            carriageReturn && lineBreak + 1 < piece.size() && piece[lineBreak + 1] == '\n';
        piece.remove_prefix(lineBreak + (crLf ? 2 : 1));
    }
}

std::vector<std::uint16_t> AnswerFoldLevels::Finish() {
    if (!GaveUp)
        EndLine();
    if (GaveUp || !Opens)
        return {};
    return std::move(Levels);
}

void AnswerFoldLevels::EndLine() {
    const int level = Scanner.EndLine();
    Opens = Opens || (level & AnswerFoldScanner::HeaderFlag) != 0;
    Levels.push_back(static_cast<std::uint16_t>(level));
    if (Levels.size() > MaxLines || Scanner.FoldsNoMore())
        GiveUp();
}

void AnswerFoldLevels::GiveUp() {
    GaveUp = true;
    std::vector<std::uint16_t>().swap(Levels);
}
