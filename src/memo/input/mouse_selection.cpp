/*
 * Works out (anchor, caret) pairs for a drag after a double or triple click, each from the word or
 * line first clicked, so dragging back onto it shrinks the selection to it again.
 */
#include "memo/input/mouse_selection.h"

#include "memo/input/caret_moves.h"
#include "text/text_buffer.h"

namespace nobr {

MemoSelection lineWithBreak(const TextBuffer& text, std::size_t line) {
    const std::size_t end = line + 1 < text.lineTotal() ? text.lineStart(line + 1) : text.lineEnd(line);
    return {text.lineStart(line), end};
}

std::optional<MemoSelection> growByWords(const CaretMoves& moves, const TextBuffer& text, const MemoSelection& word,
                                         std::size_t at, double x, const std::function<double(std::size_t)>& xOf) {
    const auto [first, last] = word;
    if (at >= first && at <= last) return word;
    if (at == text.lineStart(text.lineOf(at))) return std::nullopt;
    const auto [start, end] = moves.wordAt(at);
    if (start == end) return std::nullopt;
    const double startX = xOf(start), endX = xOf(end);
    if (x < startX || x > endX) return std::nullopt;
    const std::size_t caret = x - startX < endX - x ? start : end;
    // Before the clicked word the anchor is its end, after it its start, so it stays whole; e.g.
    // word (10, 15) and the mouse nearer the start of word (3, 7) give (15, 3).
    return MemoSelection{at < first ? last : first, caret};
}

MemoSelection growByLines(const TextBuffer& text, const MemoSelection& line, std::size_t at) {
    const auto [start, end] = line;
    if (at >= start && at <= end) return line;
    if (at < start) return {end, text.lineStart(text.lineOf(at))};
    return {start, lineWithBreak(text, text.lineOf(at)).second};
}

}  // namespace nobr
