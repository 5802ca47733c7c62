#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace nobr {

// Converts single characters between a character set and Unicode through
// the C library's iconv, which knows every charset a locale can name. Each
// call starts from a clean state, so what one call met (a character the set
// cannot hold, a cut-off sequence) never bears on the next one.
class CharsetConverter {
public:
    explicit CharsetConverter(const std::string& charset);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // False when the C library has no converter for the charset.
    bool isValid() const;

    // The one character `bytes` stand for; nothing when they stand for none,
    // for only part of one, or for more than one.
    std::optional<char32_t> read(std::string_view bytes) const;
    // The bytes that stand for `c`; nothing when the charset cannot hold it.
    std::optional<std::string> write(char32_t c) const;

private:
    iconv_t reader_;  // from the charset to UTF-32LE
    iconv_t writer_;  // back
};

}  // namespace nobr
