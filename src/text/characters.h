#pragma once

#include <cstddef>
#include <string_view>

namespace nobr {

class TextBuffer;

// Where characters begin and end in the text box's bytes, so that the caret
// never stands inside one and Backspace or Delete remove one whole. CR LF is
// one character. In UTF-8 a well-formed sequence is one character and any
// other byte one of its own, as the codec reads them; in a double-byte code
// page a lead byte takes the byte after it when that byte can be a second
// byte (CR and LF never can); in other code pages a byte is a character.
// Offsets past the end are taken as the end.

// The end of the character that holds `offset`.
std::size_t nextCharacter(const TextBuffer& text, std::size_t offset);
// The start of the character before the one that starts at `offset`, i.e.
// of the character that holds `offset - 1`; 0 at the start.
std::size_t previousCharacter(const TextBuffer& text, std::size_t offset);
// The start of the character that holds `offset`.
std::size_t characterStart(const TextBuffer& text, std::size_t offset);

// How long the well-formed UTF-8 sequence at `at` in `bytes` is, or 1 when
// there is none: overlong forms, surrogates, code points past U+10FFFF and
// sequences cut off by the end of `bytes` are bytes of their own, as the
// codec reads them.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

}  // namespace nobr
