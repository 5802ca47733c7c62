#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace nobr {

// A well-formed UTF-8 sequence: how many bytes, and the code point.
struct Utf8Character {
    std::size_t length;
    char32_t codePoint;
};

// The well-formed UTF-8 sequence at `at` in `bytes`, or nothing: overlong
// forms, surrogates, code points past U+10FFFF and sequences cut off by the
// end of `bytes` are no character, so every byte string has one reading.
// The text box, its codec and its drawing all read UTF-8 through here.
std::optional<Utf8Character> readUtf8(std::string_view bytes, std::size_t at);

// The well-formed sequence that ends at `at` (> 0), read as readUtf8 reads
// it from its first byte, or nothing: what comes before a character when
// stepping back.
std::optional<Utf8Character> readUtf8Before(std::string_view bytes, std::size_t at);

// How long the sequence at `at` is, or 1 when there is none (then the byte
// is a unit of its own).
inline std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at) {
    const std::optional<Utf8Character> read = readUtf8(bytes, at);
    return read ? read->length : 1;
}

// How many bytes at the start of `bytes` are well-formed UTF-8, as readUtf8
// reads it; runs of ASCII are passed eight bytes at a time, since a pasted
// text is long.
std::size_t wellFormedUtf8Prefix(std::string_view bytes);

}  // namespace nobr
