#include "text/text_buffer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "text/line_breaks.h"
#include "text/memo_capacity_error.h"
#include "text/memory_budget.h"

namespace nobr {
namespace {

std::string_view withoutNulTail(std::string_view text) {
    if (text.empty()) return text;  // an empty view may hold no pointer, which memchr must not get
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

// The parts, one after another, cut into chunks of about `chunkSize` bytes
// of equal size, so that no small remainder is left over at the end.
std::vector<std::string> cutIntoChunks(std::initializer_list<std::string_view> parts, std::size_t chunkSize) {
    std::size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    std::vector<std::string> chunks((total + chunkSize - 1) / chunkSize);
    const std::size_t count = chunks.size();
    auto part = parts.begin();
    std::size_t used = 0;  // bytes of *part already taken
    for (std::size_t i = 0; i < count; ++i) {
        std::string& chunk = chunks[i];
        const std::size_t size = total / count + (i < total % count ? 1 : 0);
        chunk.reserve(size);
        while (chunk.size() < size) {
            if (used == part->size()) {
                ++part, used = 0;
                continue;
            }
            const std::size_t take = std::min(size - chunk.size(), part->size() - used);
            chunk.append(part->substr(used, take));
            used += take;
        }
    }
    return chunks;
}

}  // namespace

TextBuffer::TextBuffer(CodePage page, std::optional<std::size_t> capacity, std::size_t chunkSize)
    : page_(std::move(page)), capacity_(capacity), chunkSize_(std::max<std::size_t>(chunkSize, 2)) {}

// ---- Lines and lines

std::size_t TextBuffer::lineCount() const {
    const bool endsWithBreak = size_ >= 2 && byteAt(size_ - 2) == '\r' && byteAt(size_ - 1) == '\n';
    return breaks_ + (size_ > 0 && !endsWithBreak ? 1 : 0);
}

std::string TextBuffer::lineAt(std::size_t index) const {
    std::string line;
    appendLineTo(index, line);
    return line;
}

void TextBuffer::appendLineTo(std::size_t index, std::string& out) const {
    if (index >= lineTotal()) return;
    const std::size_t start = lineStart(index);
    appendBytes(start, lineEnd(index) - start, out);
}

std::size_t TextBuffer::lineTotal() const { return breaks_ + 1; }

std::size_t TextBuffer::lineStart(std::size_t line) const {
    if (line == 0) return 0;
    if (line > breaks_) return size_;
    // Line p starts right after the LF of the p-th CR LF pair.
    const bool cursorValid = cursor_.revision == revision_ && cursor_.line <= line;
    if (cursorValid && cursor_.line == line) return cursor_.offset;

    auto holdsPair = [&](std::size_t chunk) {
        return breaksBefore_[chunk] < line && line <= breaksBefore_[chunk] + chunks_[chunk].breaks;
    };
    std::size_t chunk = cursor_.chunk;
    if (!cursorValid || chunk >= chunks_.size() || !holdsPair(chunk)) {
        chunk = static_cast<std::size_t>(
                    std::upper_bound(breaksBefore_.begin(), breaksBefore_.end(), line - 1) -
                    breaksBefore_.begin()) -
                1;
    }
    // Go on from the cursor when it lies in this chunk, or from the last
    // mark before the pair when that is nearer; else from its start.
    std::size_t from = 0;
    std::size_t found = breaksBefore_[chunk];
    if (cursorValid && cursor_.line > found) {
        from = cursor_.offset - chunkStart_[chunk];
        found = cursor_.line;
    }
    const std::size_t marked = (line - breaksBefore_[chunk] - 1) / kMarkStride;
    if (marked > 0 && breaksBefore_[chunk] + marked * kMarkStride > found) {
        const std::vector<std::size_t>& marks = breakMarks(chunk);
        if (marks.size() >= marked) {
            from = marks[marked - 1];
            found = breaksBefore_[chunk] + marked * kMarkStride;
        }
    }
    const std::size_t offset = chunkStart_[chunk] + afterBreak(chunk, from, line - found);
    cursor_ = {revision_, line, offset, chunk};
    return offset;
}

std::size_t TextBuffer::lineEnd(std::size_t line) const {
    if (line >= breaks_) return size_;
    return lineStart(line + 1) - kLineBreak.size();
}

std::size_t TextBuffer::lineOf(std::size_t offset) const {
    offset = std::min(offset, size_);
    if (offset == 0) return 0;
    // Pairs whose LF lies before `offset`: those of the chunks before, and
    // those of this chunk counted from whichever end is nearer.
    const std::size_t chunk = chunkOf(offset - 1);
    const std::size_t local = offset - chunkStart_[chunk];
    const std::size_t size = chunks_[chunk].bytes().size();
    if (chunks_[chunk].breaks < kMarkStride) {
        const std::size_t inChunk = local <= size / 2 ? pairedLineFeeds(chunk, 0, local)
                                                      : chunks_[chunk].breaks - pairedLineFeeds(chunk, local, size);
        return breaksBefore_[chunk] + inChunk;
    }
    // Counted on from the last mark before `offset`.
    const std::vector<std::size_t>& marks = breakMarks(chunk);
    const auto passed = static_cast<std::size_t>(std::upper_bound(marks.begin(), marks.end(), local) - marks.begin());
    const std::size_t from = passed == 0 ? 0 : marks[passed - 1];
    return breaksBefore_[chunk] + passed * kMarkStride + pairedLineFeeds(chunk, from, local);
}

// The marks of a chunk, made by one pass over it when none of the chunks
// looked into last has them for this text. Without the memory for them,
// none: a look-up then scans the chunk, as it would without marks.
const std::vector<std::size_t>& TextBuffer::breakMarks(std::size_t chunk) const {
    for (const BreakMarks& kept : marks_)
        if (kept.revision == revision_ && kept.chunk == chunk) return kept.after;
    BreakMarks& made = marks_[nextMarks_];
    nextMarks_ = (nextMarks_ + 1) % marks_.size();
    made.revision = ~std::uint64_t{0};
    made.chunk = chunk;
    made.after.clear();
    try {
        made.after.reserve(chunks_[chunk].breaks / kMarkStride);
    } catch (const std::bad_alloc&) {
        return made.after;
    }
    std::size_t at = 0;
    for (std::size_t pairs = kMarkStride; pairs <= chunks_[chunk].breaks; pairs += kMarkStride)
        made.after.push_back(at = afterBreak(chunk, at, kMarkStride));
    made.revision = revision_;
    return made.after;
}

// LFs in [from, to) of a chunk that end a CR LF pair; the CR of the first
// byte's pair is the last byte of the chunk before.
std::size_t TextBuffer::pairedLineFeeds(std::size_t chunk, std::size_t from, std::size_t to) const {
    const std::string& bytes = chunks_[chunk].bytes();
    const char before = chunk > 0 ? chunks_[chunk - 1].bytes().back() : '\0';
    std::size_t count = 0;
    for (std::size_t at = from; at < to;) {
        const void* lf = std::memchr(bytes.data() + at, '\n', to - at);
        if (!lf) break;
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
        if ((at > 0 ? bytes[at - 1] : before) == '\r') ++count;
        ++at;
    }
    return count;
}

// The chunk-local offset just after the `nth` CR LF pair whose LF lies at or
// after `from` in the chunk; the caller knows the chunk holds that many.
std::size_t TextBuffer::afterBreak(std::size_t chunk, std::size_t from, std::size_t nth) const {
    const std::string& bytes = chunks_[chunk].bytes();
    const char before = chunk > 0 ? chunks_[chunk - 1].bytes().back() : '\0';
    for (std::size_t at = from;;) {
        const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        assert(lf && "the chunk's count of line breaks is off");
        if (!lf) return bytes.size();
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
        if ((at > 0 ? bytes[at - 1] : before) == '\r' && --nth == 0) return at + 1;
        ++at;
    }
}

// ---- Bytes

std::size_t TextBuffer::chunkOf(std::size_t offset) const {
    assert(offset < size_);
    if (lastChunk_ < chunks_.size() && chunkStart_[lastChunk_] <= offset &&
        offset - chunkStart_[lastChunk_] < chunks_[lastChunk_].bytes().size())
        return lastChunk_;
    lastChunk_ = static_cast<std::size_t>(std::upper_bound(chunkStart_.begin(), chunkStart_.end(), offset) -
                                          chunkStart_.begin()) -
                 1;
    return lastChunk_;
}

unsigned char TextBuffer::byteAt(std::size_t offset) const {
    if (offset >= size_) return 0;
    const std::size_t chunk = chunkOf(offset);
    return static_cast<unsigned char>(chunks_[chunk].bytes()[offset - chunkStart_[chunk]]);
}

std::string TextBuffer::bytes(std::size_t from, std::size_t length) const {
    std::string out;
    out.reserve(std::min(length, size_ - std::min(from, size_)));
    appendBytes(from, length, out);
    return out;
}

void TextBuffer::appendBytes(std::size_t from, std::size_t length, std::string& out) const {
    from = std::min(from, size_);
    length = std::min(length, size_ - from);
    if (length == 0) return;
    for (std::size_t chunk = chunkOf(from); length > 0; ++chunk) {
        const std::string& bytes = chunks_[chunk].bytes();
        const std::size_t local = from - chunkStart_[chunk];
        const std::size_t take = std::min(length, bytes.size() - local);
        out.append(bytes, local, take);
        from += take;
        length -= take;
    }
}

TextBuffer::SharedBytes TextBuffer::sharedBytes(std::size_t from, std::size_t length) const {
    from = std::min(from, size_);
    length = std::min(length, size_ - from);
    SharedBytes shared;
    shared.size = length;
    if (length == 0) return shared;
    const std::size_t first = chunkOf(from);
    shared.skip = from - chunkStart_[first];
    for (std::size_t chunk = first; chunk < chunks_.size() && chunkStart_[chunk] < from + length; ++chunk)
        shared.chunks.push_back(chunks_[chunk].bytes_);
    return shared;
}

void TextBuffer::SharedBytes::appendTo(std::size_t at, std::size_t length, std::string& out) const {
    at = std::min(at, size);
    length = std::min(length, size - at);
    at += skip;
    for (const auto& chunk : chunks) {
        if (length == 0) return;
        if (at >= chunk->size()) {
            at -= chunk->size();
            continue;
        }
        const std::size_t take = std::min(length, chunk->size() - at);
        out.append(*chunk, at, take);
        length -= take;
        at = 0;
    }
}

std::string TextBuffer::wholeText() const { return bytes(0, size_); }

bool TextBuffer::holds(std::string_view text) const {
    if (text.size() != size_) return false;
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk)
        if (text.substr(chunkStart_[chunk], chunks_[chunk].bytes().size()) != chunks_[chunk].bytes()) return false;
    return true;
}

std::string TextBuffer::selectedText() const {
    const Selection selected = selection();
    return bytes(selected.start, selected.length);
}

// ---- Selection

TextBuffer::Selection TextBuffer::selection() const {
    return {selectionStart(), selectionEnd() - selectionStart()};
}

void TextBuffer::select(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, size_);
    caret_ = std::min(caret, size_);
}

