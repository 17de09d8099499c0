#pragma once

#include "format/layoutoutput.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The text that JSON is laid out into. Room is kept ahead of the written part, so that an
// append is one compare and one copy rather than std::string's capacity check and
// terminator on every call; the result is one std::string, handed over uncopied, or a
// series of pieces passed on to a LayoutOutput as they are written.
class LayoutText {
public:
    // Thrown when the text would grow beyond its maximum size.
    struct Full {};

    // Reserves expectedSize bytes; memory is touched only as the text grows into it. The
    // text never takes more than maxSize bytes, so that memory stays bounded even while a
    // single long string is written.
    LayoutText(std::size_t expectedSize, std::size_t maxSize);

    // The length of the whole text written so far, pieces passed on included.
    std::size_t size() const { return passedOn_ + size_; }
    // The length of the piece not yet passed on.
    std::size_t pieceSize() const { return size_; }

    // Bytes of the whole text that have not been passed on yet.
    std::string_view view(std::size_t offset, std::size_t length) const {
        return std::string_view(text_.data() + (offset - passedOn_), length);
    }

    void append(char c) {
        if (size_ == text_.size()) {
            grow(1);
        }
        text_[size_++] = c;
    }

    void append(std::string_view piece) {
        if (text_.size() - size_ < piece.size()) {
            grow(piece.size());
        }
        std::memcpy(text_.data() + size_, piece.data(), piece.size());
        size_ += piece.size();
    }

    // For writers that copy a whole block and then keep only its first bytes: the room
    // ahead of the text, which the text does not grow into until advance() says so.
    std::size_t roomLeft() const { return text_.size() - size_; }
    char* roomStart() { return text_.data() + size_; }
    void advance(std::size_t bytes) { size_ += bytes; }

    // Passes the piece written since the last one on, and goes on in the buffer it gives back.
    void passOn(LayoutOutput& output, std::size_t inputBytesRead);

    // The text written so far; the object is left empty.
    std::string take();

private:
    void grow(std::size_t needed);

    std::string text_; // [0, size_) is written, the rest is room
    std::size_t size_ = 0;
    std::size_t passedOn_ = 0;
    std::size_t maxSize_;
};
