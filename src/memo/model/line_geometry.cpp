/*
 * Gives each character boundary of a line an x in pixels by summing CharAdvances over bytes read
 * from the TextBuffer into one reused window. A line shorter than kLongLine is summed whole on
 * each call. A longer one keeps a table of block widths and running sums, keyed by the line's
 * start offset, so a query costs a binary search plus a sum over one block. The buffer's owner
 * must call textChanged after each edit, before the next query, so that tables move with their
 * lines and the blocks near the edit are measured again.
 */
#include "memo/model/line_geometry.h"

#include <algorithm>

#include "memo/model/char_advances.h"
#include "text/text_buffer.h"

namespace nobr {

LineGeometry::LineGeometry(const TextBuffer& text, CharAdvances& advances) : text_(text), advances_(advances) {}

// Each call overwrites `window_`, so a view returned earlier is no longer valid once read is
// called again.
std::string_view LineGeometry::read(std::size_t from, std::size_t to) {
    window_.clear();
    if (to > from) text_.appendBytes(from, to - from, window_);
    return window_;
}

// A table whose size differs from the line's length belongs to a line that has since changed, so
// it is measured again from scratch; with kLongLine at 16384, a line of 16383 bytes gets no table.
const LineGeometry::Table* LineGeometry::tableFor(const LineBounds& line) {
    const std::size_t length = line.length();
    if (length < kLongLine) return nullptr;
    auto it = tables_.find(line.start);
    if (it != tables_.end() && it->second.size() == length) return &it->second;
    return &(tables_[line.start] = measure(line, {}));
}

LineGeometry::Table LineGeometry::measure(const LineBounds& line, const Table::Reuse& reuse) {
    Table table;
    // The callback measures one block, starting at byte `from` of the line and wanting to end at
    // `wanted`; it returns where the last whole character really ends, which can lie past
    // `wanted`, together with the block's width.
    table.remeasure(line.length(), reuse, kBlock, [&](std::size_t from, std::size_t wanted) {
        // With the character before, which a joining letter's width depends on.
        const std::size_t context = std::min(from, CodePage::kLongestCharacter);
        const std::size_t at = line.start + from;
        const std::string_view bytes =
            read(at - context, std::min(line.start + wanted + CodePage::kLongestCharacter, line.end));
        const CharAdvances::Sum sum = advances_.sum(bytes, context, context + wanted - from);
        // `sum.end` is a position in the window, so `from - context` turns it back into an offset
        // within the line.
        return Table::Measured{from + sum.end - context, sum.width};
    });
    return table;
}

void LineGeometry::textChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    const std::ptrdiff_t shift = std::ptrdiff_t(inserted) - std::ptrdiff_t(removed);
    // A change can make or break a CR LF pair with the byte on either side.
    const std::size_t oldLow = from > 0 ? from - 1 : 0, oldHigh = from + removed + 1;
    std::map<std::size_t, Table> kept, touched;
    for (auto& [start, table] : tables_) {
        // A table that ends before the byte ahead of the change, or that starts after the byte
        // following it, can be kept, the later ones moved by `shift`; every other table is held in
        // `touched` for reuse.
        if (start + table.size() < oldLow) kept.emplace_hint(kept.end(), start, std::move(table));
        else if (start > oldHigh) kept.emplace_hint(kept.end(), std::size_t(std::ptrdiff_t(start) + shift), std::move(table));
        else touched.emplace(start, std::move(table));
    }
    tables_ = std::move(kept);

