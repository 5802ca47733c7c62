#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "text/memory_budget.h"

namespace nobr {

// The text of the main text box: bytes of the code page, lines separated by
// CR LF, never a NUL, plus a selection between an anchor and the caret. The
// commands use the first group of operations; the text box's view edits and
// reads it through the second. Stored in chunks with a line index, so that
// an edit anywhere in a line of hundreds of megabytes, and finding a line of
// a text of millions, cost about the same as in a short text.
class TextBuffer {
    // The text is cut into chunks of about chunkSize bytes, each with the
    // number of CR LF pairs whose LF it holds (a pair may straddle two
    // chunks). No chunk is empty.
    struct Chunk {
        Chunk() = default;
        Chunk(std::string stored) : bytes_(std::make_shared<std::string>(std::move(stored))) {}
        const std::string& bytes() const { return *bytes_; }
        void setBytes(std::string stored) { bytes_ = std::make_shared<std::string>(std::move(stored)); }
        // The bytes, shared with the clipboard's copy of them (sharedBytes)
        // until an edit makes the chunk a copy of its own.
        std::shared_ptr<std::string> bytes_;
        std::size_t breaks = 0;
    };

public:
    struct Selection {
        std::size_t start = 0;
        std::size_t length = 0;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    // How much text one chunk of the store holds, about: large enough that
    // reading runs at memory speed, small enough that an edit moves little.
    static constexpr std::size_t kChunkSize = std::size_t{64} << 10;

    // `capacity`: the most bytes replaceWholeText and replaceSelection take;
    // none means as much as the memory the system has available allows.
    // `chunkSize` is for tests, which need chunk borders in short texts.
    explicit TextBuffer(CodePage page = CodePage::utf8(),
                        std::optional<std::size_t> capacity = std::nullopt,
                        std::size_t chunkSize = kChunkSize);

    // A whole text the buffer gave up, in the chunks it was stored in: what
    // undo keeps of a text replaced whole, handed back and forth without a
    // byte copied (exchange).
    class StoredText {
    public:
        std::size_t byteCount() const { return size_; }

    private:
        friend class TextBuffer;
        std::vector<Chunk> chunks_;
        std::size_t size_ = 0;
    };

    const CodePage& codePage() const { return page_; }

    // ---- What the commands use.

    // Lines are the lines between CR LF pairs; an empty last line is not
    // counted, so "" has 0 lines and "a\r\n" has 1.
    std::size_t lineCount() const;
    // Line i whole, without its line break. Reading the lines in order costs
    // one pass over the text in all.
    std::string lineAt(std::size_t index) const;
    // Adds line i to the end of `out`: a join copies each byte once.
    void appendLineTo(std::size_t index, std::string& out) const;

    void clear();
    // Adds `line` as a line of its own: "x" to "" gives "x\r\n", to "a" gives
    // "a\r\nx", to "a\r\n" gives "a\r\nx\r\n". The caret ends after it.
    void appendLine(std::string line);
    // What appendLine(line) adds at the end: the line up to any NUL, with a
    // CR LF after it, or before it when the text has an unended last line.
    std::string appendedLine(std::string line) const;
    // Takes a text in as a file is taken: line breaks normalised to CR LF,
    // cut at the first NUL. Throws MemoCapacityError, leaving the text as it
    // was, when the result would not fit. Gives back the text it replaced,
    // to keep for undo or to let go.
    StoredText replaceWholeText(std::string_view text);
    // Becomes `text` as it stands (a NUL ends it), the caret at its end: how
    // a command puts in place the text it has built, the join's line
    // included. The old text goes only once the new one is in place, so a
    // failure changes nothing; it is given back. The caller has checked the
    // room.
    StoredText takeText(std::string text);
    std::string wholeText() const;
    // Whether the text is `text`, compared where it is stored.
    bool holds(std::string_view text) const;
    std::size_t byteCount() const { return size_; }

    void selectAll();
    Selection selection() const;
    // Puts `text` in place of the selection as it stands, line breaks and
    // all (a NUL ends it, as the box holds none); the caret ends after it.
    // Throws MemoCapacityError, changing nothing, when it would not fit.
    void replaceSelection(std::string_view text);
    std::string selectedText() const;

    // Throws MemoCapacityError when `use` of a text of `bytes` would not fit
    // (memory_budget.h), `held` bytes of it in memory already: checked
    // before a file is even read. With a fixed capacity, when `bytes` is
    // more than it, as a text that size would replace the whole text.
    void requireRoomFor(std::size_t bytes, MemoryUse use = MemoryUse::Load, std::size_t held = 0) const;

    // ---- What the text box's view uses. Offsets are byte offsets.

    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    // Where the selection begins and ends, whichever way it was made.
    std::size_t selectionStart() const { return std::min(anchor_, caret_); }
    std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    void select(std::size_t anchor, std::size_t caret);  // both clamped to the text