void TextBuffer::selectAll() { select(0, size_); }

// ---- Changes

void TextBuffer::requireRoom(std::size_t incoming, std::size_t resultSize, MemoryUse use, std::size_t held) const {
    if (capacity_) {
        if (resultSize > *capacity_) throw MemoCapacityError();
    } else if (incoming >= kUncheckedBytes && !fitsInMemory(use, incoming, 0, held)) {
        throw MemoCapacityError();
    }
}

void TextBuffer::requireRoomFor(std::size_t bytes, MemoryUse use, std::size_t held) const {
    requireRoom(bytes, bytes, use, held);
}

void TextBuffer::clear() {
    chunks_.clear();
    changed(0, 0);
    select(0, 0);
}

TextBuffer::StoredText TextBuffer::replaceWholeText(std::string_view text) {
    // What is kept is at least as long as the text up to its first NUL, so
    // a text far too large fails here, before anything is allocated.
    const std::size_t kept = withoutNulTail(text).size();
    requireRoom(kept, kept, MemoryUse::Load);
    std::string normalised = normaliseLineBreaks(text);
    if (capacity_ || normalised.size() - kept >= kUncheckedBytes)
        requireRoom(normalised.size(), normalised.size(), MemoryUse::Load);
    StoredText old = setText(std::move(normalised));
    select(0, 0);
    return old;
}

