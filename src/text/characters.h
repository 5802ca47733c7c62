#pragma once

#include <cstddef>

namespace nobr {

class TextBuffer;

// Where characters begin and end in the text box's bytes, so that the caret
// never stands inside one and Backspace or Delete remove one whole. CR LF is
// one character; otherwise the code page's rule decides
// (CodePage::characterLength): a byte that starts no character is one of
// its own. Offsets past the end are taken as the end.

// The end of the character that holds `offset`.
std::size_t nextCharacter(const TextBuffer& text, std::size_t offset);
// The start of the character before the one that starts at `offset`, i.e.
// of the character that holds `offset - 1`; 0 at the start.
std::size_t previousCharacter(const TextBuffer& text, std::size_t offset);
// The start of the character that holds `offset`.
std::size_t characterStart(const TextBuffer& text, std::size_t offset);

}  // namespace nobr
