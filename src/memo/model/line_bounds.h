#pragma once

#include <cstddef>

#include "text/text_buffer.h"

namespace nobr {

// One line of the text, looked up in the buffer once: its index and where
// its bytes begin and end. Whoever draws, measures or moves along a line
// looks it up and hands it down, so that the renderer, the line's direction
// and its geometry never ask the buffer again for the same line.
struct LineBounds {
    std::size_t index = 0;
    std::size_t start = 0;
    std::size_t end = 0;  // where its CR LF (or the text) begins

    std::size_t length() const { return end - start; }
};

inline LineBounds lineBounds(const TextBuffer& text, std::size_t index) {
    return {index, text.lineStart(index), text.lineEnd(index)};
}

// The line `offset` lies in, its bounds with it.
inline LineBounds lineHolding(const TextBuffer& text, std::size_t offset) {
    return lineBounds(text, text.lineOf(offset));
}

}  // namespace nobr
