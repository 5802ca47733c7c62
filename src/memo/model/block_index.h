#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace nobr {

// A text cut into blocks of a few KiB, each with the running sum of some
// measure of the blocks before it (pixels across for a long line, units a
// screen reader counts for the whole text), kept in step with edits as
// editors keep their indexes (Scintilla's partitions): an edit measures
// again only the blocks around it and reuses the others, moved by what it
// changed. Finding the block that holds a byte offset or a sum is a binary
// search; the caller then measures within that one block.
//
// Block k spans bytes [start(k), end(k)), and its own measure is
// sumBefore(k + 1) - sumBefore(k); sumBefore(blockCount()) is the total.
// Where a block may end (a character boundary, say) is the caller's to say,
// through the measure it hands to remeasure().
template <typename Sum>
class BlockIndex {
public:
    // One block measured: where it really ends, and its measure.
    struct Measured {
        std::size_t end;
        Sum sum;
    };

    std::size_t blockCount() const { return starts_.size() - 1; }
    std::size_t size() const { return starts_.back(); }  // bytes covered
    Sum total() const { return sums_.back(); }
    std::size_t start(std::size_t block) const { return starts_[block]; }
    std::size_t end(std::size_t block) const { return starts_[block + 1]; }
    Sum sumBefore(std::size_t block) const { return sums_[block]; }

    // The block that holds byte `offset`; the last block from its end on.
    // Only while there are blocks.
    std::size_t blockHolding(std::size_t offset) const {
        assert(blockCount() > 0);
        return std::size_t(std::upper_bound(starts_.begin(), starts_.end() - 1, offset) - starts_.begin()) - 1;
    }
    // The last block whose sum before it is at most `sum`: the block where
    // the running sum reaches it. Only while there are blocks.
    std::size_t blockHoldingSum(Sum sum) const {
        assert(blockCount() > 0);
        return std::size_t(std::upper_bound(sums_.begin(), sums_.end() - 1, sum) - sums_.begin()) - 1;
    }

    void clear() {
        starts_.assign(1, 0);
        sums_.assign(1, Sum{});
    }

    // What earlier indexes still tell of the text, for remeasure(): the
    // boundaries of `head` up to `keepUpTo` hold as they were, and those of
    // `tail` from `reuseFrom` on hold once moved by `tailShift` bytes (and
    // their sums by what the blocks measured anew changed). Either may be
    // this index itself.
    struct Reuse {
        const BlockIndex* head = nullptr;
        std::size_t keepUpTo = 0;
        const BlockIndex* tail = nullptr;
        std::ptrdiff_t tailShift = 0;
        std::size_t reuseFrom = 0;
    };

    // Becomes the index of a text of `size` bytes: the head's blocks that
    // hold, then blocks measured anew until one ends exactly on a boundary
    // of the tail that holds, then the tail's blocks from there. Without a
    // head or tail, the whole text is measured. `measure(from, wanted)`
    // measures the block that begins at `from` (a boundary), which would
    // best end at `wanted` (a boundary of the tail to line up with, or
    // `blockBytes` on), and returns where it does end: a place after `from`
    // where a block may end, at most the end of the text. The tail is
    // reused only when that is the boundary aimed at. A failure (memory)
    // leaves the index as it was.
    template <typename Measure>
    void remeasure(std::size_t size, const Reuse& reuse, std::size_t blockBytes, Measure&& measure);

    // Keeps the index of the whole text in step after its bytes [from, from
    // + removed) became `inserted` bytes: the blocks that end `context` bytes
    // or more before the change, and those that begin `context` bytes or
    // more after it, hold; `context` covers the characters on either side,
    // which may read differently next to what changed (a lead byte pairing
    // with a new second byte, a letter joining a new neighbour).
    template <typename Measure>
    void edited(std::size_t from, std::size_t removed, std::size_t inserted, std::size_t context,
                std::size_t blockBytes, Measure&& measure) {
        Reuse reuse;
        reuse.head = this;
        reuse.keepUpTo = from - std::min(from, context);
        reuse.tail = this;
        reuse.tailShift = std::ptrdiff_t(inserted) - std::ptrdiff_t(removed);
        reuse.reuseFrom = from + inserted + context;
        remeasure(size() - removed + inserted, reuse, blockBytes, std::forward<Measure>(measure));
    }

private:
    // Puts `with` in place of [from, to) of `values`; the room is reserved.
    template <typename T>
    static void replace(std::vector<T>& values, std::size_t from, std::size_t to, const std::vector<T>& with) {
        const std::size_t common = std::min(to - from, with.size());
        std::copy_n(with.begin(), common, values.begin() + std::ptrdiff_t(from));
        if (with.size() > common) {
            values.insert(values.begin() + std::ptrdiff_t(to), with.begin() + std::ptrdiff_t(common), with.end());
        } else {
            values.erase(values.begin() + std::ptrdiff_t(from + common), values.begin() + std::ptrdiff_t(to));
        }
    }

