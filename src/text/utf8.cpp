/*
 * Decodes UTF-8 strictly, one sequence at a time. readUtf8 checks the lead byte, then each
 * continuation byte, then rejects overlong forms, surrogates and code points past U+10FFFF. The
 * other two functions build on it. wellFormedUtf8Prefix walks forward until the first sequence
 * readUtf8 refuses. readUtf8Before backs up to a possible lead byte and accepts only a sequence
 * ending exactly at `at`.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace nobr {

std::optional<Utf8Character> readUtf8(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Utf8Character{1, lead};
    std::size_t length;
    char32_t c;
    char32_t least;  // shorter forms of a code point below this are overlong
    // C0 and C1 are refused as leads because they could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, least = 0x10000;
    else return std::nullopt;
    if (bytes.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below 0x800, so it is overlong and gives nothing.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return Utf8Character{length, c};
}

std::size_t wellFormedUtf8Prefix(std::string_view bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // No high bit set in any of the eight bytes means all of them are ASCII.
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        const std::optional<Utf8Character> read = readUtf8(bytes, i);
        if (!read) break;
        i += read->length;
    }
    return i;
}

std::optional<Utf8Character> readUtf8Before(std::string_view bytes, std::size_t at) {
    // Back over at most three continuation bytes to where a sequence may begin.
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) --start;
    const std::optional<Utf8Character> read = readUtf8(bytes, start);
    // A sequence that runs past `at`, or stops short of it, is not the character before `at`.
    if (!read || start + read->length != at) return std::nullopt;
    return read;
}

}  // namespace nobr
