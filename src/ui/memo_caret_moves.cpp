/*
 * Moves a byte offset through its line by grapheme cluster or by word, and finds the word or
 * cluster around an offset, without leaving the offset's line (piece). Each method decodes a
 * window of the line's bytes with the codec and runs Qt's boundary finder over the decoded units.
 * It then maps the boundary found back to a byte offset through the slice's byte offsets. The
 * stepping methods widen the window while the only boundary found is the window's own edge, which
 * may be a cut rather than a real boundary. wordAt and clusterStart read one window of
 * kFirstWindow bytes each way, and boundaries found are rounded to the text's own character
 * starts.
 */
#include "ui/memo_caret_moves.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "text/characters.h"
#include "text/text_buffer.h"
#include "ui/byte_codec.h"

namespace nobr {
namespace {

// How far around the caret the boundary finder looks at first, and at most:
// a cluster or a word longer than that is cut there.
constexpr std::size_t kFirstWindow = 256;
// Windows grow 256, 1024, 4096, 16384 and 65536 bytes, so a step decodes at most five windows
// before the last one cuts it.
constexpr std::size_t kLastWindow = std::size_t{64} << 10;

// Decoded bytes [from, to) with the boundary finder over them.
struct Window {
    Window(const TextBuffer& text, const ByteCodec& codec, std::size_t start, std::size_t end,
           QTextBoundaryFinder::BoundaryType type)
        : from(start), decoded(codec.decodeSlice(text.bytes(start, end - start))), finder(type, decoded.text) {}

    // The unit where the bytes at `offset` begin.
    qsizetype unitOf(std::size_t offset) const {
        // The first unit whose byte offset is at or after `offset`; an offset inside a unit's
        // bytes maps to the unit after it.
        return std::lower_bound(decoded.byteOffset.begin(), decoded.byteOffset.end(), std::uint32_t(offset - from)) -
               decoded.byteOffset.begin();
    }
    // Callers also pass size(), the window's end, so byteOffset is read one entry past the last
    // unit.
    std::size_t offsetOf(qsizetype unit) const { return from + decoded.byteOffset[std::size_t(unit)]; }
    qsizetype size() const { return decoded.text.size(); }

    std::size_t from;
    ByteCodec::Slice decoded;
    QTextBoundaryFinder finder;
};

// The text's own character boundary at or after `offset`.
std::size_t boundaryFrom(const TextBuffer& text, std::size_t offset) {
    // Rounds a decoded boundary up, so a step that ends inside a double-byte or UTF-8 character
    // goes on to that character's end.
    return characterStart(text, offset) == offset ? offset : nobr::nextCharacter(text, offset);
}

}  // namespace

std::size_t CaretMoves::nextCharacter(std::size_t offset) const {
    if (offset >= text_.byteCount()) return text_.byteCount();
    const std::size_t end = text_.pieceEnd(text_.pieceOf(offset));
    const std::size_t least = nobr::nextCharacter(text_, offset);  // CR LF at the line's end
    // From inside a character (an edit can pair a lead byte before the caret
    // with the byte after it), only to that character's end.
    if (offset >= end || characterStart(text_, offset) != offset) return least;
    // A boundary at the window's end may only be where the window cut a cluster, so the window
    // grows fourfold until the boundary lies inside it, the window reaches the line's end, or it
    // is 64 KiB. A 300-byte cluster gives size() in the 256-byte window and is found in the
    // 1024-byte one.
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t to = std::min(end, offset + size);
        Window window(text_, codec_, offset, to, QTextBoundaryFinder::Grapheme);
        window.finder.setPosition(0);
        const qsizetype unit = window.finder.toNextBoundary();
        if (unit < 0) return least;
        // Taking the larger with least keeps the step at least one of the core's characters.
        if (unit < window.size() || to == end || size >= kLastWindow)
            return boundaryFrom(text_, std::max(least, window.offsetOf(unit)));
    }
}

std::size_t CaretMoves::previousCharacter(std::size_t offset) const {
    offset = std::min(offset, text_.byteCount());
    if (offset == 0) return 0;
    const std::size_t start = text_.pieceStart(text_.pieceOf(offset));
    const std::size_t most = nobr::previousCharacter(text_, offset);
    if (offset <= start) return most;
    for (std::size_t size = kFirstWindow;; size *= 4) {
        // Subtracting min(offset, size) cannot wrap below zero, and characterStart moves the
        // window's start back so decoding begins on a character.
        const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, size)));
        Window window(text_, codec_, from, offset, QTextBoundaryFinder::Grapheme);
        window.finder.setPosition(window.size());
        const qsizetype unit = window.finder.toPreviousBoundary();
        if (unit < 0) return most;
        // Unit 0 is a real boundary only at the line's start; elsewhere the cluster may begin
        // before the window, so the window widens. Taking the smaller with most keeps the step at
        // least one character back.
        if (unit > 0 || from == start || size >= kLastWindow)
            return characterStart(text_, std::min(most, window.offsetOf(unit)));
    }
}

