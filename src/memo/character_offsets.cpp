#include "memo/character_offsets.h"

#include <algorithm>

#include "text/text_buffer.h"
#include "ui/byte_codec.h"

namespace nobr {
namespace {

// Bytes decoded past where a block may end, so that the character there is
// read whole: longer than any character of the code pages (4 bytes in UTF-8).
constexpr std::size_t kLookahead = 8;

// Text as readers count it: a slice decoded by the codec with each CR LF
// taken as one "\n", and where each unit's character begins in the slice.
using ReaderSlice = ByteCodec::Slice;

ReaderSlice decodeForReaders(const ByteCodec& codec, std::string_view bytes) {
    ByteCodec::Slice decoded = codec.decodeSlice(bytes);
    ReaderSlice slice;
    slice.text.reserve(decoded.text.size());
    slice.byteOffset.reserve(decoded.byteOffset.size());
    const qsizetype size = decoded.text.size();
    for (qsizetype i = 0; i < size; ++i) {
        slice.byteOffset.push_back(decoded.byteOffset[std::size_t(i)]);
        if (decoded.text[i] == u'\r' && i + 1 < size && decoded.text[i + 1] == u'\n') {
            slice.text.append(u'\n');
            ++i;
        } else {
            slice.text.append(decoded.text[i]);
        }
    }
    slice.byteOffset.push_back(std::uint32_t(bytes.size()));
    return slice;
}

// The first unit that begins at or after `offset`: the count of units whose
// character begins before it.
std::int64_t unitsBefore(const ReaderSlice& slice, std::size_t offset) { return slice.unitOf(offset); }

// Bytes decoded at once when a reader asks for a long range: enough that
// the text is decoded at full speed, few enough that the piece being
// decoded costs nothing beside the answer.
constexpr std::size_t kDecodedAtOnce = 64 * 1024;

// Appends whole characters as readers count them: each CR LF one "\n".
void appendForReaders(const ByteCodec& codec, std::string_view bytes, QString& out) {
    QString decoded = codec.toText(bytes);
    out.append(decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace

CharacterOffsets::CharacterOffsets(const TextBuffer& buffer, const ByteCodec& codec, std::size_t blockBytes)
    : buffer_(buffer), codec_(codec), blockBytes_(blockBytes) {}

bool CharacterOffsets::upToDate() const {
    return measured_ && measuredRevision_ == buffer_.revision() && measuredPage_ == buffer_.codePage();
}

void CharacterOffsets::ensureMeasured() {
    if (upToDate()) return;
    blocks_.clear();
    size_ = buffer_.byteCount();
    std::int64_t units = 0;
    for (std::size_t at = 0; at < size_;) {
        const Cut cut = cutBlock(at, 0);
        blocks_.push_back({at, units});
        units += cut.units;
        at = cut.end;
    }
    total_ = units;
    measured_ = true;
    measuredRevision_ = buffer_.revision();
    measuredPage_ = buffer_.codePage();
}

// Decodes the block that begins at `from` (a character's start) and ends it
// at `oldStart`, the moved start of a block measured before an edit, when
// that is a character's start in the text as it is now: from there on the
// old blocks still hold. Otherwise the block ends at the first character
// that begins a block's nominal size or more after `from`, or at the end of the text.
// A block never ends between CR and LF.
CharacterOffsets::Cut CharacterOffsets::cutBlock(std::size_t from, std::size_t oldStart) const {
    const bool tryOldStart = oldStart > from && oldStart - from <= 2 * blockBytes_;
    const std::size_t wanted = std::max(from + blockBytes_, tryOldStart ? oldStart : 0);
    const std::size_t to = std::min(size_, wanted + kLookahead);
    const ReaderSlice slice = decodeForReaders(codec_, buffer_.bytes(from, to - from));
    const std::int64_t sliceUnits = slice.text.size();
    if (tryOldStart && oldStart <= to) {
        const std::int64_t unit = unitsBefore(slice, oldStart - from);
        const bool startsThere = unit < sliceUnits ? slice.byteOffset[std::size_t(unit)] == oldStart - from
                                                   : oldStart == to;
        if (startsThere) return {oldStart, unit, true};
    }
    if (to == size_ && to - from <= blockBytes_ + kLookahead) return {to, sliceUnits, false};
    const std::int64_t unit = unitsBefore(slice, blockBytes_);
    if (unit >= sliceUnits) return {to, sliceUnits, false};  // only at the end of the text
    return {from + slice.byteOffset[std::size_t(unit)], unit, false};
}

std::size_t CharacterOffsets::blockHolding(std::size_t offset) const {
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                        [](std::size_t at, const Block& block) { return at < block.start; });
    return std::size_t(after - blocks_.begin()) - 1;
}

std::size_t CharacterOffsets::blockEnd(std::size_t block) const {
    return block + 1 < blocks_.size() ? blocks_[block + 1].start : size_;
}

std::int64_t CharacterOffsets::count() {
    ensureMeasured();
    return total_;
}

std::int64_t CharacterOffsets::unitAt(std::size_t offset) {
    ensureMeasured();
    if (offset >= size_) return total_;
    const std::size_t block = blockHolding(offset);
    const std::size_t start = blocks_[block].start;
    const ReaderSlice slice = decodeForReaders(codec_, buffer_.bytes(start, blockEnd(block) - start));
    return blocks_[block].unitsBefore + unitsBefore(slice, offset - start);
}

std::size_t CharacterOffsets::byteAt(std::int64_t unit) {
    ensureMeasured();
    if (unit >= total_) return size_;
    if (unit <= 0) return 0;
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), unit,
                                        [](std::int64_t u, const Block& block) { return u < block.unitsBefore; });
    const std::size_t block = std::size_t(after - blocks_.begin()) - 1;
    const std::size_t start = blocks_[block].start;
    const ReaderSlice slice = decodeForReaders(codec_, buffer_.bytes(start, blockEnd(block) - start));
    return start + slice.byteOffset[std::size_t(unit - blocks_[block].unitsBefore)];
}

QString CharacterOffsets::text(std::int64_t from, std::int64_t to) {
    ensureMeasured();
    from = std::clamp<std::int64_t>(from, 0, total_);
    to = std::clamp<std::int64_t>(to, from, total_);
    if (from == to) return {};
    const std::size_t first = byteAt(from);
    std::size_t last = byteAt(to);
    if (to < total_ && unitAt(last) < to) last = byteAt(to + 1);  // `to` inside a surrogate pair
    // The range is decoded a few blocks at a time straight into the answer,
    // which is its only copy: a reader asking for megabytes costs the answer
    // and a few blocks.
    const std::int64_t firstUnit = unitAt(first);  // before `from` when that is inside a surrogate pair
    QString text;
    text.reserve(qsizetype(unitAt(last) - firstUnit));
    for (std::size_t at = first; at < last;) {
        const std::size_t end = decodingEnd(at, last);
        appendForReaders(codec_, buffer_.bytes(at, end - at), text);
        at = end;
    }
    text.remove(0, qsizetype(from - firstUnit));
    text.truncate(qsizetype(to - from));
    return text;
}

// A block's start some way on from `from`, where a character begins and
// no CR LF is cut, or `last` when that comes first.
std::size_t CharacterOffsets::decodingEnd(std::size_t from, std::size_t last) const {
    if (last - from <= kDecodedAtOnce) return last;
    const std::size_t block = blockHolding(from + kDecodedAtOnce);
    if (blocks_[block].start > from) return blocks_[block].start;
    return std::min(last, blockEnd(block));
}

std::int64_t CharacterOffsets::answerEnd(std::int64_t from, std::int64_t to) {
    to = std::min(to, count());
    if (to - from <= longestAnswer_) return to;
    const std::int64_t end = from + longestAnswer_;
    const std::int64_t start = characterStart(end);
    return start > from ? start : end;
}

std::optional<CharacterOffsets::Change> CharacterOffsets::edited(std::size_t from, std::size_t removed,
                                                                 std::size_t inserted) {
    if (!measured_) return std::nullopt;
    const std::size_t newSize = buffer_.byteCount();
    if (from > size_ || removed > size_ - from || size_ - removed + inserted != newSize ||
        !(measuredPage_ == buffer_.codePage())) {
        forget();
        return std::nullopt;
    }
    const std::int64_t oldTotal = total_;
    // The character before the edit may now pair with what came in (a lead
    // byte and a second byte), so its block is decoded again too.
    const std::size_t first = blocks_.empty() || from == 0 ? 0 : blockHolding(from - 1);
    const auto moved = [&](std::size_t block) { return blocks_[block].start - removed + inserted; };
    std::size_t next = first + 1;  // the first old block that may still hold
    while (next < blocks_.size() && blocks_[next].start < from + removed) ++next;

    size_ = newSize;  // the new blocks are cut from the text as it is now
    std::vector<Block> fresh;
    std::size_t at = blocks_.empty() ? 0 : blocks_[first].start;
    std::int64_t units = blocks_.empty() ? 0 : blocks_[first].unitsBefore;
    bool lined = false;
    while (at < newSize && !lined) {
        while (next < blocks_.size() && moved(next) <= at) ++next;
        const Cut cut = cutBlock(at, next < blocks_.size() ? moved(next) : 0);
        fresh.push_back({at, units});
        units += cut.units;
        at = cut.end;
        lined = cut.onOldStart;
    }
    if (!lined) next = blocks_.size();
    const std::int64_t unitChange = next < blocks_.size() ? units - blocks_[next].unitsBefore : 0;
    for (std::size_t block = next; block < blocks_.size(); ++block) {
        blocks_[block].start = moved(block);
        blocks_[block].unitsBefore += unitChange;
    }
    total_ = lined ? total_ + unitChange : units;
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(std::min(first, blocks_.size())),
                  blocks_.begin() + std::ptrdiff_t(next));
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(std::min(first, blocks_.size())), fresh.begin(), fresh.end());
    measuredRevision_ = buffer_.revision();

    // The units after the edit are those after it before: the total tells
    // how many went.
    const std::int64_t changedAt = unitAt(from);
    const std::int64_t insertedUnits = unitAt(from + inserted) - changedAt;
    return Change{changedAt, oldTotal - total_ + insertedUnits, insertedUnits};
}

}  // namespace nobr
