#include "memo/input/page_moves.h"

#include <algorithm>
#include <cmath>

namespace nobr {
namespace {

double marginAt(const PageView& view, std::size_t top) { return top == 0 ? view.topMargin : 0; }

// Where line `line` begins on screen with `top` the first line shown.
double screenTop(const PageView& view, std::size_t top, std::size_t line) {
    return marginAt(view, top) + (double(line) - double(top)) * view.lineHeight;
}

}  // namespace

double screenTop(const PageView& view, std::size_t line) { return screenTop(view, view.topLine, line); }

PageMove pageDown(const PageView& view, std::size_t caretLine, double caretY) {
    const std::size_t last = view.lineCount == 0 ? 0 : view.lineCount - 1;
    // The lines wholly shown; the first one cut by the bottom goes to the top.
    const auto whole = std::size_t(std::floor((view.height - marginAt(view, view.topLine)) / view.lineHeight));
    if (view.topLine + whole > last) return {view.topLine, last};  // the last line is shown: the caret goes there
    // No further than shows the last line at the bottom.
    const auto shownAtTheEnd = std::size_t(std::floor((view.height - view.topMargin - 1) / view.lineHeight));
    const std::size_t top = std::min(view.topLine + whole, view.lineCount - std::min(view.lineCount, shownAtTheEnd));
    // Down line by line while the caret is above the height it had.
    std::size_t line = std::max(caretLine + 1, top);
    while (line < last && screenTop(view, top, line) < caretY) ++line;
    return {top, std::min(line, last)};
}

WheelScroll wheelScroll(const PageView& view, double width, QPoint angleDelta, bool byPage, int wheelLines,
                        double stepAcross) {
    const bool down = std::abs(angleDelta.y()) >= std::abs(angleDelta.x());
    const double notches = -double(down ? angleDelta.y() : angleDelta.x()) / 120;
    // A page down is the lines the last page shows, as Qt's scroll bar's page.
    const double page = down ? std::floor((view.height - view.topMargin - 1) / view.lineHeight) : width;
    const double step = down ? 1 : stepAcross;
    const double amount = byPage ? std::clamp(std::trunc(notches * page), -page, page) : notches * wheelLines * step;
    WheelScroll scroll;
    if (down) scroll.lines = std::ptrdiff_t(std::lround(amount));
    else scroll.across = amount;
    return scroll;
}

PageMove pageUp(const PageView& view, std::size_t caretLine, double caretY) {
    // Back by the lines that fill a screen's height (the one its top cuts
    // stays out).
    const auto back = std::size_t(std::floor(view.height / view.lineHeight));
    const std::size_t top = view.topLine - std::min(view.topLine, back);
    if (top == 0 && view.topLine < back && caretY < 1) caretY = 0;
    // Up line by line while the caret is below the height it had.
    std::size_t line = caretLine == 0 ? 0 : caretLine - 1;
    while (line > 0 && screenTop(view, top, line) > caretY) --line;
    return {top, line};
}

}  // namespace nobr
