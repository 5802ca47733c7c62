#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace nobr {

// The text of the main text box as the commands see it: bytes of the code
// page, lines separated by CR LF, never a NUL, plus a selection. The window's
// text box gives these same operations with these same results; this class is
// the model they are measured against, and what the core is tested on.
class TextBuffer {
public:
    struct Selection {
        std::size_t start = 0;
        std::size_t length = 0;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    // The most a text box takes through replaceWholeText by default: far more
    // than a person edits, and still a size the machine can lay out.
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 30;

    explicit TextBuffer(CodePage page = CodePage::utf8(),
                        std::size_t capacity = kDefaultCapacity);

    // Lines are the pieces between CR LF pairs; an empty last piece is not
    // counted, so "" has 0 lines and "a\r\n" has 1.
    std::size_t lineCount() const;
    // Line i whole, without its line break. Reading the lines in order costs
    // one pass over the text in all.
    std::string_view lineAt(std::size_t index) const;

    void clear();
    // Adds `line` as a line of its own: "x" to "" gives "x\r\n", to "a" gives
    // "a\r\nx", to "a\r\n" gives "a\r\nx\r\n". The caret ends after it.
    void appendLine(std::string line);
    // Takes a text in as a file is taken: line breaks normalised to CR LF,
    // cut at the first NUL. Throws MemoCapacityError, leaving the text as it
    // was, when the result is larger than the capacity.
    void replaceWholeText(std::string_view text);
    const std::string& wholeText() const { return text_; }
    std::size_t byteCount() const { return text_.size(); }

    void selectAll();
    void setSelection(Selection selection);
    Selection selection() const { return selection_; }
    // Puts `text` in place of the selection as it stands, line breaks and
    // all (a NUL ends it, as the box holds none); the caret ends after it.
    void replaceSelection(std::string_view text);
    std::string_view selectedText() const;

private:
    void moveCaretTo(std::size_t offset) { selection_ = {offset, 0}; }
    void forgetLineCursor() const { cursorLine_ = 0, cursorOffset_ = 0; }

    CodePage page_;
    std::size_t capacity_;
    std::string text_;
    Selection selection_;
    // Where the last line read starts, so that reading line after line does
    // not search from the top each time.
    mutable std::size_t cursorLine_ = 0;
    mutable std::size_t cursorOffset_ = 0;
};

}  // namespace nobr
