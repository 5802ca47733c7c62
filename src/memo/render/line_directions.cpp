#include "memo/render/line_directions.h"

#include <QChar>

#include <algorithm>

#include "charset/byte_codec.h"
#include "charset/code_points.h"
#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// Lines from this long have their answer remembered.
constexpr std::size_t kRemembered = 16 * 1024;
// A line is read this much at a time.
constexpr std::size_t kWindow = std::size_t{1} << 16;
// A change this near a line's strong character may change how the bytes
// around it pair into characters (a lead byte, CR LF).
constexpr std::size_t kNear = 4;

bool isAsciiLetter(unsigned char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

}  // namespace

LineDirections::LineDirections(const TextBuffer& text, const ByteCodec& codec) : text_(text), codec_(codec) {}

bool LineDirections::isRightToLeft(const LineBounds& line) {
    const std::size_t start = line.start, end = line.end;
    // A short line costs little to read again; a text of millions of them
    // would cost much to remember.
    if (end - start < kRemembered) return read(start, end).rightToLeft;
    auto it = known_.find(start);
    if (it == known_.end()) it = known_.emplace(start, read(start, end)).first;
    return it->second.rightToLeft;
}

LineDirections::Known LineDirections::read(std::size_t start, std::size_t end) { return read(start, start, end); }

LineDirections::Known LineDirections::read(std::size_t start, std::size_t from, std::size_t end) {
    // As QString::isRightToLeft: the first L, R or AL character outside an
    // isolate decides; bytes of no character count as neutral.
    int isolates = 0;
    for (std::size_t at = from; at < end;) {
        std::size_t to = std::min(end, at + kWindow);
        if (to < end) to = std::max(characterStart(text_, to), nextCharacter(text_, at));
        window_.clear();
        text_.appendBytes(at, to - at, window_);
        // HTML's ASCII is read as it stands: a letter is L, the rest neutral.
        std::size_t ascii = 0;
        while (isolates == 0 && ascii < window_.size() && static_cast<unsigned char>(window_[ascii]) < 0x80) {
            if (isAsciiLetter(static_cast<unsigned char>(window_[ascii]))) return {at + ascii - start, end - start, false};
            ++ascii;
        }
        const DecodedSlice decoded = codec_.decodeSlice(std::string_view(window_).substr(ascii));
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const CodePoint point = decoded.codePointAt(i);
            // A stand-in for a byte of no character.
            if (point.units == 1 && QChar::isSurrogate(point.value)) continue;
            const char32_t c = point.value;
            const std::size_t offset = at + ascii + decoded.byteOffset[std::size_t(i)] - start;
            switch (QChar::direction(c)) {
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI: ++isolates; break;
            case QChar::DirPDI: isolates = std::max(0, isolates - 1); break;
            case QChar::DirL:
                if (isolates == 0) return {offset, end - start, false};
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0) return {offset, end - start, true};
                break;
            default: break;
            }
            if (c >= 0x10000) ++i;
        }
        at = to;
    }
    return {std::string::npos, end - start, false};
}

void LineDirections::textChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    const std::ptrdiff_t shift = std::ptrdiff_t(inserted) - std::ptrdiff_t(removed);
    std::map<std::size_t, Known> kept;
    for (const auto& [start, known] : known_) {
        if (start > from + removed + 1) {
            kept.emplace_hint(kept.end(), std::size_t(std::ptrdiff_t(start) + shift), known);
        } else if (known.strongAt != std::string::npos ? start + known.strongAt + kNear < from
                                                       : start + known.length + kNear < from) {
            // Its deciding character, or the whole line, lies before the change.
            kept.emplace_hint(kept.end(), start, known);
        } else if (known.strongAt == std::string::npos && start + kNear <= from &&
                   from + removed + kNear <= start + known.length) {
            // A line with no strong character before the change and none after
            // it: only what the change brought in needs reading.
            const std::size_t end = lineHolding(text_, start).end;
            Known now = read(start, std::max(start, characterStart(text_, from - kNear)),
                             std::min(end, from + inserted + kNear));
            now.length = end - start;
            kept.emplace_hint(kept.end(), start, now);
        }
    }
    known_ = std::move(kept);
}

}  // namespace nobr