    const std::size_t size = text_.byteCount();
    const std::size_t newLow = from > 0 ? from - 1 : 0, newHigh = std::min(size, from + inserted + 1);
    const std::size_t last = text_.lineOf(newHigh);
    for (std::size_t index = text_.lineOf(newLow); index <= last; ++index) {
        const LineBounds line = lineBounds(text_, index);
        if (line.length() < kLongLine) continue;
        // A line may be joined or cut by the change: what the table of the
        // line that started here tells holds up to the change, what the
        // table of the line that ended here tells holds after it. The
        // characters either side of the change may join it differently.
        Table::Reuse reuse;
        if (auto head = touched.find(line.start); head != touched.end() && line.start <= from) {
            reuse.head = &head->second;
            // Bytes up to one longest character before the change are measured again, because the
            // character just before the edit may take a different joined form.
            reuse.keepUpTo = std::max(line.start, from - std::min(from, CodePage::kLongestCharacter)) - line.start;
        }
        for (const auto& [start, table] : touched) {
            const std::size_t end = start + table.size();
            // The old line whose end, once shifted, meets this line's end gives the tail;
            // `tailShift` puts its offsets into the new line's terms.
            if (end >= from + removed && std::ptrdiff_t(end) + shift == std::ptrdiff_t(line.end)) {
                reuse.tail = &table;
                reuse.tailShift = std::ptrdiff_t(start) + shift - std::ptrdiff_t(line.start);
                reuse.reuseFrom =
                    std::max(line.start, from + inserted + CodePage::kLongestCharacter) - line.start;
            }
        }
        tables_[line.start] = measure(line, reuse);
    }
}

LineGeometry::Boundary LineGeometry::walk(const LineBounds& line, std::size_t from, std::size_t to, double x,
                                         double limit, bool nearest) {
    // With a character either side, which joining letters' widths depend on.
    const std::size_t context = std::min(from - line.start, CodePage::kLongestCharacter);
    const std::string_view bytes =
        read(from - context, std::min(line.end, std::max(to, from) + CodePage::kLongestCharacter));
    // `end` is `to` expressed as a position in the window, which starts `context` bytes before
    // `from`.
    const std::size_t end = to - from + context;
    const CodePage& page = advances_.codePage();
    std::size_t i = context;
    while (i < end) {
        const std::size_t length = page.characterLength(bytes, i);
        const double advance = advances_.advanceAt(bytes, i, length);
        // With an advance of 10 at x = 95 and a limit of 100, the plain walk stops at 95, while
        // `nearest` goes on to 105, since the midpoint 100 is not past the limit.
        if (nearest ? x + advance / 2 > limit : x + advance > limit) break;
        x += advance;
        i += length;
    }
    return {from + i - context, x};
}

LineGeometry::Boundary LineGeometry::locate(const LineBounds& line, double x, bool nearest) {
    if (x <= 0) return {line.start, 0};
    const Table* table = tableFor(line);
    if (!table) return walk(line, line.start, line.end, 0, x, nearest);
    // Beyond the width, the answer is the line's end; otherwise only the block holding `x` is
    // walked, starting from that block's running sum.
    if (x >= table->total()) return {line.end, table->total()};
    const std::size_t k = table->blockHoldingSum(x);
    return walk(line, line.start + table->start(k), line.start + table->end(k), table->sumBefore(k), x, nearest);
}

LineGeometry::Boundary LineGeometry::boundaryAtOrBefore(const LineBounds& line, double x) {
    return locate(line, x, false);
}

LineGeometry::Boundary LineGeometry::nearestBoundary(const LineBounds& line, double x) {
    return locate(line, x, true);
}

double LineGeometry::xOf(const LineBounds& line, std::size_t offset) {
    offset = std::clamp(offset, line.start, line.end);
    const Table* table = tableFor(line);
    // With no table, the line is summed from its start up to `offset`.
    if (!table) return advances_.sum(read(line.start, line.end), 0, offset - line.start).width;
    const std::size_t local = offset - line.start;
    // An offset at the line's end falls outside every block, so its x is the total.
    if (local >= table->size()) return table->total();
    const std::size_t k = table->blockHolding(local);
    const std::size_t from = line.start + table->start(k);
    const std::size_t context = std::min(from - line.start, CodePage::kLongestCharacter);
    const std::string_view bytes = read(from - context, std::min(line.end, line.start + table->end(k) + CodePage::kLongestCharacter));
    return table->sumBefore(k) + advances_.sum(bytes, context, context + local - table->start(k)).width;
}

double LineGeometry::width(const LineBounds& line) {
    if (const Table* table = tableFor(line)) return table->total();
    return advances_.sum(read(line.start, line.end), 0, line.length()).width;
}

}  // namespace nobr
