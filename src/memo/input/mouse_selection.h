#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace nobr {

class CaretMoves;
class TextBuffer;

// How a selection made by a double or a triple click grows while the mouse
// is dragged on, as in Qt's text boxes. Selections are (anchor, caret).
using MemoSelection = std::pair<std::size_t, std::size_t>;

// Line `line` with its line break, as a triple click selects it.
MemoSelection lineWithBreak(const TextBuffer& text, std::size_t line);

// After a double-click on `word`, the mouse at offset `at` and x `x`: the
// word clicked on stays selected, and from it the selection reaches the
// start or the end of the word under the mouse, whichever is nearer; over
// no word (white space, the start of a line) it stays as it was (nullopt).
std::optional<MemoSelection> growByWords(const CaretMoves& moves, const TextBuffer& text, const MemoSelection& word,
                                         std::size_t at, double x, const std::function<double(std::size_t)>& xOf);

// After a triple click on `line` (from lineWithBreak): whole lines from it
// to the one under the mouse.
MemoSelection growByLines(const TextBuffer& text, const MemoSelection& line, std::size_t at);

}  // namespace nobr
