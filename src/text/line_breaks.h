#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nobr {

inline constexpr std::string_view kLineBreak = "\r\n";

// Where the next CR LF at or after `from` starts, or npos.
std::size_t findLineBreak(std::string_view text, std::size_t from);

// The text as the text box takes in a file: every CR LF, lone CR and lone LF
// becomes CR LF, and the text ends before its first NUL. The same in every
// code page: none has CR or LF inside a character, so a CR or LF is a line
// break whatever comes before it, even a lead byte (then a byte of its own).
std::string normaliseLineBreaks(std::string_view text);

}  // namespace nobr
