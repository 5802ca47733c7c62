#include "memo/model/utf16_offsets.h"

#include <algorithm>
#include <new>

#include "charset/byte_codec.h"
#include "memo/model/decoded_range.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// Bytes decoded past where a block may end, so that the character there is
// read whole: longer than any character of the code pages (4 bytes in UTF-8).
constexpr std::size_t kLookahead = 8;

// Text as screen readers count it (decoded_range.h), and where each unit's
// character begins in the slice.
DecodedSlice decodeForScreenReaders(const ByteCodec& codec, std::string_view bytes) {
    DecodedSlice slice = codec.decodeSlice(bytes);
    makeScreenReaderText(slice);
    return slice;
}

// Bytes decoded at once when a screen reader asks for a long range: enough that
// the text is decoded at full speed, few enough that the piece being
// decoded costs nothing beside the answer.
constexpr std::size_t kDecodedAtOnce = 64 * 1024;

// Appends whole characters as screen readers count them: each CR LF one "\n".
void appendForScreenReaders(const ByteCodec& codec, std::string_view bytes, QString& out) {
    QString decoded = codec.toText(bytes);
    makeScreenReaderText(decoded);
    out.append(decoded);
}

}  // namespace

Utf16Offsets::Utf16Offsets(const TextBuffer& buffer, const ByteCodec& codec, std::size_t blockBytes)
    : buffer_(buffer), codec_(codec), blockBytes_(blockBytes) {}

void Utf16Offsets::ensureMeasured() {
    if (measured_) return;
    index_.remeasure(buffer_.byteCount(), {}, blockBytes_,
                     [this](std::size_t from, std::size_t wanted) { return measureBlock(from, wanted); });
    measured_ = true;
}

// Decodes the block that begins at `from` (a character's start), which would
// best end at `wanted`: it ends there when a character begins there in the
// text as it is now, else at the first that begins after it. A block never
// ends between CR and LF, which screen readers count as one; the rest of the
// text joins the block when it is short.
Utf16Offsets::Index::Measured Utf16Offsets::measureBlock(std::size_t from, std::size_t wanted) const {
    const std::size_t size = buffer_.byteCount();
    if (size - from <= blockBytes_ + kLookahead) {
        return {size, decodeForScreenReaders(codec_, buffer_.bytes(from, size - from)).text.size()};
    }
    const std::size_t to = std::min(size, wanted + kLookahead);
    const DecodedSlice slice = decodeForScreenReaders(codec_, buffer_.bytes(from, to - from));
    const std::int64_t sliceUnits = slice.text.size();
    const std::int64_t unit = slice.unitOf(wanted - from);
    if (unit >= sliceUnits) return {to, sliceUnits};  // only at the end of the text
    return {from + slice.byteOffset[std::size_t(unit)], unit};
}

std::int64_t Utf16Offsets::count() {
    ensureMeasured();
    return index_.total();
}

std::int64_t Utf16Offsets::unitAt(std::size_t offset) {
    ensureMeasured();
    if (offset >= index_.size()) return index_.total();
    const std::size_t block = blockHolding(offset);
    const std::size_t start = index_.start(block);
    const DecodedSlice slice = decodeForScreenReaders(codec_, buffer_.bytes(start, index_.end(block) - start));
    return index_.sumBefore(block) + slice.unitOf(offset - start);
}

std::size_t Utf16Offsets::byteAt(std::int64_t unit) {
    ensureMeasured();
    if (unit >= index_.total()) return index_.size();
    if (unit <= 0) return 0;
    const std::size_t block = index_.blockHoldingSum(unit);
    const std::size_t start = index_.start(block);
    const DecodedSlice slice = decodeForScreenReaders(codec_, buffer_.bytes(start, index_.end(block) - start));
    return start + slice.byteOffset[std::size_t(unit - index_.sumBefore(block))];
}

QString Utf16Offsets::text(std::int64_t from, std::int64_t to) {
    ensureMeasured();
    const std::int64_t total = index_.total();
    from = std::clamp<std::int64_t>(from, 0, total);
    to = std::clamp<std::int64_t>(to, from, total);
    if (from == to) return {};
    const std::size_t first = byteAt(from);
    std::size_t last = byteAt(to);
    if (to < total && unitAt(last) < to) last = byteAt(to + 1);  // `to` inside a surrogate pair
    // The range is decoded a few blocks at a time straight into the answer,
    // which is its only copy: a screen reader asking for megabytes costs the
    // answer and a few blocks.
    const std::int64_t firstUnit = unitAt(first);  // before `from` when that is inside a surrogate pair
    QString text;
    text.reserve(qsizetype(unitAt(last) - firstUnit));
    for (std::size_t at = first; at < last;) {
        const std::size_t end = decodingEnd(at, last);
        appendForScreenReaders(codec_, buffer_.bytes(at, end - at), text);
        at = end;
    }
    text.remove(0, qsizetype(from - firstUnit));
    text.truncate(qsizetype(to - from));
    return text;
}

// A block's start some way on from `from`, where a character begins and
// no CR LF is cut, or `last` when that comes first.
std::size_t Utf16Offsets::decodingEnd(std::size_t from, std::size_t last) const {
    if (last - from <= kDecodedAtOnce) return last;
    const std::size_t block = blockHolding(from + kDecodedAtOnce);
    if (index_.start(block) > from) return index_.start(block);
    return std::min(last, index_.end(block));
}

std::int64_t Utf16Offsets::answerEnd(std::int64_t from, std::int64_t to) {
    to = std::min(to, count());
    if (to - from <= longestAnswer_) return to;
    const std::int64_t end = from + longestAnswer_;
    const std::int64_t start = characterStart(end);
    return start > from ? start : end;
}

void Utf16Offsets::textChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    lastChange_.reset();
    if (!measured_) return;
    try {
        edited(from, removed, inserted);
    } catch (const std::bad_alloc&) {
        forget();
    }
}

void Utf16Offsets::edited(std::size_t from, std::size_t removed, std::size_t inserted) {
    const std::size_t oldSize = index_.size();
    if (from > oldSize || removed > oldSize - from || oldSize - removed + inserted != buffer_.byteCount()) {
        forget();  // not the change of these blocks' text: measured again when asked
        return;
    }
    const std::int64_t oldTotal = index_.total();
    // The character before the change may now pair with what came in (a
    // lead byte and a second byte): the block that holds the byte before
    // it is decoded again.
    index_.edited(from, removed, inserted, 1, blockBytes_,
                  [this](std::size_t start, std::size_t wanted) { return measureBlock(start, wanted); });

    // The units after the change are those after it before: the total
    // tells how many went.
    const std::int64_t changedAt = unitAt(from);
    const std::int64_t insertedUnits = unitAt(from + inserted) - changedAt;
    lastChange_ = Change{changedAt, oldTotal - index_.total() + insertedUnits, insertedUnits};
}

}  // namespace nobr
