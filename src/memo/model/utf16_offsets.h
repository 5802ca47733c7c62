#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "memo/model/block_index.h"

namespace nobr {

class ByteCodec;
class TextBuffer;

// Where the characters a screen reader counts lie among the text box's bytes.
// Screen readers count UTF-16 units of the decoded text, with each CR LF read
// as one "\n" as in Qt's own text boxes; the box counts bytes of its code
// page. The text is measured once in blocks of a few KiB, each with how many
// units come before it, so that turning an offset one way or the other decodes
// a single block, and an edit decodes again only the blocks it touched.
// Nothing is measured until a screen reader first asks; from then on the box
// tells every change of its bytes, a new code page as a change of the whole
// text.
class Utf16Offsets {
public:
    // A block's nominal size: small enough that decoding one for each
    // question costs microseconds, large enough that a text of hundreds of
    // megabytes needs only tens of thousands of them.
    static constexpr std::size_t kBlockBytes = 4096;
    // The most units one answer to a screen reader carries. An answer travels
    // as one message on the accessibility bus, and the bus cuts off for good a
    // program whose message passes its size limit (128 MiB): 16 Mi units are
    // at most 48 MiB of the bus's UTF-8. A screen reader that wants more asks
    // again from where the answer ended.
    static constexpr std::int64_t kLongestAnswer = std::int64_t(16) << 20;

    // `blockBytes` is for tests, which need block borders in short texts.
    Utf16Offsets(const TextBuffer& buffer, const ByteCodec& codec, std::size_t blockBytes = kBlockBytes);

    // Units in the whole text.
    std::int64_t count();
    // Units before the character that holds byte `offset`; count() at the end.
    std::int64_t unitAt(std::size_t offset);
    // Where the character that holds unit `unit` begins; the end of the text
    // past its last unit.
    std::size_t byteAt(std::int64_t unit);
    // The unit where the character holding `unit` begins: a screen reader's
    // offset inside a surrogate pair moves back to the pair's first unit.
    std::int64_t characterStart(std::int64_t unit) { return unitAt(byteAt(unit)); }
    // Units [from, to) of the text, each end clamped to the text.
    QString text(std::int64_t from, std::int64_t to);
    // Where an answer that begins at `from` and would end at `to` ends: at
    // most the longest answer past `from`, moved back off the middle of a
    // surrogate pair.
    std::int64_t answerEnd(std::int64_t from, std::int64_t to);
    // For tests, which need texts longer than one answer without building
    // answers of 16 Mi units.
    void setLongestAnswer(std::int64_t units) { longestAnswer_ = units; }

    // A change of the text in units: at `at`, `removed` units gave way to
    // `inserted` ones.
    struct Change {
        std::int64_t at;
        std::int64_t removed;
        std::int64_t inserted;
    };
    // Keeps the blocks in step after [from, from + removed) of the bytes
    // became `inserted` bytes: decodes again from the block before the
    // change up to where the old blocks line up again. Nothing while nothing
    // was measured. Never fails: when memory runs out, what was measured is
    // dropped, to be measured again at the next question.
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted);
    // The latest change in units, when the blocks were measured before it
    // and kept in step with it.
    const std::optional<Change>& lastChange() const { return lastChange_; }
    // Drops what was measured; the next question measures again.
    void forget() {
        measured_ = false;
        lastChange_.reset();
    }
    bool measured() const { return measured_; }

private:
    using Index = BlockIndex<std::int64_t>;  // units before each block

    void ensureMeasured();
    void edited(std::size_t from, std::size_t removed, std::size_t inserted);
    Index::Measured measureBlock(std::size_t from, std::size_t wanted) const;
    std::size_t blockHolding(std::size_t offset) const { return index_.blockHolding(offset); }
    std::size_t decodingEnd(std::size_t from, std::size_t last) const;

    const TextBuffer& buffer_;
    const ByteCodec& codec_;
    std::size_t blockBytes_;
    std::int64_t longestAnswer_ = kLongestAnswer;
    bool measured_ = false;
    Index index_;
    std::optional<Change> lastChange_;
};

}  // namespace nobr
