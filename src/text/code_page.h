#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace nobr {

class LearnedCharacters;

// The character set text is taken in: the locale's, or one a test names.
// A plain value handed to whatever needs it, never looked up behind its back.
// It says where characters begin and end, in one rule that the core, the
// codec and the drawing all read: UTF-8 and the common double-byte sets by
// tables of their own, every other charset the C library knows by what the
// C library reads (see learned_characters.h). In every one CR and LF are
// never part of a character, and an ASCII byte never begins a longer one
// (it may end one: Big5's 功 is A5 5C).
class CodePage {
public:
    CodePage() = default;

    // Understands the names nl_langinfo(CODESET) and iconv use
    // ("UTF-8", "BIG5", "BIG5-HKSCS", "GBK", "GB18030", "SJIS", "EUC-KR", ...).
    // The C locale's ASCII ("ANSI_X3.4-1968") is taken as UTF-8.
    static CodePage fromCharset(std::string_view charset);
    static CodePage utf8() { return CodePage{}; }

    const std::string& charset() const { return charset_; }
    bool isUtf8() const { return kind_ == Kind::Utf8; }
    bool isDoubleByte() const { return kind_ == Kind::DoubleByte; }
    bool isLeadByte(unsigned char byte) const { return (*leadTable_)[byte]; }
    // Whether `byte` can be the second byte of a double-byte character. CR
    // and LF never can, in any of these code pages.
    bool isTrailByte(unsigned char byte) const { return (*trailTable_)[byte]; }

    // How long the character that starts at `at` in `bytes` is: a sequence
    // that makes no character, or that the end of `bytes` cuts off, is bytes
    // of their own, one unit each. A CR LF pair is two characters here (the
    // text's own functions in characters.h join it). A caller that reads
    // ahead keeps longestCharacter() bytes in hand.
    std::size_t characterLength(std::string_view bytes, std::size_t at) const {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) return 1;
        switch (kind_) {
        case Kind::Utf8: return utf8SequenceLength(bytes, at);
        case Kind::DoubleByte:
            return isLeadByte(byte) && at + 1 < bytes.size() && isTrailByte(static_cast<unsigned char>(bytes[at + 1]))
                       ? 2
                       : 1;
        case Kind::Learned: return learnedLength(bytes, at);
        case Kind::ByteAtATime: break;
        }
        return 1;
    }
    // The longest a character of this code page is.
    std::size_t longestCharacter() const;
    // The longest a character of any code page is.
    static constexpr std::size_t kLongestCharacter = 4;

    friend bool operator==(const CodePage& a, const CodePage& b) {
        return a.charset_ == b.charset_ && a.kind_ == b.kind_;
    }

private:
    // ByteAtATime: single-byte charsets, charsets the C library does not
    // know, and those that shift between states (ISO-2022-*).
    enum class Kind { Utf8, DoubleByte, Learned, ByteAtATime };
    using ByteTable = std::array<bool, 256>;

    std::size_t learnedLength(std::string_view bytes, std::size_t at) const;

    std::string charset_ = "UTF-8";
    Kind kind_ = Kind::Utf8;
    const ByteTable* leadTable_ = &kNoBytes;
    const ByteTable* trailTable_ = &kNoBytes;
    // Shared by every copy: learnt once per code page.
    std::shared_ptr<const LearnedCharacters> learned_;

    static const ByteTable kNoBytes;
};

// The locale's character set (LC_CTYPE from the environment); UTF-8 when the
// locale names none or is the C locale.
CodePage systemCodePage();

}  // namespace nobr
