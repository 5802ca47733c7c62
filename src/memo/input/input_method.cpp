/*
 * Bridges the byte buffer and an input method, which works in UTF-16 text. surroundingText decodes
 * a window of at most 512 bytes on each side of the caret, inside the caret's line.
 * readInputMethodEvent and answerInputMethodQuery both count positions in units of that window, so
 * the positions a query gives out and those an event sends back agree only while the window is
 * built from the same caret. The event is only read into an InputMethodChange here; applying the
 * edit is left to the caller.
 */
#include "memo/input/input_method.h"

#include <QTextCharFormat>

#include <algorithm>

#include "memo/model/line_bounds.h"
#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// Bytes of the caret's line on either side of it that an input method sees.
constexpr std::size_t kAround = 512;
// The most of a selection an input method is told, in bytes.
constexpr std::size_t kMostSelection = std::size_t{64} << 10;

}  // namespace

DecodedSlice surroundingText(const TextBuffer& text, const ByteCodec& codec) {
    const std::size_t caret = text.caret();
    const LineBounds line = lineHolding(text, caret);
    const std::size_t start = line.start, end = line.end;
    // The window's start is pulled back to a character start so that decoding never begins on a
    // trailing byte; with the caret at byte 1000 of a line starting at 0, it starts at byte 488 or
    // the start of the character holding it.
    const std::size_t from = characterStart(text, std::max(start, caret - std::min(caret, kAround)));
    std::size_t to = std::min(end, caret + kAround);
    // Only a cut made short of the line is moved back to a character start; the line's end already
    // lies between characters.
    if (to < end) to = characterStart(text, to);
    return codec.decodeSlice(text.bytes(from, to - from), from);
}

InputMethodChange readInputMethodEvent(const QInputMethodEvent& event, const TextBuffer& text,
                                       const ByteCodec& codec) {
    InputMethodChange change;
    const std::size_t selectionStart = text.selectionStart();
    const std::size_t selectionLength = text.selectionEnd() - selectionStart;
    const bool replacing = !event.commitString().isEmpty() || event.replacementLength() > 0;
    const bool composing = !event.preeditString().isEmpty();
    // What the input method writes goes in place of the selection, as typing
    // does; the committed text's line breaks become the box's.
    const std::string bytes = codec.fromUserText(event.commitString());
    // With a selection, a commit, a replacement or a new preedit all replace the whole selection
    // and the event's replacement range is not used; a preedit alone carries empty bytes, so the
    // selection is removed as composing begins.
    if (selectionLength > 0 && (replacing || composing)) {
        change.edit = InputMethodChange::Edit{selectionStart, selectionLength, bytes};
    } else if (replacing) {
        const DecodedSlice around = surroundingText(text, codec);
        const qsizetype caret = around.unitOf(text.caret());
        // The replacement range counts from the caret in units of the window; a start of -2 with a
        // length of 2 covers the two units just before the caret.
        const std::size_t from = around.offsetOf(caret + event.replacementStart());
        const std::size_t to = around.offsetOf(caret + event.replacementStart() + event.replacementLength());
        change.edit = InputMethodChange::Edit{from, std::max(from, to) - from, bytes};
    }

    change.preedit.text = event.preeditString();
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            // Formats that are not valid are dropped rather than kept as empty ranges.
            if (format.isValid()) change.preedit.formats.push_back({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            change.preedit.cursor = attribute.start;
            // A cursor attribute with a length of zero hides the preedit's cursor.
            change.preedit.cursorVisible = attribute.length > 0;
        } else if (attribute.type == QInputMethodEvent::Selection) {
            // Start and start plus length, read as anchor and caret of the text after the edit.
            change.selection = std::pair{qsizetype(attribute.start), qsizetype(attribute.start + attribute.length)};
        }
    }
    return change;
}

QVariant answerInputMethodQuery(Qt::InputMethodQuery query, const TextBuffer& text, const ByteCodec& codec,
                                const InputMethodContext& context) {
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImReadOnly: return false;
    case Qt::ImCursorRectangle: return context.cursorRectangle;
    case Qt::ImAnchorRectangle: return context.anchorRectangle;
    case Qt::ImFont: return context.font;
    case Qt::ImHints: return int(context.hints);
    case Qt::ImMaximumTextLength: return QVariant();
    case Qt::ImCursorPosition: return int(surroundingText(text, codec).unitOf(text.caret()));
    case Qt::ImAbsolutePosition: return context.caretInWholeText ? QVariant(*context.caretInWholeText) : QVariant();
    case Qt::ImAnchorPosition: return int(surroundingText(text, codec).unitOf(text.anchor()));
    case Qt::ImSurroundingText: return surroundingText(text, codec).text;
    case Qt::ImTextBeforeCursor: {
        const DecodedSlice around = surroundingText(text, codec);
        return around.text.left(around.unitOf(text.caret()));
    }
    case Qt::ImTextAfterCursor: {
        const DecodedSlice around = surroundingText(text, codec);
        return around.text.mid(around.unitOf(text.caret()));
    }
    case Qt::ImCurrentSelection: {
        const std::size_t from = text.selectionStart();
        std::size_t to = text.selectionEnd();
        // Caps the selection told to the input method at 64 KiB, ended on a character start so it
        // decodes whole; a 100000-byte selection from 0 is cut at the character start at or before
        // byte 65536.
        if (to - from > kMostSelection) to = characterStart(text, from + kMostSelection);
        return codec.toText(text.bytes(from, to - from));
    }
    default: return QVariant();
    }
}

}  // namespace nobr
