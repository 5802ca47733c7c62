#pragma once

#include <QMetaObject>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <functional>
#include <string_view>

#include "text/edit_history.h"

class QObject;
class QWidget;

namespace nobr {

class ByteCodec;
class Utf16Offsets;
class TextBuffer;

// What the text box's helpers (its accessibility, its context menu, its
// primary selection) see of it: the text read-only, its codec, and the few
// commands they run. The box's control (MemoControl) implements it. The
// helpers include this header and never the control's or memo.h, so that
// what those include never reaches back up to the box.
class MemoInterface {
public:
    // The box as a widget: a screen reader's view of it, the context of a
    // queued command or a connection.
    virtual QWidget* widget() = 0;
    // The widget the text is drawn in: characterRect and offsetAt are in
    // its coordinates.
    virtual QWidget* textArea() = 0;
    virtual const TextBuffer& buffer() const = 0;
    virtual const ByteCodec& codec() const = 0;
    // Where a screen reader's characters lie among the bytes: measured when
    // first asked, kept in step by the box with every change.
    virtual Utf16Offsets& utf16Offsets() = 0;

    // After any change of the bytes ([from, from + removedBytes) became
    // insertedBytes bytes) and after any move of the caret, until `context`
    // goes or the connection is broken.
    using EditHeard = std::function<void(std::size_t from, std::size_t removedBytes, std::size_t insertedBytes)>;
    virtual QMetaObject::Connection onTextEdited(QObject* context, EditHeard heard) = 0;
    virtual QMetaObject::Connection onCaretMoved(QObject* context, std::function<void()> heard) = 0;

    // ---- The user's side: byte offsets, undoable edits.
    // Measuring where a character is drawn may learn widths and lines the
    // box keeps for next time: not const.
    virtual QRect characterRect(std::size_t offset) = 0;  // in textArea()'s coordinates
    virtual std::size_t offsetAt(QPoint textAreaPosition) = 0;  // nearest character boundary
    virtual void setCaret(std::size_t anchor, std::size_t caret) = 0;  // scrolls it into view
    // Every edit: [from, from + length) becomes `bytes`, a step of the
    // history as `kind` says (a screen reader's is typing).
    virtual void edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind) = 0;

    // ---- The edit commands of the box's menu.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void deleteSelection() = 0;
    virtual void selectAll() = 0;
    // The user chose to paste the clipboard's HTML: the window does it.
    virtual void chooseHtmlPaste() = 0;

protected:
    ~MemoInterface() = default;
};

}  // namespace nobr
