#pragma once

#include <QPoint>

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

// What a turn of the mouse wheel scrolls, as in Qt's text boxes: down by
// lines when it turns more down than across, else across by steps of
// `stepAcross` pixels, `wheelLines` of them a notch. With Shift or Ctrl a
// notch is a page of its way: the lines shown, or the view's width.
struct WheelScroll {
    std::ptrdiff_t lines = 0;
    double across = 0;
};
WheelScroll wheelScroll(const PageView& view, double width, QPoint angleDelta, bool byPage, int wheelLines,
                        double stepAcross);

}  // namespace nobr
