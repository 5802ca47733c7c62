#include "memo/input/mouse_selection.h"

#include "memo/input/caret_moves.h"
#include "text/text_buffer.h"

namespace nobr {

MemoSelection lineWithBreak(const TextBuffer& text, std::size_t piece) {
    const std::size_t end = piece + 1 < text.pieceCount() ? text.pieceStart(piece + 1) : text.pieceEnd(piece);
    return {text.pieceStart(piece), end};
}

std::optional<MemoSelection> growByWords(const CaretMoves& moves, const TextBuffer& text, const MemoSelection& word,
                                         std::size_t at, double x, const std::function<double(std::size_t)>& xOf) {
    const auto [first, last] = word;
    if (at >= first && at <= last) return word;
    if (at == text.pieceStart(text.pieceOf(at))) return std::nullopt;
    const auto [start, end] = moves.wordAt(at);
    if (start == end) return std::nullopt;
    const double startX = xOf(start), endX = xOf(end);
    if (x < startX || x > endX) return std::nullopt;
    const std::size_t caret = x - startX < endX - x ? start : end;
    return MemoSelection{at < first ? last : first, caret};
}

MemoSelection growByLines(const TextBuffer& text, const MemoSelection& line, std::size_t at) {
    const auto [start, end] = line;
    if (at >= start && at <= end) return line;
    if (at < start) return {end, text.pieceStart(text.pieceOf(at))};
    return {start, lineWithBreak(text, text.pieceOf(at)).second};
}

}  // namespace nobr
