/*
 * Maps between byte offsets and x positions along the text's pieces, with CharAdvances giving
 * character widths. A piece shorter than kLongLine is summed from its start on every call; a
 * longer one gets a cached table of segment boundaries, about kSegment bytes apart, each with its
 * x, so a lookup reads one segment. textChanged moves, drops or remeasures cached tables after an
 * edit, copying the unchanged segments before and after it. Each read fills one shared buffer, so
 * a view it returns lasts only until the next read.
 */
#include "memo/line_geometry.h"

#include <algorithm>

#include "text/text_buffer.h"
#include "memo/char_advances.h"

namespace nobr {

LineGeometry::LineGeometry(const TextBuffer& text, CharAdvances& advances) : text_(text), advances_(advances) {}

LineGeometry::Piece LineGeometry::pieceAt(std::size_t piece) const {
    return {text_.pieceStart(piece), text_.pieceEnd(piece)};
}

std::string_view LineGeometry::read(std::size_t from, std::size_t to) {
    window_.clear();
    if (to > from) text_.appendBytes(from, to - from, window_);
    return window_;
}

// Tables are keyed by the piece's start; one whose length no longer matches the piece is rebuilt
// whole, with an empty Reuse.
const LineGeometry::Table* LineGeometry::tableFor(Piece piece) {
    const std::size_t length = piece.end - piece.start;
    if (length < kLongLine) return nullptr;
    auto it = tables_.find(piece.start);
    if (it != tables_.end() && it->second.length() == length) return &it->second;
    return &(tables_[piece.start] = measure(piece, {}));
}

LineGeometry::Table LineGeometry::measure(Piece piece, const Reuse& reuse) {
    Table table;
    if (reuse.head) {
        // Segments that end before the change read as they did.
        const Table& head = *reuse.head;
        // upper_bound keeps each old boundary at or before the limit, the last kept one being
        // where reading resumes; e.g. boundaries 0, 4096, 8192 and a limit of 5000 keep 0 and
        // 4096.
        const std::size_t limit = std::min(reuse.headLimit, piece.end) - piece.start;
        const auto kept = std::upper_bound(head.start.begin(), head.start.end(), limit) - head.start.begin();
        table.start.assign(head.start.begin(), head.start.begin() + kept);
        table.x.assign(head.x.begin(), head.x.begin() + kept);
    } else {
        table.start = {0};
        table.x = {0};
    }
    std::size_t at = piece.start + table.start.back();
    double x = table.x.back();

    // Past the change, reading goes on until it meets a boundary of the old
    // segments (moved by the change): from there they read as they did.
    const Table* tail = reuse.tail;
    std::size_t next = 0;  // the tail's boundary to aim at
    const auto moved = [&](std::size_t j) {
        return std::size_t(std::ptrdiff_t(reuse.tailStart + tail->start[j]) + reuse.shift);
    };
    if (tail) {
        // The first boundary aimed at is the first at or after where the tail's unchanged bytes
        // begin, in the tail's own offsets.
        next = std::lower_bound(tail->start.begin(), tail->start.end(), reuse.tailFrom - reuse.tailStart) -
               tail->start.begin();
    }

    while (at < piece.end) {
        std::size_t target = std::min(at + kSegment, piece.end);
        bool aiming = false;
        if (tail) {
            while (next < tail->start.size() && moved(next) <= at) ++next;
            // Only a boundary within two segments and past the changed bytes and the character
            // after them is aimed at, so no copied segment spans the change.
            if (next < tail->start.size() && moved(next) <= at + 2 * kSegment && moved(next) > reuse.changeEnd) {
                target = std::min(moved(next), piece.end);
                aiming = true;
            }
        }
        // With the character before, which a joining letter's width depends on.
        const std::size_t context = std::min(at - piece.start, CodePage::kLongestCharacter);
        const std::string_view bytes = read(at - context, std::min(target + CodePage::kLongestCharacter, piece.end));
        const CharAdvances::Sum sum = advances_.sum(bytes, context, context + target - at);
        // at moves to where the sum stopped, not necessarily to target, so old segments are taken
        // up only where the two meet exactly.
        at += sum.end - context;
        x += sum.width;
        table.start.push_back(at - piece.start);
        table.x.push_back(x);
        if (aiming && at == moved(next)) {
            // From a boundary shared with the old table, its later boundaries are copied, offsets
            // shifted by the edit and x moved by the change in width before them; e.g. old x 900
            // there and new x 930 turn a later 1200 into 1230.
            const double offset = x - tail->x[next];
            for (std::size_t j = next + 1; j < tail->start.size(); ++j) {
                table.start.push_back(moved(j) - piece.start);
                table.x.push_back(tail->x[j] + offset);
            }
            break;
        }
    }
    return table;
}

void LineGeometry::textChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    const std::ptrdiff_t shift = std::ptrdiff_t(inserted) - std::ptrdiff_t(removed);
    // A change can make or break a CR LF pair with the byte on either side.
    const std::size_t oldLow = from > 0 ? from - 1 : 0, oldHigh = from + removed + 1;
    std::map<std::size_t, Table> kept, touched;
    for (auto& [start, table] : tables_) {
        // Tables wholly before the widened change stay; those wholly after only shift their key,
        // which keeps their order, so each goes in at the map's end; the rest are set aside for
        // reuse and otherwise dropped.
        if (start + table.length() < oldLow) kept.emplace_hint(kept.end(), start, std::move(table));
        else if (start > oldHigh) kept.emplace_hint(kept.end(), std::size_t(std::ptrdiff_t(start) + shift), std::move(table));
        else touched.emplace(start, std::move(table));
    }
    tables_ = std::move(kept);

