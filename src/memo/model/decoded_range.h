#pragma once

#include <QString>

#include <cstddef>

#include "charset/decoded_slice.h"

namespace nobr {

class ByteCodec;
class TextBuffer;

// Text as screen readers and input methods count it, as in Qt's own text
// boxes: each CR LF one "\n". The one place that rule is kept, for the
// box's count of UTF-16 units, the text a screen reader reads and the text
// it is told was removed.

// The slice made so in place; the "\n" keeps the CR's byte offset.
void makeScreenReaderText(DecodedSlice& slice);
// The same of text alone.
void makeScreenReaderText(QString& text);

// Bytes [from, to) of the text as the clipboard takes them, for a copy, a
// drag or the primary selection: the one place a selection becomes text.
// Throws MemoCapacityError, before anything is decoded, when there is no
// memory for its copy (MemoryUse::Copy); decoded a window at a time, each
// ending between two characters, so that no second copy of the bytes is
// made.
QString clipboardText(const TextBuffer& buffer, const ByteCodec& codec, std::size_t from, std::size_t to);

}  // namespace nobr
