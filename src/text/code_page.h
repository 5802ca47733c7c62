#pragma once

#include <array>
#include <string>
#include <string_view>

namespace nobr {

// The double-byte character sets whose lead bytes pull the following byte,
// when it can be a second byte, into the same character. Everything else
// (UTF-8 included) is read a byte at a time.
enum class LeadBytes { None, Big5, Gbk, ShiftJis, Uhc };

// The character set text is taken in: the locale's, or one a test names.
// A plain value handed to whatever needs it, never looked up behind its back.
class CodePage {
public:
    CodePage() = default;

    // Understands the names nl_langinfo(CODESET) and iconv use
    // ("UTF-8", "BIG5", "BIG5-HKSCS", "GBK", "CP936", "SJIS", "EUC-KR", ...).
    // The C locale's ASCII ("ANSI_X3.4-1968") is taken as UTF-8.
    static CodePage fromCharset(std::string_view charset);
    static CodePage utf8() { return CodePage{}; }

    const std::string& charset() const { return charset_; }
    LeadBytes leadBytes() const { return leadBytes_; }
    bool isDoubleByte() const { return leadBytes_ != LeadBytes::None; }
    bool isUtf8() const { return utf8_; }
    bool isLeadByte(unsigned char byte) const { return (*leadTable_)[byte]; }
    // Whether `byte` can be the second byte of a double-byte character. CR
    // and LF never can, in any of these code pages.
    bool isTrailByte(unsigned char byte) const { return (*trailTable_)[byte]; }

    friend bool operator==(const CodePage& a, const CodePage& b) {
        return a.charset_ == b.charset_ && a.leadBytes_ == b.leadBytes_;
    }

private:
    using LeadTable = std::array<bool, 256>;
    static const LeadTable& leadTableFor(LeadBytes kind);
    static const LeadTable& trailTableFor(LeadBytes kind);

    std::string charset_ = "UTF-8";
    LeadBytes leadBytes_ = LeadBytes::None;
    bool utf8_ = true;
    const LeadTable* leadTable_ = &leadTableFor(LeadBytes::None);
    const LeadTable* trailTable_ = &trailTableFor(LeadBytes::None);
};

// The locale's character set (LC_CTYPE from the environment); UTF-8 when the
// locale names none or is the C locale.
CodePage systemCodePage();

}  // namespace nobr
