#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nobr {

class TextBuffer;

// What an edit of the user's was, which decides what undoes together.
enum class EditKind {
    Typing,    // characters typed at the caret: a word typed undoes at once
    Deleting,  // Backspace or Delete: a run of them undoes at once
    Other,     // cut, paste, drop, an input method's text: a step of its own
};

// The undo history of the user's own edits of a text. A command that
// changes the text clears it rather than keep a copy of what may be many
// megabytes.
//
// It holds the bytes each step took out and put in, the most recent steps
// whose bytes fit in its budget: the larger of a floor and the text's size,
// so that a text of any size can undo an edit of all of it, yet Ctrl+A
// Ctrl+V over a large text again and again does not pile up copies of it.
class EditHistory {
public:
    static constexpr std::size_t kMaxSteps = 1000;
    static constexpr std::size_t kByteFloor = std::size_t{64} << 20;

    explicit EditHistory(std::size_t byteFloor = kByteFloor) : byteFloor_(byteFloor) {}

    // Puts `inserted` in place of [from, from + length) of `text` (as
    // TextBuffer::replace does) and keeps what it takes to undo it, older
    // steps dropped to make room. An edit whose own undo would not fit in
    // the budget or in the memory there is is made, and the history
    // cleared. When the buffer refuses the edit, nothing changes and the
    // failure goes on.
    void apply(TextBuffer& text, std::size_t from, std::size_t length, std::string_view inserted, EditKind kind);

    // Makes the last edit undo and redo together with the one before it: a
    // selection dragged elsewhere, taken out and put in, comes back at once.
    void joinLastToPrevious();

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // Which bytes an undo or a redo changed, so that a view redraws and
    // measures only those: [from, from + removed) became `inserted` bytes.
    struct Change {
        std::size_t from = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
    };
    // Each gives back the bytes, the anchor and the caret as they were;
    // nothing when there is no step to take. When the text cannot take the
    // step back (MemoCapacityError, std::bad_alloc), nothing changes.
    std::optional<Change> undo(TextBuffer& text);
    std::optional<Change> redo(TextBuffer& text);
    // Whether the next undo (redo) belongs to the same step as the one just
    // taken, and should be taken with it.
    bool undoGoesOn() const { return !undone_.empty() && undone_.back().withPrevious && !done_.empty(); }
    bool redoGoesOn() const { return !undone_.empty() && undone_.back().withPrevious; }
    void clear();
    // The bytes the steps hold, undone ones included.
    std::size_t heldBytes() const { return heldBytes_; }
    // What the steps may hold beside a text of `textBytes`.
    std::size_t byteBudget(std::size_t textBytes) const { return std::max(byteFloor_, textBytes); }

private:
    struct Step {
        EditKind kind;
        std::size_t from;
        std::string removed;
        std::string inserted;
        std::size_t anchorBefore, caretBefore;
        std::size_t anchorAfter = 0, caretAfter = 0;
        bool withPrevious = false;  // undone and redone with the step before it
    };

    static bool mergeInto(Step& last, Step& next);
    static std::size_t bytesOf(const Step& step) { return step.removed.size() + step.inserted.size(); }
    void record(Step step, bool followsLast, std::size_t budget);

    std::size_t byteFloor_;
    std::size_t heldBytes_ = 0;
    // Vectors, so that room for a step is made before the text changes:
    // once it has, nothing may fail.
    std::vector<Step> done_;
    std::vector<Step> undone_;
    // The text's revision right after the last edit: an edit continues the
    // one before only when nothing else changed the text in between.
    std::uint64_t revisionAfterLast_ = 0;
};

}  // namespace nobr
