#include "text/characters.h"

#include <algorithm>

#include "text/text_buffer.h"

namespace nobr {
namespace {

// How long the character that starts at `at` is, CR LF being one.
std::size_t characterLength(const TextBuffer& text, std::size_t at) {
    const unsigned char byte = text.byteAt(at);
    if (byte == '\r') return at + 1 < text.byteCount() && text.byteAt(at + 1) == '\n' ? 2 : 1;
    if (byte < 0x80) return 1;
    const CodePage& page = text.codePage();
    char ahead[CodePage::kLongestCharacter];
    const std::size_t count = std::min(page.longestCharacter(), text.byteCount() - at);
    for (std::size_t i = 0; i < count; ++i) ahead[i] = static_cast<char>(text.byteAt(at + i));
    return page.characterLength(std::string_view(ahead, count), 0);
}

// Whether a character surely begins at `offset`, whatever came before:
// no character that may begin in the few bytes before it reaches past it.
// Read forward from such a place, the characters are the text's own.
bool surelyBegins(const TextBuffer& text, std::size_t offset) {
    if (offset == 0) return true;
    if (text.byteAt(offset) == '\n' && text.byteAt(offset - 1) == '\r') return false;
    const std::size_t longest = text.codePage().longestCharacter();
    for (std::size_t back = 1; back < longest && back <= offset; ++back)
        if (characterLength(text, offset - back) > back) return false;
    return true;
}

// UTF-8 finds its way back at once: a byte that is no continuation byte
// begins a character, and the nearest one before a continuation byte either
// holds it or does not.
std::size_t utf8CharacterStart(const TextBuffer& text, std::size_t offset) {
    const auto isContinuation = [&](std::size_t at) { return (text.byteAt(at) & 0xC0) == 0x80; };
    if (!isContinuation(offset)) return offset;
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        if (!isContinuation(offset - back))
            return characterLength(text, offset - back) > back ? offset - back : offset;
    }
    return offset;
}

}  // namespace

std::size_t characterStart(const TextBuffer& text, std::size_t offset) {
    if (offset >= text.byteCount()) return text.byteCount();
    // Neither CR nor LF is ever part of another character.
    if (text.byteAt(offset) == '\n' && offset > 0 && text.byteAt(offset - 1) == '\r') return offset - 1;
    if (text.codePage().isUtf8()) return utf8CharacterStart(text, offset);
    // Back to a place that surely begins a character: in HTML one comes
    // every few bytes (no code page has a space, '<', '>' or '"' inside a
    // character); in a long run of Chinese, the run's start.
    std::size_t start = offset;
    while (!surelyBegins(text, start)) --start;
    for (std::size_t at = start;;) {
        const std::size_t next = at + characterLength(text, at);
        if (next > offset) return at;
        at = next;
    }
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

}  // namespace nobr