    // Each block's start, then the end of the text; the sum before each
    // block, then the total.
    std::vector<std::size_t> starts_{0};
    std::vector<Sum> sums_{Sum{}};
};

template <typename Sum>
template <typename Measure>
void BlockIndex<Sum>::remeasure(std::size_t size, const Reuse& reuse, std::size_t blockBytes, Measure&& measure) {
    // The head's boundaries that still hold.
    const BlockIndex* head = reuse.head;
    std::size_t kept = 1;
    if (head) {
        kept = std::size_t(std::upper_bound(head->starts_.begin(), head->starts_.end(),
                                            std::min(reuse.keepUpTo, size)) -
                           head->starts_.begin());
    }
    std::size_t at = head ? head->starts_[kept - 1] : 0;
    Sum sum = head ? head->sums_[kept - 1] : Sum{};

    // Blocks measured anew, each aiming at the next boundary of the tail
    // within reach, until one ends on it: from there the tail holds.
    const BlockIndex* tail = reuse.tail;
    const auto moved = [&](std::size_t j) { return std::size_t(std::ptrdiff_t(tail->starts_[j]) + reuse.tailShift); };
    std::size_t next = 0;  // the tail's boundary to aim at
    if (tail) {
        const std::ptrdiff_t first = std::ptrdiff_t(reuse.reuseFrom) - reuse.tailShift;
        if (first > 0) {
            next = std::size_t(std::lower_bound(tail->starts_.begin(), tail->starts_.end(), std::size_t(first)) -
                               tail->starts_.begin());
        }
    }
    std::vector<std::size_t> freshStarts;  // where each block measured anew ends
    std::vector<Sum> freshSums;
    bool lined = false;
    while (at < size && !lined) {
        std::size_t wanted = std::min(at + blockBytes, size);
        bool aiming = false;
        if (tail) {
            while (next < tail->starts_.size() && moved(next) <= at) ++next;
            if (next < tail->starts_.size() && moved(next) <= std::min(size, at + 2 * blockBytes)) {
                wanted = moved(next);
                aiming = true;
            }
        }
        const Measured block = measure(at, wanted);
        assert(block.end > at && block.end <= size);
        at = block.end;
        sum += block.sum;
        freshStarts.push_back(at);
        freshSums.push_back(sum);
        lined = aiming && at == moved(next);
    }

    // The tail's boundaries after the one lined up with, moved.
    const std::size_t tailFrom = lined ? next + 1 : 0;
    const std::size_t tailCount = lined ? tail->starts_.size() - tailFrom : 0;
    const Sum change = lined ? Sum(sum - tail->sums_[next]) : Sum{};
    const std::size_t count = kept + freshStarts.size() + tailCount;
    if (head == this && (!lined || tail == this)) {
        // In place, as when the whole text's index follows an edit: only the
        // entries after the change move.
        starts_.reserve(count);
        sums_.reserve(count);
        const std::size_t replacedEnd = lined ? tailFrom : starts_.size();
        replace(starts_, kept, replacedEnd, freshStarts);
        replace(sums_, kept, replacedEnd, freshSums);
        for (std::size_t i = kept + freshStarts.size(); i < count; ++i) {
            starts_[i] = std::size_t(std::ptrdiff_t(starts_[i]) + reuse.tailShift);
            sums_[i] += change;
        }
        return;
    }
    std::vector<std::size_t> starts;
    std::vector<Sum> sums;
    starts.reserve(count);
    sums.reserve(count);
    if (head) {
        starts.assign(head->starts_.begin(), head->starts_.begin() + std::ptrdiff_t(kept));
        sums.assign(head->sums_.begin(), head->sums_.begin() + std::ptrdiff_t(kept));
    } else {
        starts.push_back(0);
        sums.push_back(Sum{});
    }
    starts.insert(starts.end(), freshStarts.begin(), freshStarts.end());
    sums.insert(sums.end(), freshSums.begin(), freshSums.end());
    for (std::size_t j = tailFrom; j < tailFrom + tailCount; ++j) {
        starts.push_back(moved(j));
        sums.push_back(tail->sums_[j] + change);
    }
    starts_ = std::move(starts);
    sums_ = std::move(sums);
}

}  // namespace nobr
