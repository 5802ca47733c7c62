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
// The result is made at its exact size (normalisedSize), never grown.
std::string normaliseLineBreaks(std::string_view text);

// How many bytes normaliseLineBreaks gives for `text`: those before its
// first NUL and one more for each lone CR or LF. Counting them first lets a
// caller check the room for the result before anything is allocated.
std::size_t normalisedSize(std::string_view text);

// The same normalisation of a text held in full: a text with no lone CR or
// LF (CR LF breaks, or none) is only cut at its NUL, with no copy; any other
// is made anew at its exact size.
void normaliseLineBreaksInPlace(std::string& text);

}  // namespace nobr
