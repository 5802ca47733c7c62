#include "memo/input/caret_moves.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "charset/byte_codec.h"
#include "charset/code_points.h"
#include "memo/input/word_scan.h"
#include "memo/model/line_bounds.h"
#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// How far around the caret the boundary finder looks at first, and at most:
// a cluster or a word longer than that is cut there.
constexpr std::size_t kFirstWindow = 256;
constexpr std::size_t kLastWindow = std::size_t{64} << 10;

// Bytes [from, to) of a line, decoded.
DecodedSlice decoded(const TextBuffer& text, const ByteCodec& codec, std::size_t from, std::size_t to) {
    return codec.decodeSlice(text.bytes(from, to - from), from);
}

// The text's own character boundary at or after `offset`.
std::size_t boundaryFrom(const TextBuffer& text, std::size_t offset) {
    return characterStart(text, offset) == offset ? offset : nobr::nextCharacter(text, offset);
}

// A regional indicator (half a flag): F0 9F 87 A6..BF in UTF-8. Of the other
// code pages only GB18030 holds them, in four bytes as well (94 39 93 36 …
// 94 39 96 31); one learnt from the C library is asked through the codec.
bool isRegionalIndicatorAt(const TextBuffer& text, const ByteCodec& codec, std::size_t offset) {
    if (offset + 4 > text.byteCount() || text.byteAt(offset) < 0x80) return false;
    const CodePage& page = text.codePage();
    if (page.isUtf8())
        return text.byteAt(offset) == 0xF0 && text.byteAt(offset + 1) == 0x9F && text.byteAt(offset + 2) == 0x87 &&
               text.byteAt(offset + 3) >= 0xA6 && text.byteAt(offset + 3) <= 0xBF;
    // Only a character of its own: an edit can pair a lead byte before the
    // indicator's bytes with its first one.
    if (page.isDoubleByte() || characterStart(text, offset) != offset) return false;
    std::string bytes;
    text.appendBytes(offset, 4, bytes);
    const QString units = codec.toText(bytes);
    if (units.size() != 2) return false;
    const CodePoint point = codePointAt(units, 0);
    return point.units == 2 && point.value >= 0x1F1E6 && point.value <= 0x1F1FF;
}

}  // namespace

// Flags are pairs of regional indicators counted from the start of their run.
// Qt 6.4's boundary finder leaves the indicators after an emoji unpaired
// ("😀🇹🇼" has a boundary inside the flag), and a finder started inside a
// flag pairs the wrong ones, so the pairing is counted here.
std::size_t CaretMoves::regionalIndicatorsBefore(std::size_t offset) const {
    const std::size_t start = text_.lineStart(text_.lineOf(offset));
    std::size_t count = 0;
    for (std::size_t at = offset;
         at >= start + 4 && count < kLastWindow / 4 && isRegionalIndicatorAt(text_, codec_, at - 4); at -= 4)
        ++count;
    return count;
}

bool CaretMoves::insideFlag(std::size_t offset) const {
    return isRegionalIndicatorAt(text_, codec_, offset) && regionalIndicatorsBefore(offset) % 2 == 1;
}

std::size_t CaretMoves::nextCharacter(std::size_t offset) const {
    if (offset >= text_.byteCount()) return text_.byteCount();
    const std::size_t end = text_.lineEnd(text_.lineOf(offset));
    const std::size_t least = nobr::nextCharacter(text_, offset);  // CR LF at the line's end
    // From inside a character (an edit can pair a lead byte before the caret
    // with the byte after it), only to that character's end.
    if (offset >= end || characterStart(text_, offset) != offset) return least;
    // From between the two halves of a flag, to the flag's end.
    const std::size_t from = insideFlag(offset) ? offset - 4 : offset;
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t to = std::min(end, offset + size);
        const DecodedSlice window = decoded(text_, codec_, from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.text);
        finder.setPosition(0);
        const qsizetype unit = finder.toNextBoundary();
        if (unit < 0) return least;
        if (unit < window.size() || to == end || size >= kLastWindow)
            return boundaryFrom(text_, std::max(least, window.offsetOf(unit)));
    }
}

