#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace nobr {

inline constexpr std::string_view kLineBreak = "\r\n";

// Where the next CR LF at or after `from` starts, or npos.
std::size_t findLineBreak(std::string_view text, std::size_t from);

// How many CR LF pairs the text holds.
std::size_t countLineBreaks(std::string_view text);

// The text as the text box takes in a file: every CR LF, lone CR and lone LF
// becomes CR LF, and the text ends before its first NUL.
std::string normaliseLineBreaks(std::string_view text);

// The same in any code page: no code page has CR or LF as the second byte of
// a character, so a CR or LF is a line break whatever comes before it, even
// a lead byte (then a lead byte on its own).
inline std::string normaliseLineBreaks(std::string_view text, const CodePage&) {
    return normaliseLineBreaks(text);
}

}  // namespace nobr
