#pragma once

#include <cstddef>
#include <string>

// Where a laid-out text goes when it is passed on in pieces as it is written, rather than
// held whole: so that a reader on another thread can take each piece at once, and a large
// text is never in memory twice.
class LayoutOutput {
public:
    // Takes the next piece of the text, which is final, and gives back a buffer to write the
    // following piece in: only its capacity is of use, so a buffer done with can come back.
    // `inputBytesRead` is how much of the input has been laid out so far. May throw, which
    // ends the layout.
    virtual std::string takePiece(std::string piece, std::size_t inputBytesRead) = 0;

protected:
    ~LayoutOutput() = default;
};
