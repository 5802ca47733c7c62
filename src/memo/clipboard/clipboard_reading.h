#pragma once

#include <QClipboard>

#include <string>

#include "text/memory_budget.h"

class QMimeData;

namespace nobr {

class ByteCodec;

// Text the box takes from other programs: the clipboard, the primary
// selection the middle button pastes, a drop. On X the program reads the
// clipboard, the primary selection and another program's drop itself
// (x11_clipboard_requestor.h); on Wayland, and what the program offers
// itself, Qt reads them.
// Either way the text becomes the box's bytes as pasted text does
// (ByteCodec::fromUserUtf8), the room for `use` checked as it comes
// (incoming_text.h), or as soon as it is here where Qt reads it:
// MemoCapacityError when it would not fit.
//
// Text that is there but cannot be read (its owner went away, refused it,
// stopped half-way or did not answer in time) is a failure, a CommandError
// "Cannot read the clipboard", never an empty text. Where Qt reads it, an
// owner that offers text and then gives none cannot be told from one that
// offers an empty text: that is taken as the failure, which changes
// nothing, rather than as an empty text, which would empty the box.

// The plain text of the clipboard (`mode`: or of the primary selection);
// empty when it holds no text.
std::string readClipboardText(const ByteCodec& codec, QClipboard::Mode mode, MemoryUse use);

// The part of the clipboard's HTML that was copied (clipboard_html.h). HTML
// that says what it is written in (a byte order mark, a <meta> naming a
// charset Qt knows) is decoded as Qt decodes it; else it is UTF-8 when its
// bytes are, and otherwise kept as the bytes they are, as a file's are. A
// clipboard that no longer holds HTML fails too: the HTML was asked for.
std::string readClipboardHtml(const ByteCodec& codec, MemoryUse use);

// The text of a drop from another program, read at the time of the drop's
// message (x11_event_time.h); a CommandError "Cannot read the dropped text"
// when it cannot be read, as for the clipboard above, or its source offers
// plain text only as a target the box does not read (TEXT, COMPOUND_TEXT).
std::string readDroppedText(const ByteCodec& codec, const QMimeData& dropped, MemoryUse use);

}  // namespace nobr
