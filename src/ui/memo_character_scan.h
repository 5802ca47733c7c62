#pragma once

#include <cstddef>
#include <string_view>

#include "text/characters.h"
#include "text/code_page.h"

namespace nobr {

// Reads characters off a stretch of the box's bytes the way the core's
// character functions read them off the whole text, for the loops that
// measure or decode thousands of characters at a time: a well-formed UTF-8
// sequence, or a double-byte character whose second byte can be one, is one
// character; anything else is a byte of its own. The stretch never holds a
// CR LF pair (the view works a line at a time), so a CR or LF here is a
// character of its own.
class CharacterScan {
public:
    explicit CharacterScan(const CodePage& page)
        : utf8_(page.isUtf8()), doubleByte_(page.isDoubleByte()), page_(&page) {}

    // How long the character starting at `at` is; a sequence cut off by the
    // end of `bytes` counts as bytes of their own, so a caller that reads
    // ahead keeps a few bytes in hand.
    std::size_t length(std::string_view bytes, std::size_t at) const {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) return 1;
        if (utf8_) return utf8SequenceLength(bytes, at);
        if (doubleByte_ && page_->isLeadByte(byte) && at + 1 < bytes.size() &&
            page_->isTrailByte(static_cast<unsigned char>(bytes[at + 1])))
            return 2;
        return 1;
    }

    // The longest a character is, so what a caller should read ahead.
    static constexpr std::size_t kLongest = 4;

private:
    bool utf8_;
    bool doubleByte_;
    const CodePage* page_;
};

}  // namespace nobr
