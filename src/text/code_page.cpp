#include "text/code_page.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>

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

LeadBytes leadBytesOf(const std::string& name) {
    static constexpr std::pair<std::string_view, LeadBytes> kKnown[] = {
        {"BIG5", LeadBytes::Big5},        {"BIG5HKSCS", LeadBytes::Big5},
        {"CP950", LeadBytes::Big5},       {"GBK", LeadBytes::Gbk},
        {"GB2312", LeadBytes::Gbk},       {"EUCCN", LeadBytes::Gbk},
        {"CP936", LeadBytes::Gbk},        {"SJIS", LeadBytes::ShiftJis},
        {"SHIFTJIS", LeadBytes::ShiftJis}, {"CP932", LeadBytes::ShiftJis},
        {"WINDOWS31J", LeadBytes::ShiftJis}, {"EUCKR", LeadBytes::Uhc},
        {"UHC", LeadBytes::Uhc},          {"CP949", LeadBytes::Uhc},
    };
    for (const auto& [known, kind] : kKnown)
        if (name == known) return kind;
    return LeadBytes::None;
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

}  // namespace

const CodePage::LeadTable& CodePage::leadTableFor(LeadBytes kind) {
    static const LeadTable none{};
    static const LeadTable big5GbkUhc = range({{0x81, 0xFE}});
    static const LeadTable shiftJis = range({{0x81, 0x9F}, {0xE0, 0xFC}});
    switch (kind) {
    case LeadBytes::Big5:
    case LeadBytes::Gbk:
    case LeadBytes::Uhc: return big5GbkUhc;
    case LeadBytes::ShiftJis: return shiftJis;
    case LeadBytes::None: break;
    }
    return none;
}

const CodePage::LeadTable& CodePage::trailTableFor(LeadBytes kind) {
    static const LeadTable none{};
    static const LeadTable big5 = range({{0x40, 0x7E}, {0xA1, 0xFE}});
    static const LeadTable gbk = range({{0x40, 0x7E}, {0x80, 0xFE}});
    static const LeadTable shiftJis = range({{0x40, 0x7E}, {0x80, 0xFC}});
    static const LeadTable uhc = range({{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}});
    switch (kind) {
    case LeadBytes::Big5: return big5;
    case LeadBytes::Gbk: return gbk;
    case LeadBytes::ShiftJis: return shiftJis;
    case LeadBytes::Uhc: return uhc;
    case LeadBytes::None: break;
    }
    return none;
}

CodePage CodePage::fromCharset(std::string_view charset) {
    CodePage page;
    const std::string name = canonical(charset);
    if (name.empty() || namesPlainAscii(name)) return page;
    page.charset_ = std::string(charset);
    page.utf8_ = name == "UTF8";
    page.leadBytes_ = leadBytesOf(name);
    page.leadTable_ = &leadTableFor(page.leadBytes_);
    page.trailTable_ = &trailTableFor(page.leadBytes_);
    return page;
}

CodePage systemCodePage() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return CodePage::fromCharset(codeset ? codeset : "");
}

}  // namespace nobr
