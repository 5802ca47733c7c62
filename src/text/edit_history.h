#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
class EditHistory {
public:
    static constexpr std::size_t kMaxSteps = 1000;

    // Puts `inserted` in place of [from, from + length) of `text` (as
    // TextBuffer::replace does) and keeps what it takes to undo it. When the
    // buffer refuses the edit, nothing is kept and the failure goes on.
    void apply(TextBuffer& text, std::size_t from, std::size_t length, std::string_view inserted, EditKind kind);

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
    // nothing when there is no step to take.
    std::optional<Change> undo(TextBuffer& text);
    std::optional<Change> redo(TextBuffer& text);
    void clear();

private:
    struct Step {
        EditKind kind;
        std::size_t from;
        std::string removed;
        std::string inserted;
        std::size_t anchorBefore, caretBefore;
        std::size_t anchorAfter = 0, caretAfter = 0;
    };

    static bool mergeInto(Step& last, Step& next);

    std::deque<Step> done_;
    std::vector<Step> undone_;
    // The text's revision right after the last edit: an edit continues the
    // one before only when nothing else changed the text in between.
    std::uint64_t revisionAfterLast_ = 0;
};

}  // namespace nobr
