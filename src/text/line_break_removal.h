#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "text/line_breaks.h"

namespace nobr {

// The text joined as removeLineBreaks joins a buffer holding it: every CR LF
// pair taken out and one put at the end. In place, so that a join holds the
// text no more than once; pairs only the removal brings together stay.
inline void joinLines(std::string& text) {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t pair = findLineBreak(text, at);
        const std::size_t end = pair == std::string::npos ? text.size() : pair;
        if (kept != at) std::char_traits<char>::move(text.data() + kept, text.data() + at, end - at);
        kept += end - at;
        at = pair == std::string::npos ? end : pair + kLineBreak.size();
    }
    text.resize(kept);
    text.append(kLineBreak);
}

// What the removal needs of a text: the core's TextBuffer and the window's
// text box both offer it. Appending a line straight to the result spares a
// copy of each line, so that no more than two copies of the text are held
// at once: the old text and the result, then the result and the new text.
// Taking the result whole keeps the text until the result is ready, so that
// a join that fails changes nothing.
template <class Buffer>
concept LineBuffer = requires(Buffer& buffer, const Buffer& view, std::size_t i, std::string& out) {
    { view.lineCount() } -> std::convertible_to<std::size_t>;
    { view.byteCount() } -> std::convertible_to<std::size_t>;
    view.appendLineTo(i, out);
    buffer.takeText(std::string());
};

// Joins every line of the buffer into one and leaves it followed by a single
// CR LF: the forum turns each line break of a post into <br>, which fills
// HTML tables with empty lines. Nothing goes between two lines, spaces at a
// line's ends stay, empty lines vanish; joining the result again changes
// nothing.
template <LineBuffer Buffer>
void removeLineBreaks(Buffer& buffer) {
    const std::size_t lines = buffer.lineCount();
    std::string joined;
    joined.reserve(buffer.byteCount() + 2);
    for (std::size_t i = 0; i < lines; ++i) buffer.appendLineTo(i, joined);
    joined.append(kLineBreak);
    buffer.takeText(std::move(joined));
}

}  // namespace nobr
