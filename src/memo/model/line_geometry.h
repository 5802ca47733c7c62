#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "memo/model/block_index.h"
#include "memo/model/line_bounds.h"

namespace nobr {

class CharAdvances;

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

    // The x of `offset`, a character boundary of `line`, from the line's start.
    double xOf(const LineBounds& line, std::size_t offset);
    double width(const LineBounds& line);
    // The last character boundary of `line` whose x is at most `x`.
    Boundary boundaryAtOrBefore(const LineBounds& line, double x);
    // The character boundary of `line` nearest to `x`.
    Boundary nearestBoundary(const LineBounds& line, double x);

    // Keeps the blocks in step after the buffer's bytes [from, from +
    // removed) became `inserted` bytes; costs about the bytes inserted.
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted);

private:
    // The blocks of a long line, by offsets from its start, with the x
    // each begins at; the total is the line's width.
    using Table = BlockIndex<double>;

    const Table* tableFor(const LineBounds& line);
    // Measures the blocks of `line`, reusing what `reuse` tells (offsets
    // from the start of the line).
    Table measure(const LineBounds& line, const Table::Reuse& reuse);
    // The bytes [from, to) of the text, kept in a reused window.
    std::string_view read(std::size_t from, std::size_t to);
    // Walks the characters of [from, to) of `line` from x, stopping at the
    // last boundary at most `limit` (or, for `nearest`, the one nearest to it).
    Boundary walk(const LineBounds& line, std::size_t from, std::size_t to, double x, double limit, bool nearest);
    Boundary locate(const LineBounds& line, double x, bool nearest);

    const TextBuffer& text_;
    CharAdvances& advances_;
    std::map<std::size_t, Table> tables_;  // by where the line starts
    std::string window_;
};

}  // namespace nobr
