#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "memo/model/block_index.h"

namespace nobr {

class CharAdvances;
class TextBuffer;

// Where each character of a line sits across, in pixels from the start of
// its line, found without laying the line out. A long line keeps the widths
// of its blocks of a few KiB and their running sums, kept in step with
// every change of the text, so that any place in a line of hundreds of
// megabytes is found by a binary search and a sum over one block; a short
// line is simply summed when asked. Positions are doubles: exact to far
// below a pixel at any length. Lines here are the buffer's lines.
class LineGeometry {
public:
    static constexpr std::size_t kBlock = 4096;
    // Lines from this long keep their blocks; shorter ones cost at most
    // this much summing.
    static constexpr std::size_t kLongLine = 4 * kBlock;

    LineGeometry(const TextBuffer& text, CharAdvances& advances);

    struct Boundary {
        std::size_t offset;
        double x;
    };

    // The x of `offset`, a character boundary, from the start of its line.
    double xOf(std::size_t offset);
    double width(std::size_t line);
    // The last character boundary of `line` whose x is at most `x`.
    Boundary boundaryAtOrBefore(std::size_t line, double x);
    // The character boundary of `line` nearest to `x`.
    Boundary nearestBoundary(std::size_t line, double x);

    // Keeps the blocks in step after the buffer's bytes [from, from +
    // removed) became `inserted` bytes; costs about the bytes inserted.
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted);

private:
    // The blocks of a long line, by offsets from its start, with the x
    // each begins at; the total is the line's width.
    using Table = BlockIndex<double>;

    struct Line {
        std::size_t start, end;
    };
    Line lineBounds(std::size_t line) const;
    const Table* tableFor(Line line);
    // Measures the blocks of `line`, reusing what `reuse` tells (offsets
    // from the start of the line).
    Table measure(Line line, const Table::Reuse& reuse);
    // The bytes [from, to) of the text, kept in a reused window.
    std::string_view read(std::size_t from, std::size_t to);
    // Walks the characters of [from, to) from x, stopping at the last
    // boundary at most `limit` (or, for `nearest`, the one nearest to it).
    Boundary walk(std::size_t from, std::size_t to, double x, double limit, bool nearest);
    Boundary locate(std::size_t line, double x, bool nearest);

    const TextBuffer& text_;
    CharAdvances& advances_;
    std::map<std::size_t, Table> tables_;  // by where the line starts
    std::string window_;
};

}  // namespace nobr
