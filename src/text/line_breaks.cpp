#include "text/line_breaks.h"

#include <algorithm>
#include <cstring>

namespace nobr {
namespace {

// memchr is vectorised by the C library; the scans below lean on it so that
// a long text is read at memory speed rather than a byte at a time.
std::size_t findByte(std::string_view text, char byte, std::size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    const void* hit = std::memchr(text.data() + from, byte, text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
}

}  // namespace

std::size_t findLineBreak(std::string_view text, std::size_t from) {
    for (std::size_t cr = findByte(text, '\r', from); cr != std::string_view::npos;
         cr = findByte(text, '\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] == '\n') return cr;
    }
    return std::string_view::npos;
}

std::string normaliseLineBreaks(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    text = text.substr(0, std::min(text.size(), findByte(text, '\0', 0)));

    std::string out;
    // Room for a few lone LFs to grow into CR LF without reallocating.
    out.reserve(text.size() + text.size() / 64 + 2);

    std::size_t copied = 0;  // text before this is already in `out`
    std::size_t nextCr = findByte(text, '\r', 0);
    std::size_t nextLf = findByte(text, '\n', 0);
    while (true) {
        if (nextCr < copied) nextCr = findByte(text, '\r', copied);
        if (nextLf < copied) nextLf = findByte(text, '\n', copied);
        const std::size_t at = std::min(nextCr, nextLf);
        if (at == npos) break;
        out.append(text, copied, at - copied);
        out.append(kLineBreak);
        const bool pair = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        copied = at + (pair ? 2 : 1);
    }
    out.append(text, copied, npos);
    return out;
}

}  // namespace nobr
