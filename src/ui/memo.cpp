/*
 * Implements the main text box's byte operations on top of the QPlainTextEdit document: each block
 * is one line, and codec_ turns bytes of the code page into the box's text and back, with lines
 * joined by CR LF when read out. Every conversion and line-break normalisation uses the page last
 * given to setCodePage. Programmatic changes go through changeWithoutUndo. The clipboard and
 * drag-and-drop overrides pass through the same codec, and a dropped local file is handed on
 * through fileDropped rather than inserted.
 */
#include "ui/memo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>

#include "text/line_breaks.h"
#include "text/memo_capacity_error.h"

namespace nobr {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::setCodePage(const CodePage& page) {
    page_ = page;
    codec_ = ByteCodec(page);
}

template <class Change>
void TMemo::changeWithoutUndo(Change change) {
    QTextDocument* doc = document();
    // The earlier setting is restored afterwards rather than forced on, so a document that had
    // undo off keeps it off.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    change();
    doc->setUndoRedoEnabled(undo);
}

std::size_t TMemo::lineCount() const {
    const QTextDocument* doc = document();
    // A text ending in a break leaves a last block holding only its separator: "a\nb\n" has three
    // blocks but counts as two lines, and an empty box counts zero.
    const bool emptyLastPiece = doc->lastBlock().length() == 1;  // just its break
    return std::size_t(doc->blockCount()) - (emptyLastPiece ? 1 : 0);
}

std::string TMemo::lineAt(std::size_t index) const {
    return codec_.fromBox(document()->findBlockByNumber(int(index)).text());
}

void TMemo::clear() {
    changeWithoutUndo([this] { QPlainTextEdit::clear(); });
}

void TMemo::appendLine(std::string line) {
    // With "a" in the box, "b" becomes "\nb", giving "a\nb"; with "a\n", it becomes "b\n", giving
    // "a\nb\n", so a final break stays final.
    const bool endsWithBreak = document()->lastBlock().length() == 1;
    QString added = codec_.toBox(line);
    line = std::string();  // a joined text can be large: let it go early
    if (endsWithBreak) added.append(u'\n');
    else added.prepend(u'\n');
    changeWithoutUndo([&] {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(added);
        setTextCursor(cursor);
    });
}

void TMemo::replaceWholeText(std::string_view text) {
    // The size is checked after normalisation and before the box changes, so a refused text leaves
    // the old one in place.
    const std::string normalised = normaliseLineBreaks(text, page_);
    if (normalised.size() > kCapacity) throw MemoCapacityError();
    changeWithoutUndo([&] { setPlainText(codec_.toBox(normalised)); });
}

void TMemo::requireRoomFor(std::size_t bytes) const {
    if (bytes > kCapacity) throw MemoCapacityError();
}

std::string TMemo::wholeText() const {
    std::string text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Breaks go only between blocks, so an empty last block yields a trailing CR LF.
        if (block != document()->begin()) text += "\r\n";
        codec_.appendFromBox(block.text(), text);
    }
    return text;
}

void TMemo::selectAll() { QPlainTextEdit::selectAll(); }

void TMemo::replaceSelection(std::string_view text) {
    // Everything from the first NUL byte on is dropped.
    text = text.substr(0, text.find('\0'));
    const QString inserted = codec_.toBox(text);
    changeWithoutUndo([&] {
        // Into an empty box (a paste) the text goes in whole, which is far
        // quicker for a large text than inserting it at the cursor.
        if (document()->isEmpty()) {
            setPlainText(inserted);
            moveCursor(QTextCursor::End);
            return;
        }
        QTextCursor cursor = textCursor();
        cursor.insertText(inserted);
        setTextCursor(cursor);
    });
}

std::string TMemo::selectedText() const { return codec_.fromBox(textCursor().selectedText()); }

void TMemo::pasteFromClipboard() {
    // Text on the clipboard here breaks its lines with LF, CR LF or CR; each
    // becomes a line break of the box, as when a file is read.
    const QString clipboard = QGuiApplication::clipboard()->text();
    replaceSelection(normaliseLineBreaks(codec_.fromText(clipboard), page_));
}

void TMemo::copyToClipboard() const {
    QGuiApplication::clipboard()->setText(codec_.toText(selectedText()));
}

QMimeData* TMemo::createMimeDataFromSelection() const {
    auto* mime = new QMimeData;
    mime->setText(codec_.toText(selectedText()));
    return mime;
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    // Only a single local file is accepted, so other URL drags insert nothing.
    if (source->hasUrls()) return source->urls().size() == 1 && source->urls().front().isLocalFile();
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (!source->hasUrls()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QList<QUrl> urls = source->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) emit fileDropped(urls.front().toLocalFile());
}

void TMemo::setHideSelection(bool hide) {
    hideSelection_ = hide;
    QPalette colours = palette();
    const QPalette defaults = QGuiApplication::palette();
    // When hiding, the unfocused highlight takes the base and text colours, which makes the
    // selection invisible; otherwise the default highlight colours come back.
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     defaults.color(QPalette::Inactive, hide ? QPalette::Base : QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     defaults.color(QPalette::Inactive, hide ? QPalette::Text : QPalette::HighlightedText));
    setPalette(colours);
}

}  // namespace nobr