TextBuffer::StoredText TextBuffer::takeText(std::string text) {
    text.resize(withoutNulTail(text).size());
    if (capacity_) requireRoom(text.size(), text.size(), MemoryUse::Load);
    StoredText old = setText(std::move(text));
    select(size_, size_);
    return old;
}

void TextBuffer::appendLine(std::string line) {
    line = appendedLine(std::move(line));
    // The join's case, an empty text: taking the caller's string spares a
    // copy of what may be the whole text.
    if (size_ == 0) setText(std::move(line));
    else splice(size_, 0, {line});
    select(size_, size_);
}

std::string TextBuffer::appendedLine(std::string line) const {
    line.resize(withoutNulTail(line).size());
    const bool endsWithBreak = size_ >= 2 && byteAt(size_ - 2) == '\r' && byteAt(size_ - 1) == '\n';
    if (size_ == 0 || endsWithBreak) line.append(kLineBreak);
    else line.insert(0, kLineBreak);
    return line;
}

void TextBuffer::replaceSelection(std::string_view text) {
    const Selection selected = selection();
    replace(selected.start, selected.length, text);
}

void TextBuffer::replace(std::size_t from, std::size_t length, std::string_view text, MemoryUse use) {
    from = std::min(from, size_);
    length = std::min(length, size_ - from);
    text = withoutNulTail(text);
    if (text.size() > length) requireRoom(text.size(), size_ - length + text.size(), use);
    splice(from, length, {text});
    select(from + text.size(), from + text.size());
}