std::size_t CaretMoves::nextWord(std::size_t offset) const {
    if (offset >= text_.byteCount()) return text_.byteCount();
    const std::size_t end = text_.pieceEnd(text_.pieceOf(offset));
    if (offset >= end) return nobr::nextCharacter(text_, offset);
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t to = std::min(end, offset + size);
        Window window(text_, codec_, offset, to, QTextBoundaryFinder::Word);
        window.finder.setPosition(0);
        // Only a boundary where a word begins (StartOfItem) stops the caret; boundaries at word
        // ends and the one at the window's end are passed over.
        for (qsizetype unit; (unit = window.finder.toNextBoundary()) >= 0 && unit < window.size();) {
            if (window.finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                return boundaryFrom(text_, window.offsetOf(unit));
        }
        if (to == end) return end;
        // With no word start within 64 KiB, the caret stops at the last window's end.
        if (size >= kLastWindow) return characterStart(text_, to);
    }
}

std::size_t CaretMoves::previousWord(std::size_t offset) const {
    offset = std::min(offset, text_.byteCount());
    if (offset == 0) return 0;
    const std::size_t start = text_.pieceStart(text_.pieceOf(offset));
    if (offset <= start) return nobr::previousCharacter(text_, offset);
    for (std::size_t size = kFirstWindow;; size *= 4) {
        const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, size)));
        Window window(text_, codec_, from, offset, QTextBoundaryFinder::Word);
        window.finder.setPosition(window.size());
        for (qsizetype unit; (unit = window.finder.toPreviousBoundary()) >= 0;) {
            // At the window's own start the word may begin further back.
            if (unit == 0 && from > start && size < kLastWindow) break;
            // A boundary at the window's end is the caret itself and never counts, so the caret
            // always moves back.
            if (unit < window.size() && (window.finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
                return characterStart(text_, window.offsetOf(unit));
        }
        // With no word start before the caret on its line, the caret goes to the line's start.
        if (from == start) return start;
        if (size >= kLastWindow) return from;
    }
}

std::pair<std::size_t, std::size_t> CaretMoves::wordAt(std::size_t offset) const {
    offset = std::min(offset, text_.byteCount());
    const std::size_t piece = text_.pieceOf(offset);
    const std::size_t start = text_.pieceStart(piece), end = text_.pieceEnd(piece);
    // An empty line has no word, so the range is empty at the offset.
    if (start == end) return {offset, offset};
    offset = std::min(offset, end);
    // Only one window, up to 256 bytes on each side, is read, so a longer word is cut at the
    // window's edges.
    const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, kFirstWindow)));
    const std::size_t to = std::min(end, offset + kFirstWindow);
    Window window(text_, codec_, from, to, QTextBoundaryFinder::Word);
    qsizetype unit = window.unitOf(offset);
    // At the line's end the word is the one before.
    if (unit == window.size() && unit > 0) --unit;
    window.finder.setPosition(unit);
    qsizetype first = unit;
    // Inside a word, its start is the previous boundary; at a boundary, the word begins there. The
    // next boundary ends it, or the window's end when there is none.
    if (!window.finder.isAtBoundary()) first = std::max<qsizetype>(0, window.finder.toPreviousBoundary());
    window.finder.setPosition(first);
    qsizetype last = window.finder.toNextBoundary();
    if (last < 0) last = window.size();
    return {characterStart(text_, window.offsetOf(first)), boundaryFrom(text_, window.offsetOf(last))};
}

std::size_t CaretMoves::clusterStart(std::size_t offset) const {
    offset = characterStart(text_, std::min(offset, text_.byteCount()));
    const std::size_t start = text_.pieceStart(text_.pieceOf(offset));
    const std::size_t end = text_.pieceEnd(text_.pieceOf(offset));
    if (offset <= start || offset >= end) return offset;
    const std::size_t from = characterStart(text_, std::max(start, offset - std::min(offset, kFirstWindow)));
    // The window ends just after the character at offset, so the finder sees what follows and can
    // tell whether offset lies inside a cluster.
    Window window(text_, codec_, from, nobr::nextCharacter(text_, offset), QTextBoundaryFinder::Grapheme);
    window.finder.setPosition(window.unitOf(offset));
    // A cluster that began more than 256 bytes back is cut: its start is taken as the window's
    // start.
    if (window.finder.isAtBoundary()) return offset;
    const qsizetype unit = window.finder.toPreviousBoundary();
    return unit < 0 ? offset : characterStart(text_, window.offsetOf(unit));
}

}  // namespace nobr