    // The lines between CR LF pairs, the last one included even when empty:
    // lineTotal() is the number of line breaks plus one.
    std::size_t lineTotal() const;
    std::size_t lineStart(std::size_t line) const;
    std::size_t lineEnd(std::size_t line) const;  // where its CR LF (or the text) begins
    // The line an offset lies in: the number of CR LF pairs that end at or
    // before it.
    std::size_t lineOf(std::size_t offset) const;

    unsigned char byteAt(std::size_t offset) const;
    std::string bytes(std::size_t from, std::size_t length) const;
    void appendBytes(std::size_t from, std::size_t length, std::string& out) const;

    // Puts `text` in place of [from, from + length), as it stands (a NUL
    // ends it); the caret and anchor end after it. The view's edits go
    // through here; `use` says whose budget a text growing by a megabyte or
    // more is checked against. Throws MemoCapacityError, changing nothing.
    void replace(std::size_t from, std::size_t length, std::string_view text, MemoryUse use = MemoryUse::Edit);
    // The same in place of the whole text, which is given back as it was
    // stored rather than let go.
    StoredText replaceWhole(std::string_view text, MemoryUse use = MemoryUse::Edit);
    // The buffer takes `stored` as its text and leaves its own there in
    // exchange: its chunks and their counts of line breaks move, no byte is
    // copied or read, so that undoing a replaced text of hundreds of
    // megabytes is instant. The anchor and the caret are held to the new
    // text. Throws std::bad_alloc, changing nothing, when there is no room
    // for the chunks' sums.
    void exchange(StoredText& stored);

    // Changes whenever the bytes change; lets a view keep what it measured.
    std::uint64_t revision() const { return revision_; }

    // ---- The text as it is stored, read-only: one after another, the
    // chunks are the whole text, so a save writes them out as they are,
    // without a copy. Valid until the text changes.
    std::size_t chunkCount() const { return chunks_.size(); }
    std::string_view chunk(std::size_t index) const { return chunks_[index].bytes(); }

    // The bytes of [from, from + length) without a byte copied: the chunks
    // that hold them, shared. They stay as they are whatever becomes of the
    // text, as an edit makes its own copy of a chunk that is shared, so
    // that the clipboard keeps what was copied for as long as it lasts, and
    // holds the memory of a chunk only once the text no longer has it.
    struct SharedBytes {
        std::vector<std::shared_ptr<const std::string>> chunks;
        std::size_t skip = 0;  // bytes of the first chunk before `from`
        std::size_t size = 0;
        // Adds [at, at + length) of them to `out`.
        void appendTo(std::size_t at, std::size_t length, std::string& out) const;
    };
    SharedBytes sharedBytes(std::size_t from, std::size_t length) const;

private:
    // Where the last line looked up starts, so that reading lines in order
    // scans each byte once.
    struct LineCursor {
        std::uint64_t revision = ~std::uint64_t{0};
        std::size_t line = 0;
        std::size_t offset = 0;
        std::size_t chunk = 0;
    };

    StoredText setText(std::string text);
    StoredText setChunks(std::vector<Chunk> chunks);
    void splice(std::size_t from, std::size_t length, std::initializer_list<std::string_view> inserted);
    void mergeSmallChunk(std::size_t& chunk, std::size_t& made);
    void changed(std::size_t first, std::size_t made);
    void summed(std::size_t first);
    std::size_t chunkOf(std::size_t offset) const;
    const std::vector<std::size_t>& breakMarks(std::size_t chunk) const;
    std::size_t pairedLineFeeds(std::size_t chunk, std::size_t from, std::size_t to) const;
    std::size_t afterBreak(std::size_t chunk, std::size_t from, std::size_t nth) const;
    void requireRoom(std::size_t incoming, std::size_t resultSize, MemoryUse use, std::size_t held = 0) const;

    CodePage page_;
    std::optional<std::size_t> capacity_;
    std::size_t chunkSize_;
    std::vector<Chunk> chunks_;
    // Prefix sums of the chunks, so that finding an offset or a line is a
    // binary search plus a scan of one chunk.
    std::vector<std::size_t> chunkStart_;    // offset of each chunk's first byte
    std::vector<std::size_t> breaksBefore_;  // CR LF pairs in the chunks before each
    std::size_t size_ = 0;
    std::size_t breaks_ = 0;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    std::uint64_t revision_ = 0;
    mutable LineCursor cursor_;
    // Where every kMarkStride-th CR LF pair of a chunk ends, for the few
    // chunks looked into last: a chunk of a text of short lines holds
    // thousands, and the view asks for a line near the one before, back and
    // forth, many times a second while it scrolls. Made when first needed,
    // let go at any change of the text.
    static constexpr std::size_t kMarkStride = 16;
    struct BreakMarks {
        std::uint64_t revision = ~std::uint64_t{0};
        std::size_t chunk = 0;
        std::vector<std::size_t> after;  // after[k]: chunk-local offset just past pair (k + 1) * kMarkStride
    };
    mutable std::array<BreakMarks, 4> marks_;
    mutable std::size_t nextMarks_ = 0;
    mutable std::size_t lastChunk_ = 0;  // where byteAt last looked
};

}  // namespace nobr
