#pragma once

#include <QInputMethodEvent>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <string>

#include "charset/byte_codec.h"
#include "memo/model/preedit.h"

namespace nobr {

class TextBuffer;

// The text around the caret as an input method sees it: a few hundred bytes
// of the caret's line, decoded, never the whole line. Positions an input
// method gives or asks for are UTF-16 units of this text.
DecodedSlice surroundingText(const TextBuffer& text, const ByteCodec& codec);

// What an input method's event asks of the box: one edit of the bytes (the
// committed text in place of the selection, or of the replacement range
// around the caret), a selection to set afterwards, and text being composed
// to draw at the caret.
struct InputMethodChange {
    struct Edit {
        std::size_t from, length;
        std::string bytes;
    };
    std::optional<Edit> edit;
    // Units of the surrounding text as it is after the edit: anchor, caret.
    std::optional<std::pair<qsizetype, qsizetype>> selection;
    Preedit preedit;  // its offset is the caret's after the edit
};
InputMethodChange readInputMethodEvent(const QInputMethodEvent& event, const TextBuffer& text,
                                       const ByteCodec& codec);

// What the box answers of itself besides the text around the caret.
struct InputMethodContext {
    QRectF cursorRectangle, anchorRectangle;  // in the box's coordinates
    // The caret's position in the whole text, in UTF-16 units with each CR LF
    // one (a paragraph break of Qt's text boxes); none when not measured.
    std::optional<int> caretInWholeText;
    QFont font;
    Qt::InputMethodHints hints;
};
QVariant answerInputMethodQuery(Qt::InputMethodQuery query, const TextBuffer& text, const ByteCodec& codec,
                                const InputMethodContext& context);

}  // namespace nobr
