#include "text/characters.h"

#include <algorithm>

#include "text/text_buffer.h"

namespace nobr {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The UTF-8 sequence at `at`, read from the few bytes it can span.
std::size_t utf8Length(const TextBuffer& text, std::size_t at) {
    char ahead[4];
    const std::size_t count = std::min<std::size_t>(4, text.byteCount() - at);
    for (std::size_t i = 0; i < count; ++i) ahead[i] = static_cast<char>(text.byteAt(at + i));
    return utf8SequenceLength(std::string_view(ahead, count), 0);
}

// How long the character that starts at `at` is.
std::size_t characterLength(const TextBuffer& text, std::size_t at) {
    const unsigned char byte = text.byteAt(at);
    const bool hasNext = at + 1 < text.byteCount();
    if (byte == '\r') return hasNext && text.byteAt(at + 1) == '\n' ? 2 : 1;
    const CodePage& page = text.codePage();
    if (page.isUtf8()) return utf8Length(text, at);
    if (page.isDoubleByte() && page.isLeadByte(byte) && hasNext && page.isTrailByte(text.byteAt(at + 1)))
        return 2;
    return 1;
}

std::size_t utf8CharacterStart(const TextBuffer& text, std::size_t offset) {
    if (!isContinuation(text.byteAt(offset))) return offset;
    // A byte that is not a continuation always begins a character, so the
    // nearest one before decides: it holds `offset` or it does not.
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        if (!isContinuation(text.byteAt(offset - back)))
            return utf8Length(text, offset - back) > back ? offset - back : offset;
    }
    return offset;
}

std::size_t doubleByteCharacterStart(const TextBuffer& text, std::size_t offset) {
    const CodePage& page = text.codePage();
    // Back to a place that surely begins a character: after a byte that
    // cannot lead (it ends whatever character it is in; in HTML one comes
    // every few bytes), or at a lead byte that cannot be a second byte.
    // Between there and `offset` every byte can be either, and reading
    // forward from there pairs them exactly.
    std::size_t start = offset;
    while (start > 0) {
        const unsigned char byte = text.byteAt(start - 1);
        if (!page.isLeadByte(byte)) break;
        --start;
        if (!page.isTrailByte(byte)) break;
    }
    for (std::size_t at = start;;) {
        const std::size_t next = at + characterLength(text, at);
        if (next > offset) return at;
        at = next;
    }
}

}  // namespace

std::size_t characterStart(const TextBuffer& text, std::size_t offset) {
    if (offset >= text.byteCount()) return text.byteCount();
    // Neither CR nor LF is ever part of another character.
    if (text.byteAt(offset) == '\n' && offset > 0 && text.byteAt(offset - 1) == '\r') return offset - 1;
    const CodePage& page = text.codePage();
    if (page.isUtf8()) return utf8CharacterStart(text, offset);
    if (page.isDoubleByte()) return doubleByteCharacterStart(text, offset);
    return offset;
}

std::size_t nextCharacter(const TextBuffer& text, std::size_t offset) {
    if (offset >= text.byteCount()) return text.byteCount();
    const std::size_t start = characterStart(text, offset);
    return start + characterLength(text, start);
}

std::size_t previousCharacter(const TextBuffer& text, std::size_t offset) {
    offset = std::min(offset, text.byteCount());
    return offset == 0 ? 0 : characterStart(text, offset - 1);
}

std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
        if (lead == 0xED) high = 0x9F;  // above are the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    }
    if (length == 1 || at + length > bytes.size()) return 1;
    if (byte(1) < low || byte(1) > high) return 1;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byte(i))) return 1;
    return length;
}

}  // namespace nobr
