#include "text/code_page.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>

#include "text/learned_characters.h"

namespace nobr {
namespace {

// Names compare without case and without '-' or '_', so "Big5-HKSCS",
// "BIG5HKSCS" and "big5_hkscs" are one name.
std::string canonical(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The double-byte character sets the core has tables for: a lead byte
// takes the byte after it when that can be a second byte.
enum class DoubleByte { None, Big5, Gbk, ShiftJis, Uhc };

DoubleByte doubleByteOf(const std::string& name) {
    static constexpr std::pair<std::string_view, DoubleByte> kKnown[] = {
        {"BIG5", DoubleByte::Big5},        {"BIG5HKSCS", DoubleByte::Big5},
        {"CP950", DoubleByte::Big5},       {"GBK", DoubleByte::Gbk},
        {"GB2312", DoubleByte::Gbk},       {"EUCCN", DoubleByte::Gbk},
        {"CP936", DoubleByte::Gbk},        {"SJIS", DoubleByte::ShiftJis},
        {"SHIFTJIS", DoubleByte::ShiftJis}, {"CP932", DoubleByte::ShiftJis},
        {"WINDOWS31J", DoubleByte::ShiftJis}, {"EUCKR", DoubleByte::Uhc},
        {"UHC", DoubleByte::Uhc},          {"CP949", DoubleByte::Uhc},
    };
    for (const auto& [known, kind] : kKnown)
        if (name == known) return kind;
    return DoubleByte::None;
}

// The names the C and POSIX locales give their charset. Text there is
// taken as UTF-8, as Qt takes it: plain ASCII reads the same either way,
// and anything beyond ASCII is far more likely UTF-8 than anything else.
bool namesPlainAscii(const std::string& name) {
    static constexpr std::string_view kAscii[] = {
        "ANSIX3.41968", "ANSIX3.41986", "ASCII", "USASCII", "POSIX", "C",
        "ISO646US",     "ISOIR6",       "US",    "CP367",   "IBM367", "646",
    };
    return std::find(std::begin(kAscii), std::end(kAscii), name) != std::end(kAscii);
}

using ByteTable = std::array<bool, 256>;

// A table that holds true for the bytes in the given inclusive spans.
ByteTable range(std::initializer_list<std::pair<int, int>> spans) {
    ByteTable table{};
    for (auto [from, to] : spans)
        for (int b = from; b <= to; ++b) table[static_cast<std::size_t>(b)] = true;
    return table;
}

const std::array<bool, 256>& leadTableFor(DoubleByte kind) {
    static const ByteTable big5GbkUhc = range({{0x81, 0xFE}});
    static const ByteTable shiftJis = range({{0x81, 0x9F}, {0xE0, 0xFC}});
    return kind == DoubleByte::ShiftJis ? shiftJis : big5GbkUhc;
}

const std::array<bool, 256>& trailTableFor(DoubleByte kind) {
    static const ByteTable big5 = range({{0x40, 0x7E}, {0xA1, 0xFE}});
    static const ByteTable gbk = range({{0x40, 0x7E}, {0x80, 0xFE}});
    static const ByteTable shiftJis = range({{0x40, 0x7E}, {0x80, 0xFC}});
    static const ByteTable uhc = range({{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}});
    switch (kind) {
    case DoubleByte::Big5: return big5;
    case DoubleByte::Gbk: return gbk;
    case DoubleByte::ShiftJis: return shiftJis;
    case DoubleByte::Uhc:
    case DoubleByte::None: break;
    }
    return uhc;
}

}  // namespace

const CodePage::ByteTable CodePage::kNoBytes{};

CodePage CodePage::fromCharset(std::string_view charset) {
    CodePage page;
    const std::string name = canonical(charset);
    if (name.empty() || namesPlainAscii(name) || name == "UTF8") return page;
    page.charset_ = std::string(charset);
    if (const DoubleByte kind = doubleByteOf(name); kind != DoubleByte::None) {
        page.kind_ = Kind::DoubleByte;
        page.leadTable_ = &leadTableFor(kind);
        page.trailTable_ = &trailTableFor(kind);
    } else if ((page.learned_ = LearnedCharacters::learn(page.charset_))) {
        page.kind_ = Kind::Learned;
    } else {
        page.kind_ = Kind::ByteAtATime;
    }
    return page;
}

std::size_t CodePage::longestCharacter() const {
    switch (kind_) {
    case Kind::Utf8: return 4;
    case Kind::DoubleByte: return 2;
    case Kind::Learned: return learned_->longest();
    case Kind::ByteAtATime: break;
    }
    return 1;
}

std::size_t CodePage::learnedLength(std::string_view bytes, std::size_t at) const {
    return learned_->length(bytes, at);
}

CodePage systemCodePage() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return CodePage::fromCharset(codeset ? codeset : "");
}

}  // namespace nobr
