#include "format/layouttext.h"

#include "format/hugepages.h"

#include <algorithm>
#include <utility>

namespace {

// Below this, faulting in 4 KB pages one by one costs little.
constexpr std::size_t HugePagesWorthwhile = std::size_t{16} << 20;

} // namespace

LayoutText::LayoutText(std::size_t expectedSize, std::size_t maxSize) : maxSize_(maxSize) {
    text_.reserve(expectedSize);
    if (text_.capacity() >= HugePagesWorthwhile) {
        AdviseHugePages(text_.data(), text_.capacity());
    }
}

void LayoutText::passOn(LayoutOutput& output, std::size_t inputBytesRead) {
    text_.resize(size_);
    passedOn_ += size_;
    size_ = 0;
    text_ = output.takePiece(std::move(text_), inputBytesRead);
    // A buffer given back is all room, as far as the maximum size allows.
    text_.resize(std::min(text_.capacity(), maxSize_ - passedOn_));
}

std::string LayoutText::take() {
    text_.resize(size_);
    size_ = 0;
    return std::move(text_);
}

// Room grows in steps as large as the text, up to 1 MB, so that a small text stays small
// and a large one neither touches much more memory than it fills nor grows too often.
void LayoutText::grow(std::size_t needed) {
    constexpr std::size_t MinStep = 4096;
    constexpr std::size_t MaxStep = std::size_t{1} << 20;
    const std::size_t left = maxSize_ - size();
    if (needed > left) {
        throw Full();
    }
    const std::size_t step = std::clamp(size_, MinStep, MaxStep);
    text_.resize(size_ + std::clamp(step, needed, left));
}
