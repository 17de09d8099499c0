#pragma once

#include <string>
#include <string_view>

// An editor's text is a list of lines: CR LF, a lone LF and a lone CR each end one,
// and a break at the very end does not start another line. These helpers turn such a
// text into the form the program writes and sends: every line followed by CR LF.

// Every line of text followed by CR LF; an empty text gives an empty result.
std::string JoinLinesWithCrLf(std::string_view text);

// Same, with the trailing spaces and tabs of the line at lineIndex left out.
std::string JoinLinesWithCrLf(std::string_view text, long lineIndex);

// Every line of text followed by lineBreak, the trailing blanks of the line at lineIndex (if
// any) left out.
std::string JoinLines(std::string_view text, long lineIndex, std::string_view lineBreak);