    const std::size_t size = text_.byteCount();
    const std::size_t newLow = from > 0 ? from - 1 : 0, newHigh = std::min(size, from + inserted + 1);
    // Each piece from the one holding newLow to the one holding newHigh is measured again; a short
    // one gets no table.
    const std::size_t last = text_.pieceOf(newHigh);
    for (std::size_t p = text_.pieceOf(newLow); p <= last; ++p) {
        const Piece piece = pieceAt(p);
        if (piece.end - piece.start < kLongLine) continue;
        Reuse reuse;
        reuse.shift = shift;
        reuse.changeEnd = from + inserted + CodePage::kLongestCharacter;  // and the character after it
        if (auto head = touched.find(piece.start); head != touched.end() && piece.start <= from) {
            // The character before the change may join what follows it differently.
            reuse.head = &head->second;
            // The head is kept up to a longest character before the change, never before the
            // piece's start.
            reuse.headLimit = std::max(piece.start, from - std::min(from, CodePage::kLongestCharacter));
        }
        for (const auto& [start, table] : touched) {
            const std::size_t end = start + table.length();
            // The tail is a touched table reaching past the removed bytes whose end, shifted, is
            // this piece's end.
            if (end >= from + removed && std::ptrdiff_t(end) + shift == std::ptrdiff_t(piece.end)) {
                reuse.tail = &table;
                reuse.tailStart = start;
                reuse.tailFrom = std::max(from + removed, start);
            }
        }
        tables_[piece.start] = measure(piece, reuse);
    }
}

// Adds advances to x from `from` until `to`, stopping before a character that would take x past
// `limit`, or with `nearest` whose middle would; e.g. x 0, advance 10, limit 6: taken when
// nearest, not otherwise.
LineGeometry::Boundary LineGeometry::walk(std::size_t from, std::size_t to, double x, double limit, bool nearest) {
    // With a character either side, which joining letters' widths depend on.
    const std::size_t lineStart = text_.pieceStart(text_.pieceOf(from));
    const std::size_t context = std::min(from - lineStart, CodePage::kLongestCharacter);
    const std::size_t lineEnd = text_.pieceEnd(text_.pieceOf(from));
    const std::string_view bytes = read(from - context, std::min(lineEnd, std::max(to, from) + CodePage::kLongestCharacter));
    const std::size_t end = to - from + context;
    const CodePage& page = advances_.codePage();
    std::size_t i = context;
    while (i < end) {
        const std::size_t length = page.characterLength(bytes, i);
        const double advance = advances_.advanceAt(bytes, i, length);
        if (nearest ? x + advance / 2 > limit : x + advance > limit) break;
        x += advance;
        i += length;
    }
    return {from + i - context, x};
}

// upper_bound minus one gives the last segment whose x is at or before `x`, and only that segment
// is walked, from its stored x.
LineGeometry::Boundary LineGeometry::locate(std::size_t piece, double x, bool nearest) {
    const Piece at = pieceAt(piece);
    if (x <= 0) return {at.start, 0};
    const Table* table = tableFor(at);
    if (!table) return walk(at.start, at.end, 0, x, nearest);
    if (x >= table->x.back()) return {at.end, table->x.back()};
    const std::size_t k = std::upper_bound(table->x.begin(), table->x.end(), x) - table->x.begin() - 1;
    return walk(at.start + table->start[k], at.start + table->start[k + 1], table->x[k], x, nearest);
}

LineGeometry::Boundary LineGeometry::boundaryAtOrBefore(std::size_t piece, double x) {
    return locate(piece, x, false);
}

LineGeometry::Boundary LineGeometry::nearestBoundary(std::size_t piece, double x) { return locate(piece, x, true); }

// Offsets outside the piece are clamped to its ends; with a table, summing starts from the stored
// x of the segment holding the offset.
double LineGeometry::xOf(std::size_t offset) {
    const Piece at = pieceAt(text_.pieceOf(offset));
    offset = std::clamp(offset, at.start, at.end);
    const Table* table = tableFor(at);
    if (!table) return advances_.sum(read(at.start, at.end), 0, offset - at.start).width;
    const std::size_t local = offset - at.start;
    if (local >= table->length()) return table->x.back();
    const std::size_t k = std::upper_bound(table->start.begin(), table->start.end(), local) - table->start.begin() - 1;
    const std::size_t from = at.start + table->start[k];
    const std::size_t context = std::min(from - at.start, CodePage::kLongestCharacter);
    const std::string_view bytes = read(from - context, std::min(at.end, at.start + table->start[k + 1] + CodePage::kLongestCharacter));
    return table->x[k] + advances_.sum(bytes, context, context + local - table->start[k]).width;
}

double LineGeometry::width(std::size_t piece) {
    const Piece at = pieceAt(piece);
    if (const Table* table = tableFor(at)) return table->x.back();
    return advances_.sum(read(at.start, at.end), 0, at.end - at.start).width;
}

}  // namespace nobr
