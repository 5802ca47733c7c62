#include "text/edit_history.h"

#include <algorithm>
#include <new>

#include "text/memory_budget.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

bool isSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

}  // namespace

// Whether `next` goes on with `last` so that both undo at once, and if so
// `last` becomes the two together.
bool EditHistory::mergeInto(Step& last, Step& next) {
    if (last.kind != next.kind) return false;
    if (next.kind == EditKind::Typing) {
        if (!next.removed.empty() || next.from != last.from + last.inserted.size()) return false;
        // A new word after a space begins a step of its own, so undo takes
        // back a word at a time rather than all that was typed.
        if (!last.inserted.empty() && isSpace(last.inserted.back()) && !isSpace(next.inserted.front()))
            return false;
        last.inserted += next.inserted;
    } else if (next.kind == EditKind::Deleting) {
        if (!last.inserted.empty() || !next.inserted.empty()) return false;
        if (next.from + next.removed.size() == last.from) {  // Backspace again
            last.removed.insert(0, next.removed);
            last.from = next.from;
        } else if (next.from == last.from) {  // Delete again
            last.removed += next.removed;
        } else {
            return false;
        }
    } else {
        return false;
    }
    last.anchorAfter = next.anchorAfter;
    last.caretAfter = next.caretAfter;
    return true;
}

void EditHistory::apply(TextBuffer& text, std::size_t from, std::size_t length, std::string_view inserted,
                        EditKind kind) {
    from = std::min(from, text.byteCount());
    length = std::min(length, text.byteCount() - from);
    inserted = inserted.substr(0, inserted.find('\0'));  // as the text takes it
    if (length == 0 && inserted.empty()) return;

    // The step copies what goes out and what comes in.
    const std::size_t stepBytes = length + inserted.size();
    const std::size_t budget = byteBudget(std::max(text.byteCount(), text.byteCount() - length + inserted.size()));
    const bool undoFits = stepBytes <= budget && (stepBytes < kUncheckedBytes ||
                                                  fitsInMemory(MemoryUse::Edit, inserted.size(), stepBytes));
    if (!undoFits) {
        text.replace(from, length, inserted);
        clear();
        revisionAfterLast_ = text.revision();
        return;
    }

    const bool followsLast = !done_.empty() && text.revision() == revisionAfterLast_;
    Step step{kind, from, text.bytes(from, length), std::string(inserted), text.anchor(), text.caret()};
    done_.reserve(done_.size() + 1);
    text.replace(from, length, inserted);
    step.anchorAfter = text.anchor();
    step.caretAfter = text.caret();
    revisionAfterLast_ = text.revision();
    try {
        record(std::move(step), followsLast, budget);
    } catch (const std::bad_alloc&) {
        // The edit is made; a history that cannot follow it must not undo
        // what is no longer there.
        clear();
    }
}

// Keeps the step of an edit just made, merged into the last one where it
// goes on with it, and drops the oldest steps the budget has no room for.
void EditHistory::record(Step step, bool followsLast, std::size_t budget) {
    for (const Step& undone : undone_) heldBytes_ -= bytesOf(undone);
    undone_.clear();
    const std::size_t added = bytesOf(step);
    if (!(followsLast && mergeInto(done_.back(), step))) done_.push_back(std::move(step));
    heldBytes_ += added;
    std::size_t dropped = 0;
    while (dropped < done_.size() && (heldBytes_ > budget || done_.size() - dropped > kMaxSteps))
        heldBytes_ -= bytesOf(done_[dropped++]);
    done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void EditHistory::joinLastToPrevious() {
    if (done_.size() >= 2) done_.back().withPrevious = true;
}

std::optional<EditHistory::Change> EditHistory::undo(TextBuffer& text) {
    if (done_.empty()) return std::nullopt;
    undone_.reserve(undone_.size() + 1);
    const Step& step = done_.back();
    const Change change{step.from, step.inserted.size(), step.removed.size()};
    text.replace(step.from, step.inserted.size(), step.removed, MemoryUse::Undo);
    text.select(step.anchorBefore, step.caretBefore);
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return change;
}

std::optional<EditHistory::Change> EditHistory::redo(TextBuffer& text) {
    if (undone_.empty()) return std::nullopt;
    done_.reserve(done_.size() + 1);
    const Step& step = undone_.back();
    const Change change{step.from, step.removed.size(), step.inserted.size()};
    text.replace(step.from, step.removed.size(), step.inserted, MemoryUse::Redo);
    text.select(step.anchorAfter, step.caretAfter);
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return change;
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    heldBytes_ = 0;
}

}  // namespace nobr
