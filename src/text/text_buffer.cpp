#include "text/text_buffer.h"

#include <algorithm>
#include <cassert>

#include "text/line_breaks.h"
#include "text/memo_capacity_error.h"

namespace nobr {

TextBuffer::TextBuffer(CodePage page, std::size_t capacity)
    : page_(std::move(page)), capacity_(capacity) {}

std::size_t TextBuffer::lineCount() const {
    const bool openLastLine = !text_.empty() && !text_.ends_with(kLineBreak);
    return countLineBreaks(text_) + (openLastLine ? 1 : 0);
}

std::string_view TextBuffer::lineAt(std::size_t index) const {
    const std::string_view text = text_;
    if (index < cursorLine_) forgetLineCursor();
    while (cursorLine_ < index) {
        const std::size_t end = findLineBreak(text, cursorOffset_);
        assert(end != std::string_view::npos && "line index out of range");
        if (end == std::string_view::npos) return {};
        cursorOffset_ = end + kLineBreak.size();
        ++cursorLine_;
    }
    const std::size_t end = std::min(findLineBreak(text, cursorOffset_), text.size());
    return text.substr(cursorOffset_, end - cursorOffset_);
}

void TextBuffer::clear() {
    text_.clear();
    moveCaretTo(0);
    forgetLineCursor();
}

void TextBuffer::appendLine(std::string line) {
    if (text_.empty()) {
        // Taking the caller's string keeps a join of a large text at two
        // copies of it at most.
        line.append(kLineBreak);
        text_ = std::move(line);
    } else if (text_.ends_with(kLineBreak)) {
        text_.append(line).append(kLineBreak);
    } else {
        text_.append(kLineBreak).append(line);
    }
    moveCaretTo(text_.size());
}

void TextBuffer::replaceWholeText(std::string_view text) {
    std::string normalised = normaliseLineBreaks(text, page_);
    if (normalised.size() > capacity_) throw MemoCapacityError();
    text_ = std::move(normalised);
    moveCaretTo(0);
    forgetLineCursor();
}

void TextBuffer::selectAll() { selection_ = {0, text_.size()}; }

void TextBuffer::setSelection(Selection selection) {
    selection.start = std::min(selection.start, text_.size());
    selection.length = std::min(selection.length, text_.size() - selection.start);
    selection_ = selection;
}

void TextBuffer::replaceSelection(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    text_.replace(selection_.start, selection_.length, text);
    moveCaretTo(selection_.start + text.size());
    forgetLineCursor();
}

std::string_view TextBuffer::selectedText() const {
    return std::string_view(text_).substr(selection_.start, selection_.length);
}

}  // namespace nobr
