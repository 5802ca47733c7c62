#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace nobr {

// Converts between a character set and Unicode through the C library's
// iconv, which knows every charset a locale can name. Each call starts from
// a clean state and converts its input whole, so what one call met (a
// character the set cannot hold, a cut-off sequence) never bears on the
// next one. One character of a charset may stand for more than one code
// point (Big5-HKSCS holds Ê̄, U+00CA U+0304, as one character).
class CharsetConverter {
public:
    explicit CharsetConverter(const std::string& charset);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // False when the C library has no converter for the charset.
    bool isValid() const;

    // How the C library reads `bytes` from its initial state.
    enum class Reading {
        Characters,  // whole characters, at least one code point
        Incomplete,  // the beginning of a character the bytes cut off
        Invalid,     // bytes that are no character (or change only a state)
    };
    Reading classify(std::string_view bytes) const;

    // The code points `bytes` stand for; nothing unless they are all whole
    // characters.
    std::optional<std::u32string> read(std::string_view bytes) const;

    // The bytes that stand for `run`; nothing when the charset cannot hold
    // all of it.
    struct Written {
        std::string bytes;
        // The converter kept the run back until told the text ended: the
        // charset may join it with what follows.
        bool heldBack = false;
    };
    std::optional<Written> write(std::u32string_view run) const;

private:
    iconv_t reader_;  // from the charset to UTF-32LE
    iconv_t writer_;  // back
};

}  // namespace nobr