TextBuffer::StoredText TextBuffer::replaceWhole(std::string_view text, MemoryUse use) {
    text = withoutNulTail(text);
    if (text.size() > size_) requireRoom(text.size(), text.size(), use);
    std::vector<Chunk> chunks;
    for (std::string& bytes : cutIntoChunks({text}, chunkSize_)) chunks.push_back({std::move(bytes)});
    StoredText old = setChunks(std::move(chunks));
    select(size_, size_);
    return old;
}

TextBuffer::StoredText TextBuffer::setText(std::string text) {
    std::vector<Chunk> chunks;
    if (text.size() <= 2 * chunkSize_) {
        if (!text.empty()) chunks.push_back({std::move(text)});
    } else {
        for (std::string& bytes : cutIntoChunks({text}, chunkSize_)) chunks.push_back({std::move(bytes)});
    }
    return setChunks(std::move(chunks));
}

// The chunks become the text; the old ones are given back with their counts.
TextBuffer::StoredText TextBuffer::setChunks(std::vector<Chunk> chunks) {
    // The sums get their room before the old text goes, so that nothing
    // can fail once it has gone.
    chunkStart_.reserve(chunks.size());
    breaksBefore_.reserve(chunks.size());
    StoredText old;
    old.chunks_ = std::exchange(chunks_, std::move(chunks));
    old.size_ = std::exchange(size_, 0);
    changed(0, chunks_.size());
    return old;
}

void TextBuffer::exchange(StoredText& stored) {
    chunkStart_.reserve(stored.chunks_.size());
    breaksBefore_.reserve(stored.chunks_.size());
    const std::size_t size = size_;
    chunks_.swap(stored.chunks_);
    stored.size_ = size;
    // Each chunk's count of line breaks came with it: only the sums are
    // made anew.
    summed(0);
    select(anchor_, caret_);
}

// Puts the parts in place of [from, from + length): in its chunk when the
// edit stays inside one, else by cutting the edited stretch anew.
void TextBuffer::splice(std::size_t from, std::size_t length, std::initializer_list<std::string_view> inserted) {
    std::size_t added = 0;
    for (std::string_view part : inserted) added += part.size();
    if (length == 0 && added == 0) return;

    if (chunks_.empty()) {
        for (std::string& bytes : cutIntoChunks(inserted, chunkSize_)) chunks_.push_back({std::move(bytes)});
        changed(0, chunks_.size());
        return;
    }
    const std::size_t first = from == size_ ? chunks_.size() - 1 : chunkOf(from);
    const std::size_t last = length == 0 ? first : chunkOf(from + length - 1);
    const std::string_view head = std::string_view(chunks_[first].bytes()).substr(0, from - chunkStart_[first]);
    const std::string_view tail = std::string_view(chunks_[last].bytes()).substr(from + length - chunkStart_[last]);
    const std::size_t madeSize = head.size() + added + tail.size();

    std::size_t made = 1;  // chunks now in place of [first, last]
    if (first == last && madeSize <= 2 * chunkSize_) {
        Chunk& stored = chunks_[first];
        // A chunk the clipboard shares is not changed under it. The thread
        // that serves the clipboard lets its share go once it has read it;
        // the fence orders that reading before the writes here.
        if (stored.bytes_.use_count() == 1 && stored.bytes().capacity() >= madeSize) {
            std::atomic_thread_fence(std::memory_order_acquire);
            // No allocation, so nothing can fail half-way.
            std::string& bytes = *stored.bytes_;
            bytes.erase(head.size(), length);
            std::size_t at = head.size();
            for (std::string_view part : inserted) bytes.insert(at, part), at += part.size();
        } else {
            std::string bytes;
            bytes.reserve(madeSize);
            bytes.append(head);
            for (std::string_view part : inserted) bytes.append(part);
            bytes.append(tail);
            stored.setBytes(std::move(bytes));
        }
        if (stored.bytes().empty()) {
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first));
            made = 0;
        }
    } else {
        std::vector<std::string_view> parts{head};
        parts.insert(parts.end(), inserted.begin(), inserted.end());
        parts.push_back(tail);
        std::vector<std::string> cut;
        // Only three parts at most reach here; an initializer_list cannot be
        // built from a vector, so spell them out.
        if (parts.size() == 3) cut = cutIntoChunks({parts[0], parts[1], parts[2]}, chunkSize_);
        else cut = cutIntoChunks({parts[0], parts[1], parts[2], parts[3]}, chunkSize_);
        made = cut.size();
        chunks_.reserve(chunks_.size() + made);
        chunkStart_.reserve(chunks_.size() + made);
        breaksBefore_.reserve(chunks_.size() + made);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                      chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        std::vector<Chunk> madeChunks;
        madeChunks.reserve(made);
        for (std::string& bytes : cut) madeChunks.push_back({std::move(bytes)});
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(madeChunks.begin()),
                       std::make_move_iterator(madeChunks.end()));
    }
    std::size_t edited = first;
    try {
        mergeSmallChunk(edited, made);
    } catch (const std::bad_alloc&) {
        // The edit is in place; a small chunk left as it is costs only speed.
        edited = first;
    }
    changed(edited, made);
}

