#include "text/line_breaks.h"

#include <algorithm>
#include <cstring>

namespace nobr {
namespace {

constexpr auto npos = std::string_view::npos;

// memchr is vectorised by the C library; the scans below lean on it so that
// a long text is read at memory speed rather than a byte at a time.
std::size_t findByte(std::string_view text, char byte, std::size_t from) {
    if (from >= text.size()) return npos;
    const void* hit = std::memchr(text.data() + from, byte, text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : npos;
}

std::string_view beforeNul(std::string_view text) {
    return text.substr(0, std::min(text.size(), findByte(text, '\0', 0)));
}

// Calls `atBreak(at, pair)` for each line break of `text` in order: a CR LF
// pair, or a lone CR or LF, at `at`.
template <class AtBreak>
void forEachBreak(std::string_view text, AtBreak atBreak) {
    std::size_t nextCr = findByte(text, '\r', 0);
    std::size_t nextLf = findByte(text, '\n', 0);
    std::size_t after = 0;  // the end of the last break
    while (true) {
        if (nextCr < after) nextCr = findByte(text, '\r', after);
        if (nextLf < after) nextLf = findByte(text, '\n', after);
        const std::size_t at = std::min(nextCr, nextLf);
        if (at == npos) return;
        const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        atBreak(at, pair);
        after = at + (pair ? 2 : 1);
    }
}

}  // namespace

std::size_t findLineBreak(std::string_view text, std::size_t from) {
    for (std::size_t cr = findByte(text, '\r', from); cr != npos; cr = findByte(text, '\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] == '\n') return cr;
    }
    return npos;
}

std::size_t normalisedSize(std::string_view text) {
    text = beforeNul(text);
    std::size_t size = text.size();
    forEachBreak(text, [&](std::size_t, bool pair) { size += pair ? 0 : 1; });
    return size;
}

namespace {

// `text`, cut at its NUL already, normalised into a string of `size`
// bytes, its normalised size.
std::string normalised(std::string_view text, std::size_t size) {
    std::string out;
    // Its exact size, counted first: a text of lone LFs, as most text on a
    // Linux clipboard is, would otherwise outgrow any guess and be copied
    // again as it grows.
    out.reserve(size);
    std::size_t copied = 0;  // text before this is already in `out`
    forEachBreak(text, [&](std::size_t at, bool pair) {
        out.append(text, copied, at - copied);
        out.append(kLineBreak);
        copied = at + (pair ? 2 : 1);
    });
    out.append(text, copied, npos);
    return out;
}

}  // namespace

std::string normaliseLineBreaks(std::string_view text) {
    text = beforeNul(text);
    return normalised(text, normalisedSize(text));
}

void normaliseLineBreaksInPlace(std::string& text) {
    const std::string_view kept = beforeNul(text);
    const std::size_t size = normalisedSize(kept);
    if (size == kept.size()) text.resize(size);
    else text = normalised(kept, size);
}

}  // namespace nobr
