#include "memo/accessibility/screen_reader_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

#include "memo/input/word_scan.h"
#include "memo/model/line_bounds.h"
#include "memo/model/utf16_offsets.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// Units on each side of the offset in which words and sentences are found.
constexpr std::int64_t kWindowUnits = 256;
// How long a row of a long line is: a longer line is cut into rows of this
// many units from its start, each row's start moved back to a character's.
constexpr std::int64_t kRowUnits = 1024;

struct Range {
    std::int64_t start;
    std::int64_t end;
};

// The piece as one answer carries it: the whole text asked for as one
// piece is cut to the longest answer from its start.
ScreenReaderText lineOf(Utf16Offsets& offsets, std::optional<Range> range) {
    if (!range) return {};
    const std::int64_t end = offsets.answerEnd(range->start, range->end);
    return {range->start, end, offsets.text(range->start, end)};
}

// The line that holds `unit` with its "\n", or the row of it that does.
Range lineAt(Utf16Offsets& offsets, const TextBuffer& buffer, std::int64_t unit) {
    const LineBounds line = lineHolding(buffer, offsets.byteAt(unit));
    const std::int64_t start = offsets.unitAt(line.start);
    const bool broken = line.index + 1 < buffer.lineTotal();
    const std::int64_t end = offsets.unitAt(line.end) + (broken ? 1 : 0);
    if (end - start <= kRowUnits) return {start, end};
    // Row k begins k rows into the line, moved back to a character's start.
    const auto rowStart = [&](std::int64_t row) {
        const std::int64_t at = start + row * kRowUnits;
        return at >= end ? end : offsets.characterStart(at);
    };
    const std::int64_t inLine = std::min(unit, end - 1) - start;  // the text's end is in its last row
    std::int64_t row = inLine / kRowUnits;
    if (start + inLine >= rowStart(row + 1)) ++row;
    return {rowStart(row), rowStart(row + 1)};
}

std::optional<Range> line(Utf16Offsets& offsets, const TextBuffer& buffer, std::int64_t unit,
                          TextWhere where) {
    const Range at = lineAt(offsets, buffer, unit);
    switch (where) {
    case TextWhere::At: return at;
    case TextWhere::Before:
        if (at.start == 0) return std::nullopt;
        return lineAt(offsets, buffer, at.start - 1);
    case TextWhere::After:
        if (at.end >= offsets.count()) return std::nullopt;
        return lineAt(offsets, buffer, at.end);
    }
    return std::nullopt;
}

QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType boundary) {
    switch (boundary) {
    case QAccessible::SentenceBoundary: return QTextBoundaryFinder::Sentence;
    default: return QTextBoundaryFinder::Grapheme;
    }
}

// The units [from, to) around `unit` in which a piece is looked for.
struct Window {
    Window(Utf16Offsets& offsets, std::int64_t unit)
        : from(offsets.characterStart(std::max<std::int64_t>(0, unit - kWindowUnits))),
          to(std::min(offsets.count(), unit + kWindowUnits)) {
        if (to < offsets.count()) to = offsets.characterStart(to);
        text = offsets.text(from, to);
    }
    std::int64_t from, to;
    QString text;
};

// Words as Qt's text boxes find them (memo_word_scan.h) and tell them to a
// reader: the word at an offset is the one a double-click there selects.
// Before and after it are the words on either side, white space skipped
// (Qt's box gives the same word again after a word followed by a space).
std::optional<Range> word(Utf16Offsets& offsets, std::int64_t unit, TextWhere where) {
    const std::int64_t count = offsets.count();
    const Window window(offsets, unit);
    const QStringView units = window.text;
    const auto under = [&](std::int64_t at) {
        const qsizetype inWindow = qsizetype(at - window.from);
        const bool lineEnd = inWindow >= units.size() || units[inWindow] == u'\n';
        const auto [first, last] = word_scan::wordUnder(units, inWindow, lineEnd);
        return Range{window.from + first, window.from + last};
    };
    const Range at = under(unit);
    switch (where) {
    case TextWhere::At: return at;
    case TextWhere::Before: {
        std::int64_t before = at.start;
        while (before > window.from && word_scan::isSpace(units[qsizetype(before - 1 - window.from)])) --before;
        if (before <= window.from) return std::nullopt;
        return under(before - 1);
    }
    case TextWhere::After: {
        std::int64_t after = at.end;
        while (after < window.to && word_scan::isSpace(units[qsizetype(after - window.from)])) ++after;
        if (after >= window.to || after >= count) return std::nullopt;
        return under(after);
    }
    }
    return std::nullopt;
}

// Characters (grapheme clusters) or sentences, found in a window around
// `unit` whose ends count as boundaries.
std::optional<Range> item(Utf16Offsets& offsets, std::int64_t unit, QAccessible::TextBoundaryType boundary,
                          TextWhere where) {
    const std::int64_t count = offsets.count();
    const std::int64_t from = offsets.characterStart(std::max<std::int64_t>(0, unit - kWindowUnits));
    std::int64_t to = std::min(count, unit + kWindowUnits);
    if (to < count) to = offsets.characterStart(to);
    const QString window = offsets.text(from, to);

    std::vector<std::int64_t> bounds;
    QTextBoundaryFinder finder(finderType(boundary), window);
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary()) {
        const bool edge = at == 0 || at == window.size();
        if (edge || (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)))
            bounds.push_back(from + at);
    }
    if (bounds.back() != to) bounds.push_back(to);

    // The first bound after `unit`, and the last at or before it.
    const auto after = std::upper_bound(bounds.begin(), bounds.end(), unit);
    const auto atOrBefore = after - 1;
    switch (where) {
    case TextWhere::At:
        if (unit == count) {
            // At the end there is no character, but there is a last word.
            if (boundary == QAccessible::CharBoundary || bounds.size() < 2) return std::nullopt;
            return Range{*(bounds.end() - 2), count};
        }
        return Range{*atOrBefore, *after};
    case TextWhere::Before:
        if (atOrBefore == bounds.begin()) return std::nullopt;
        return Range{*(atOrBefore - 1), *atOrBefore};
    case TextWhere::After:
        if (after == bounds.end() || after + 1 == bounds.end()) return std::nullopt;
        return Range{*after, *(after + 1)};
    }
    return std::nullopt;
}

}  // namespace

ScreenReaderText screenReaderText(Utf16Offsets& offsets, const TextBuffer& buffer, std::int64_t offset,
                        QAccessible::TextBoundaryType boundary, TextWhere where) {
    const std::int64_t count = offsets.count();
    if (offset == -1) offset = count;  // readers' way of saying "the end"
    if (offset < 0 || offset > count || count == 0) return {};
    switch (boundary) {
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineOf(offsets, line(offsets, buffer, offset, where));
    case QAccessible::NoBoundary:
        // The whole text, asked for as such; there is nothing before or after it.
        if (where != TextWhere::At) return {};
        return lineOf(offsets, Range{0, count});
    case QAccessible::WordBoundary:
        return lineOf(offsets, word(offsets, offset, where));
    default:
        return lineOf(offsets, item(offsets, offset, boundary, where));
    }
}

}  // namespace nobr