// A chunk left much smaller than the others by an edit joins a neighbour,
// so that the chunks stay few however the text is edited. [chunk, chunk +
// made) are the chunks the edit left; on return, those whose bytes changed.
void TextBuffer::mergeSmallChunk(std::size_t& chunk, std::size_t& made) {
    if (made != 1 || chunks_.size() < 2 || chunks_[chunk].bytes().size() >= chunkSize_ / 2) return;
    std::size_t left = chunk;
    if (chunk + 1 == chunks_.size() ||
        (chunk > 0 && chunks_[chunk - 1].bytes().size() <= chunks_[chunk + 1].bytes().size()))
        left = chunk - 1;
    const std::string& a = chunks_[left].bytes();
    const std::string& b = chunks_[left + 1].bytes();
    if (a.size() + b.size() <= 2 * chunkSize_) {
        std::string merged;
        merged.reserve(a.size() + b.size());
        merged.append(a).append(b);
        chunks_[left].setBytes(std::move(merged));
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
        made = 1;
    } else {
        std::vector<std::string> halves = cutIntoChunks({a, b}, (a.size() + b.size() + 1) / 2);
        chunks_[left].setBytes(std::move(halves[0]));
        chunks_[left + 1].setBytes(std::move(halves[1]));
        made = 2;
    }
    chunk = left;
}

// After the bytes of chunks [first, first + made) changed, or chunks there
// came or went: their counts of line breaks, and that of the chunk after
// them, whose first byte may have lost or found the CR before it; then the
// sums from `first` on, and a new revision. Chunks further on keep their
// counts, so an edit costs one chunk's scan and a pass over the sums.
void TextBuffer::changed(std::size_t first, std::size_t made) {
    const std::size_t count = chunks_.size();
    for (std::size_t chunk = first; chunk < std::min(first + made + 1, count); ++chunk)
        chunks_[chunk].breaks = pairedLineFeeds(chunk, 0, chunks_[chunk].bytes().size());
    summed(first);
}

// The sums from chunk `first` on, the size and the count of line breaks,
// and a new revision, after the chunks there changed.
void TextBuffer::summed(std::size_t first) {
    const std::size_t count = chunks_.size();
    chunkStart_.resize(count);
    breaksBefore_.resize(count);
    for (std::size_t chunk = first; chunk < count; ++chunk) {
        chunkStart_[chunk] = chunk == 0 ? 0 : chunkStart_[chunk - 1] + chunks_[chunk - 1].bytes().size();
        breaksBefore_[chunk] = chunk == 0 ? 0 : breaksBefore_[chunk - 1] + chunks_[chunk - 1].breaks;
    }
    size_ = count == 0 ? 0 : chunkStart_[count - 1] + chunks_[count - 1].bytes().size();
    breaks_ = count == 0 ? 0 : breaksBefore_[count - 1] + chunks_[count - 1].breaks;
    ++revision_;
}

}  // namespace nobr
