#pragma once

#include <QAccessible>
#include <QString>

#include <cstdint>

namespace nobr {

class Utf16Offsets;
class TextBuffer;

// A piece of the text box's text as a screen reader asks for it: the
// character, word, sentence or line before, at or after an offset. Each
// answer is a bounded slice of the text: words and sentences are found in a
// window of a few hundred units around the offset, and a line longer than a
// thousand units is given as rows of that length, so that reading along the
// one line of megabytes the tool makes costs no more than a short line.
struct ScreenReaderText {
    std::int64_t start = -1;  // -1 when there is no such piece
    std::int64_t end = -1;
    QString text;
};

enum class TextWhere { Before, At, After };

ScreenReaderText screenReaderText(Utf16Offsets& offsets, const TextBuffer& buffer, std::int64_t offset,
                        QAccessible::TextBoundaryType boundary, TextWhere where);

}  // namespace nobr
