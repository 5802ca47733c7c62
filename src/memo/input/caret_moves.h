#pragma once

#include <cstddef>
#include <utility>

namespace nobr {

class ByteCodec;
class TextBuffer;

// Where the caret goes by character and by word. A step is never smaller
// than one character of the code page (a double-byte character, a UTF-8
// sequence, CR LF), and a grapheme cluster (a letter and its accents, an
// emoji sequence, a flag) is passed as one, found by Qt's boundary finder on
// a few hundred decoded bytes around the caret, never on the whole line;
// the halves of flags are paired from the start of their run. Words too are
// found on such windows, widened only while a word runs on past their edge.
class CaretMoves {
public:
    CaretMoves(const TextBuffer& text, const ByteCodec& codec) : text_(text), codec_(codec) {}

    std::size_t nextCharacter(std::size_t offset) const;
    std::size_t previousCharacter(std::size_t offset) const;
    // Words are Qt's text boxes' words (memo_word_scan.h).
    // Past this word and the white space after it, or to the end of the
    // line; from the end of a line, the start of the next.
    std::size_t nextWord(std::size_t offset) const;
    // The start of this word or of the one before; from the start of a line,
    // the end of the one before.
    std::size_t previousWord(std::size_t offset) const;
    // The word a double-click at the place `offset` selects; empty at the
    // end of a line that ends in a space or a mark, or on an empty line.
    std::pair<std::size_t, std::size_t> wordAt(std::size_t offset) const;
    // `offset`, or the start of the cluster it falls inside.
    std::size_t clusterStart(std::size_t offset) const;

private:
    std::size_t regionalIndicatorsBefore(std::size_t offset) const;
    // Whether `offset` lies between the two regional indicators of a flag.
    bool insideFlag(std::size_t offset) const;
    // Where a window of about `size` bytes before or after `offset` in its
    // line starts or ends, between two characters.
    std::size_t windowStart(std::size_t offset, std::size_t lineStart, std::size_t size) const;
    std::size_t windowEnd(std::size_t offset, std::size_t lineEnd, std::size_t size) const;

    const TextBuffer& text_;
    const ByteCodec& codec_;
};

}  // namespace nobr
