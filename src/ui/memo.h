#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "ui/byte_codec.h"

namespace nobr {

// The main text box. Its text is the program's one document; these
// operations read and change it as bytes of the code page with CR LF line
// breaks, with the same results as the core's TextBuffer, so every command
// works on whatever the box holds at the click, typed text included.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
    // Whether the selection disappears while the box does not have the focus.
    Q_PROPERTY(bool hideSelection READ hideSelection WRITE setHideSelection)

public:
    // The most a whole text may be when it is taken in at once. A single
    // line this long already takes the box half a minute to lay out.
    static constexpr std::size_t kCapacity = std::size_t{64} << 20;

    explicit TMemo(QWidget* parent = nullptr);

    void setCodePage(const CodePage& page);
    const ByteCodec& codec() const { return codec_; }

    std::size_t lineCount() const;
    std::string lineAt(std::size_t index) const;
    void clear();
    void appendLine(std::string line);
    // Throws MemoCapacityError, keeping the text, past kCapacity.
    void replaceWholeText(std::string_view text);
    // Throws MemoCapacityError when a text of `bytes` could not be taken in
    // whole, so that a file too large is refused before it is read.
    void requireRoomFor(std::size_t bytes) const;
    std::string wholeText() const;
    void selectAll();
    // The box has no lone CR or LF: each one, like CR LF, becomes a break.
    void replaceSelection(std::string_view text);
    std::string selectedText() const;

    void pasteFromClipboard();
    void copyToClipboard() const;

    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);

signals:
    // One local file was dropped on the box.
    void fileDropped(const QString& path);

protected:
    // A dropped file is loaded as the load command loads it; dropped text
    // goes in as text. Several files, or a link to elsewhere, change nothing.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

    // Ctrl+C and the context menu copy the same bytes as the copy button.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Programmatic changes are not steps to undo: the undo history would
    // keep a second copy of texts that may be many megabytes.
    template <class Change>
    void changeWithoutUndo(Change change);

    CodePage page_;
    ByteCodec codec_;
    bool hideSelection_ = false;
};

}  // namespace nobr
