#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "memo/model/line_bounds.h"

namespace nobr {

class ByteCodec;

// Which way each line runs, decided as Qt's text boxes decide it for a
// paragraph: right to left when its first character of a strong direction
// (outside isolates) is Hebrew, Arabic or the like, left to right otherwise,
// an empty line or one of digits and punctuation only included. A long
// line's answer is kept until an edit reaches back to that character, so
// that it is read once rather than at every paint, and after an edit only
// what the edit brought in is read; HTML finds its letter within a byte or
// two ("<td").
class LineDirections {
public:
    LineDirections(const TextBuffer& text, const ByteCodec& codec);

    bool isRightToLeft(const LineBounds& line);
    // Keeps the answers in step after [from, from + removed) became
    // `inserted` bytes.
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted);

private:
    struct Known {
        std::size_t strongAt;  // from the line's start; npos when it has no strong character
        std::size_t length;    // of the line when it was read
        bool rightToLeft;
    };
    Known read(std::size_t start, std::size_t end);
    // Reads [from, end) of the line that starts at `start`.
    Known read(std::size_t start, std::size_t from, std::size_t end);

    const TextBuffer& text_;
    const ByteCodec& codec_;
    std::map<std::size_t, Known> known_;  // by where the line starts
    std::string window_;
};

}  // namespace nobr
