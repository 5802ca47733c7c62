#pragma once

#include <QString>

#include "charset/decoded_slice.h"

namespace nobr {

// Text as screen readers and input methods count it, as in Qt's own text
// boxes: each CR LF one "\n". The one place that rule is kept, for the
// box's count of UTF-16 units, the text a screen reader reads and the text
// it is told was removed.

// The slice made so in place; the "\n" keeps the CR's byte offset.
void makeScreenReaderText(DecodedSlice& slice);
// The same of text alone.
void makeScreenReaderText(QString& text);

}  // namespace nobr
