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
bool EditHistory::mergeInto(Step& last, Step& next, Before before) {
    // A step that replaced the whole text goes on with the last only when
    // there was no text: typing into what the last step left empty.
    if (last.kind != next.kind || (next.whole && (next.other.byteCount() > 0 || !last.whole))) return false;
    if (next.kind == EditKind::Typing) {
        // Typing goes on where the last step's text ends: for a step that
        // replaced the whole text, at the end of the text, so that Ctrl+A
        // and a word typed undo at once, as in Qt's text boxes.
        const std::size_t insertedEnd = last.whole ? before.textBytes : last.from + last.inserted.size();
        if (!next.removed.empty() || next.from != insertedEnd) return false;
        // A new word after a space begins a step of its own, so undo takes
        // back a word at a time rather than all that was typed.
        if (insertedEnd > last.from && isSpace(before.lastByte) && !isSpace(next.inserted.front())) return false;
        // The whole text's step has the typing in the buffer already.
        if (!last.whole) last.inserted += next.inserted;
    } else if (next.kind == EditKind::Deleting) {
        if (last.whole || !last.inserted.empty() || !next.inserted.empty()) return false;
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
    last.textBytes = std::max(last.textBytes, next.textBytes);
    return true;
}

void EditHistory::apply(TextBuffer& text, std::size_t from, std::size_t length, std::string_view inserted,
                        EditKind kind) {
    from = std::min(from, text.byteCount());
    length = std::min(length, text.byteCount() - from);
    inserted = inserted.substr(0, inserted.find('\0'));  // as the text takes it
    if (length == 0 && inserted.empty()) return;

    const Before before{text.byteCount(), from > 0 ? char(text.byteAt(from - 1)) : '\0'};
    const bool followsLast = !done_.empty() && text.revision() == revisionAfterLast_;
    Step step{kind, from, {}, {}, text.anchor(), text.caret()};
    step.textBytes = std::max(text.byteCount(), text.byteCount() - length + inserted.size());
    if (from == 0 && length == text.byteCount()) {
        // The whole text replaced: the step keeps the text taken out as the
        // buffer stored it, and the text put in is the buffer's. It holds no
        // more than the text did, so it always fits the budget, and it
        // copies nothing, so it needs no memory of its own.
        done_.reserve(done_.size() + 1);
        step.whole = true;
        step.other = text.replaceWhole(inserted);
        return record(text, std::move(step), followsLast, before);
    }

    // Any other step copies what goes out and what comes in.
    const std::size_t stepBytes = length + inserted.size();
    const bool undoFits = stepBytes <= byteBudget(step.textBytes) &&
                          (stepBytes < kUncheckedBytes || fitsInMemory(MemoryUse::Edit, inserted.size(), stepBytes));
    if (!undoFits) {
        text.replace(from, length, inserted);
        clear();
        revisionAfterLast_ = text.revision();
        return;
    }
    step.removed = text.bytes(from, length);
    step.inserted = inserted;
    done_.reserve(done_.size() + 1);
    text.replace(from, length, inserted);
    record(text, std::move(step), followsLast, before);
}

void EditHistory::takeText(TextBuffer& text, std::string newText) {
    // A command that leaves the text as it was (a join of a joined text, the
    // same paste again) makes no step, so that Ctrl+Z never seems to do
    // nothing; the caret goes to the end all the same.
    if (text.holds(std::string_view(newText).substr(0, newText.find('\0')))) {
        text.select(text.byteCount(), text.byteCount());
        return;
    }
    Step step{EditKind::Command, 0, {}, {}, text.anchor(), text.caret()};
    step.whole = true;
    done_.reserve(done_.size() + 1);
    step.other = text.takeText(std::move(newText));
    step.textBytes = std::max(step.other.byteCount(), text.byteCount());
    record(text, std::move(step), false, {});
}

// Keeps the step of a change just made to `text`, merged into the last one
// where it goes on with it, and drops the oldest steps the budget has no
// room for.
void EditHistory::record(const TextBuffer& text, Step step, bool followsLast, Before before) {
    step.anchorAfter = text.anchor();
    step.caretAfter = text.caret();
    revisionAfterLast_ = text.revision();
    try {
        for (const Step& undone : undone_) heldBytes_ -= bytesOf(undone);
        undone_.clear();
        bool merged = false;
        // A check on the way may have let the history go for memory.
        if (followsLast && !done_.empty()) {
            Step& last = done_.back();
            const std::size_t held = bytesOf(last);
            merged = mergeInto(last, step, before);
            if (merged) heldBytes_ = heldBytes_ - held + bytesOf(last);
        }
        if (!merged) {
            heldBytes_ += bytesOf(step);
            done_.push_back(std::move(step));
        }
        trim(text.byteCount());
    } catch (const std::bad_alloc&) {
        // The change is made; a history that cannot follow it must not undo
        // what is no longer there.
        clear();
    }
}

// The oldest steps go while those kept hold more than the budget beside the
// largest text they lead to or give back, or are too many.
void EditHistory::trim(std::size_t textBytes) {
    std::size_t dropped = 0;
    std::size_t largest = largestText(0, textBytes);
    while (dropped < done_.size() && (heldBytes_ > byteBudget(largest) || done_.size() - dropped > kMaxSteps)) {
        const Step& oldest = done_[dropped++];
        heldBytes_ -= bytesOf(oldest);
        if (oldest.textBytes == largest) largest = largestText(dropped, textBytes);
    }
    done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

// The largest of the text now and those the steps from `firstKept` on were
// made on.
std::size_t EditHistory::largestText(std::size_t firstKept, std::size_t textBytes) const {
    for (std::size_t i = firstKept; i < done_.size(); ++i) textBytes = std::max(textBytes, done_[i].textBytes);
    return textBytes;
}

void EditHistory::joinLastToPrevious() {
    if (done_.size() >= 2) done_.back().withPrevious = true;
}

// The step's text and the buffer's change places.
void EditHistory::exchange(TextBuffer& text, Step& step) {
    const std::size_t held = step.other.byteCount();
    text.exchange(step.other);
    heldBytes_ = heldBytes_ - held + step.other.byteCount();
}

std::optional<EditHistory::Change> EditHistory::undo(TextBuffer& text) {
    if (done_.empty()) return std::nullopt;
    undone_.reserve(undone_.size() + 1);
    Step& step = done_.back();
    Change change;
    if (step.whole) {
        change = {0, text.byteCount(), step.other.byteCount(), step.kind};
        exchange(text, step);
    } else {
        change = {step.from, step.inserted.size(), step.removed.size(), step.kind};
        text.replace(step.from, step.inserted.size(), step.removed, MemoryUse::Undo);
    }
    text.select(step.anchorBefore, step.caretBefore);
    undone_.push_back(std::move(step));
    done_.pop_back();
    return change;
}

std::optional<EditHistory::Change> EditHistory::redo(TextBuffer& text) {
    if (undone_.empty()) return std::nullopt;
    done_.reserve(done_.size() + 1);
    Step& step = undone_.back();
    Change change;
    if (step.whole) {
        change = {0, text.byteCount(), step.other.byteCount(), step.kind};
        exchange(text, step);
    } else {
        change = {step.from, step.removed.size(), step.inserted.size(), step.kind};
        text.replace(step.from, step.removed.size(), step.inserted, MemoryUse::Redo);
    }
    text.select(step.anchorAfter, step.caretAfter);
    done_.push_back(std::move(step));
    undone_.pop_back();
    return change;
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
    heldBytes_ = 0;
}

}  // namespace nobr
