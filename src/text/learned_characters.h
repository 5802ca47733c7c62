#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset_converter.h"

namespace nobr {

// Where characters begin and end in a charset the core has no tables of its
// own for (GB18030, EUC-TW, EUC-JP, ...), learnt from the C library: the
// bytes from a character's first one are a character as soon as the C
// library, starting afresh, reads them whole; a byte that starts none is a
// unit of its own. What one and two bytes are is learnt once, a table per
// lead byte; the few longer forms (GB18030's four bytes, EUC-TW's 8E A2..)
// are asked of the C library as they come. CR and LF never belong to a
// character: they are always line breaks.
class LearnedCharacters {
public:
    // Nothing when the text is best read a byte at a time: the C library
    // knows no such charset, no byte of it begins a longer character, or an
    // ASCII byte does not read as a character of its own (a charset that
    // shifts between states, as ISO-2022-JP does with its escapes).
    static std::shared_ptr<const LearnedCharacters> learn(const std::string& charset);

    explicit LearnedCharacters(const std::string& charset);

    // How long the character at `at` is: 1 to longest(); a character cut
    // off by the end of `bytes` is bytes of their own.
    std::size_t length(std::string_view bytes, std::size_t at) const;
    // The longest a character is: 2, or 4 when there are longer forms.
    std::size_t longest() const { return longest_; }

private:
    enum Second : std::uint8_t { kNoCharacter, kPair, kLonger };
    static constexpr std::int16_t kNotALead = -1;

    bool learnBytes();
    std::size_t longerLength(std::string_view bytes, std::size_t at) const;

    CharsetConverter converter_;
    // Per first byte, the row of its second bytes, or kNotALead.
    std::array<std::int16_t, 256> row_{};
    std::vector<std::array<Second, 256>> rows_;
    std::size_t longest_ = 2;
};

}  // namespace nobr
