#pragma once

#include <cstddef>

// Follows how deep arrays and objects nest in JSON text, byte by byte: brackets inside strings
// do not count, and a closing bracket with none open is passed over. Exact for valid JSON; a
// parser turns down the rest. Lets a caller bound the nesting before a parser that recurses
// per level reads the text.
class JsonBracketDepth {
public:
    // Takes the next byte of the text: the depth after it.
    std::size_t Take(char c) {
        if (InString) {
            if (Escaped) {
                Escaped = false;
            } else if (c == '\\') {
                Escaped = true;
            } else if (c == '"') {
                InString = false;
            }
        } else if (c == '"') {
            InString = true;
        } else if (c == '[' || c == '{') {
            ++Depth;
        } else if ((c == ']' || c == '}') && Depth > 0) {
            --Depth;
        }
        return Depth;
    }

private:
    std::size_t Depth = 0;
    bool InString = false;
    bool Escaped = false;
};
