#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_buffer.h"

namespace nobr {

// What an edit of the user's was, which decides what undoes together.
enum class EditKind {
    Typing,    // characters typed at the caret: a word typed undoes at once
    Deleting,  // Backspace or Delete: a run of them undoes at once
    Other,     // cut, paste, drop, an input method's text: a step of its own
    Command,   // a command's change: a step of its own, whose undo and redo bring back its selections
};

// The undo history of a text: the user's edits and the commands' changes,
// each a step that undo takes back and redo makes again.
//
// A step holds the bytes it took out and put in, copied. A step that
// replaced the whole text (Ctrl+A and a key, Ctrl+V over everything, a
// command) holds no copy: one side of it is the buffer's text, and the text
// that is not in the buffer is kept as the buffer stored it, handed back
// and forth by undo and redo without a byte copied. Such a step holds no
// more than the text it replaced, which the program held a moment before.
//
// The history keeps the most recent steps whose bytes fit in its budget: a
// floor beside the largest text they lead to or give back, so that a text
// of any size can be replaced and undone while the typing after it goes on,
// yet Ctrl+A Ctrl+V over a large text again and again does not pile up
// copies of it.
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
    // A command's text in place of the whole text, as TextBuffer::takeText
    // puts it: a step of its own, which keeps the text it replaced; none
    // when the text stays as it was.
    void takeText(TextBuffer& text, std::string newText);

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
        EditKind kind = EditKind::Other;  // of the step it belongs to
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
    // What the steps may hold when the largest text they lead to or give
    // back, or the text itself, is of `largestText` bytes.
    std::size_t byteBudget(std::size_t largestText) const { return byteFloor_ + largestText; }

private:
    struct Step {
        EditKind kind;
        std::size_t from;
        std::string removed;
        std::string inserted;
        std::size_t anchorBefore, caretBefore;
        std::size_t anchorAfter = 0, caretAfter = 0;
        bool withPrevious = false;  // undone and redone with the step before it
        // A step that replaced the whole text: `removed` and `inserted` stay
        // empty, and `other` is the text not in the buffer, the one it took
        // out while it is done and the one it put in while it is undone.
        bool whole = false;
        TextBuffer::StoredText other{};
        // The larger of the texts before and after it.
        std::size_t textBytes = 0;
    };
    // The text just before an edit, as far as merging it needs.
    struct Before {
        std::size_t textBytes = 0;
        char lastByte = 0;  // the byte before the edit
    };

    static bool mergeInto(Step& last, Step& next, Before before);
    static std::size_t bytesOf(const Step& step) {
        return step.whole ? step.other.byteCount() : step.removed.size() + step.inserted.size();
    }
    void record(const TextBuffer& text, Step step, bool followsLast, Before before);
    void trim(std::size_t textBytes);
    std::size_t largestText(std::size_t firstKept, std::size_t textBytes) const;
    void exchange(TextBuffer& text, Step& step);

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