std::size_t CaretMoves::previousCharacter(std::size_t offset) const {
    offset = std::min(offset, text_.byteCount());
    if (offset == 0) return 0;
    const std::size_t start = text_.lineStart(text_.lineOf(offset));
    const std::size_t most = nobr::previousCharacter(text_, offset);
    if (offset <= start) return most;
    if (offset >= start + 4 && isRegionalIndicatorAt(text_, codec_, offset - 4)) {
        // Back over a whole flag, or over the indicator left alone at a run's end.
        const std::size_t indicators = regionalIndicatorsBefore(offset);
        return offset - (indicators % 2 == 0 ? 8 : 4);
    }
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, size)));
        const DecodedSlice window = decoded(text_, codec_, from, offset);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.text);
        finder.setPosition(window.size());
        const qsizetype unit = finder.toPreviousBoundary();
        if (unit < 0) return most;
        if (unit > 0 || from == start || size >= kLastWindow) {
            const std::size_t to = characterStart(text_, std::min(most, window.offsetOf(unit)));
            return insideFlag(to) ? to - 4 : to;
        }
    }
}

// ---- Words, as Qt's text boxes find them (memo_word_scan.h), on decoded
// windows of the line that grow only while a word runs on past their edge.

std::size_t CaretMoves::nextWord(std::size_t offset) const {
    if (offset >= text_.byteCount()) return text_.byteCount();
    const std::size_t end = text_.lineEnd(text_.lineOf(offset));
    if (offset >= end) return nobr::nextCharacter(text_, offset);
    // From inside a character (an edit can pair a lead byte before the caret
    // with the byte after it), words are read from that character's end, as
    // they are from the whole line; a window begun inside it would read its
    // second byte as the start of another character.
    offset = boundaryFrom(text_, offset);
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t to = windowEnd(offset, end, size);
        const DecodedSlice window = decoded(text_, codec_, offset, to);
        const qsizetype unit = word_scan::nextWordStart(window.text, 0);
        if (unit < window.size() || to == end || size >= kLastWindow) return boundaryFrom(text_, window.offsetOf(unit));
    }
}

std::size_t CaretMoves::previousWord(std::size_t offset) const {
    offset = std::min(offset, text_.byteCount());
    if (offset == 0) return 0;
    const std::size_t start = text_.lineStart(text_.lineOf(offset));
    if (offset <= start) return nobr::previousCharacter(text_, offset);
    offset = boundaryFrom(text_, offset);  // from inside a character, from its end
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t from = windowStart(offset, start, size);
        const DecodedSlice window = decoded(text_, codec_, from, offset);
        const qsizetype unit = word_scan::previousWordStart(window.text, window.size());
        if (unit > 0 || from == start || size >= kLastWindow) return characterStart(text_, window.offsetOf(unit));
    }
}

std::pair<std::size_t, std::size_t> CaretMoves::wordAt(std::size_t offset) const {
    offset = characterStart(text_, std::min(offset, text_.byteCount()));
    const LineBounds line = lineHolding(text_, offset);
    const std::size_t start = line.start, end = line.end;
    offset = std::clamp(offset, start, end);
    if (start == end) return {offset, offset};
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t from = windowStart(offset, start, size);
        const std::size_t to = offset == end ? end : windowEnd(offset, end, size);
        const DecodedSlice window = decoded(text_, codec_, from, to);
        const auto [first, last] = word_scan::wordUnder(window.text, window.unitOf(offset), offset == end);
        const bool whole = (first > 0 || from == start) && (last < window.size() || to == end);
        if (whole || size >= kLastWindow)
            return {characterStart(text_, window.offsetOf(first)), boundaryFrom(text_, window.offsetOf(last))};
    }
}

std::size_t CaretMoves::windowStart(std::size_t offset, std::size_t lineStart, std::size_t size) const {
    return characterStart(text_, std::max(lineStart, offset - std::min(offset, size)));
}

std::size_t CaretMoves::windowEnd(std::size_t offset, std::size_t lineEnd, std::size_t size) const {
    if (lineEnd - offset <= size) return lineEnd;
    // Ends between two characters, and holds at least the one at `offset`.
    return std::max(characterStart(text_, offset + size), nobr::nextCharacter(text_, offset));
}

std::size_t CaretMoves::clusterStart(std::size_t offset) const {
    offset = characterStart(text_, std::min(offset, text_.byteCount()));
    const LineBounds line = lineHolding(text_, offset);
    const std::size_t start = line.start, end = line.end;
    if (offset <= start || offset >= end) return offset;
    const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, kFirstWindow)));
    const DecodedSlice window = decoded(text_, codec_, from, nobr::nextCharacter(text_, offset));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.text);
    finder.setPosition(window.unitOf(offset));
    if (insideFlag(offset)) return offset - 4;
    if (finder.isAtBoundary()) return offset;
    const qsizetype unit = finder.toPreviousBoundary();
    return unit < 0 ? offset : characterStart(text_, window.offsetOf(unit));
}

}  // namespace nobr
