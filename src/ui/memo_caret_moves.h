#pragma once

#include <cstddef>
#include <utility>

namespace nobr {

class ByteCodec;
class TextBuffer;

// Where the caret goes by character and by word. A step is never smaller
// than one character of the code page (a double-byte character, a UTF-8
// sequence, CR LF), and a grapheme cluster (a letter and its accents, an
// emoji sequence) is passed as one, found by Qt's boundary finder on a few
// hundred decoded bytes around the caret, never on the whole line.
class CaretMoves {
public:
    CaretMoves(const TextBuffer& text, const ByteCodec& codec) : text_(text), codec_(codec) {}

    std::size_t nextCharacter(std::size_t offset) const;
    std::size_t previousCharacter(std::size_t offset) const;
    // The start of the next word, or the end of the line; from the end of a
    // line, the start of the next.
    std::size_t nextWord(std::size_t offset) const;
    // The start of this word or of the one before; from the start of a line,
    // the end of the one before.
    std::size_t previousWord(std::size_t offset) const;
    // The word (or the run of spaces, or the mark) the place `offset` is in,
    // as a double-click selects it.
    std::pair<std::size_t, std::size_t> wordAt(std::size_t offset) const;
    // `offset`, or the start of the cluster it falls inside.
    std::size_t clusterStart(std::size_t offset) const;

private:
    const TextBuffer& text_;
    const ByteCodec& codec_;
};

}  // namespace nobr
