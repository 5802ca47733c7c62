#pragma once

#include <cstddef>

namespace nobr {

// Page Up and Page Down as QPlainTextEdit does them, so that a page is as
// many lines in this box as in Qt's: the view moves by the lines wholly
// shown, and the caret to the line at the height it had on screen. Qt's box
// has a margin above the first line only while that line is at the top, so
// the first page from the top takes a line more than the next ones.
// Lines are counted as the box draws them: all of one height.
struct PageMove {
    std::size_t topLine;
    std::size_t caretLine;
};

struct PageView {
    std::size_t topLine;
    std::size_t lineCount;
    double height;      // of the viewport
    double lineHeight;
    double topMargin;   // above the first line when it is at the top
};

// Where line `line` begins on screen in Qt's box. Qt's box keeps the height
// the caret had at the first of several page moves in a row: the caller
// passes that as `caretY`.
double screenTop(const PageView& view, std::size_t line);
PageMove pageDown(const PageView& view, std::size_t caretLine, double caretY);
PageMove pageUp(const PageView& view, std::size_t caretLine, double caretY);

}  // namespace nobr
