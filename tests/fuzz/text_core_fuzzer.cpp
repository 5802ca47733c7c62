// Feeds arbitrary bytes, in each code page, through taking a whole text in
// and joining its lines, and checks what must always hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "text/line_break_removal.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"

namespace {

using nobr::CodePage;

void require(bool holds) {
    if (!holds) std::abort();
}

// The text cut into characters as the code page reads it: a lead byte takes
// the byte after it when that byte can be a second byte.
std::vector<std::string_view> characters(std::string_view text, const CodePage& page) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = page.isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                                           page.isTrailByte(static_cast<unsigned char>(text[i + 1]))
                                       ? 2
                                       : 1;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

bool isBreakCharacter(std::string_view c) { return c == "\r" || c == "\n"; }

std::vector<std::string_view> withoutBreaks(std::string_view text, const CodePage& page) {
    std::vector<std::string_view> out;
    for (auto c : characters(text, page))
        if (!isBreakCharacter(c)) out.push_back(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const CodePage pages[] = {CodePage::utf8(), CodePage::fromCharset("BIG5"),
                                     CodePage::fromCharset("GBK"), CodePage::fromCharset("SJIS"),
                                     CodePage::fromCharset("UHC"), CodePage::fromCharset("ISO-8859-1")};
    const CodePage& page = pages[data[0] % std::size(pages)];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string normalised = nobr::normaliseLineBreaks(input, page);
    require(normalised.find('\0') == std::string::npos);
    // Every CR and LF is a character of its own, in every code page, and
    // stands in a CR LF pair.
    const auto chars = characters(normalised, page);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        require(chars[i].size() == 1 || (chars[i].find_first_of("\r\n") == std::string_view::npos));
        if (chars[i] == "\r") require(i + 1 < chars.size() && chars[i + 1] == "\n");
        if (chars[i] == "\n") require(i > 0 && chars[i - 1] == "\r");
    }
    // As many breaks as the input has CR LF pairs, lone CRs and lone LFs
    // before its first NUL.
    const std::string_view kept = input.substr(0, input.find('\0'));
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] == '\n' || (kept[i] == '\r' && (i + 1 == kept.size() || kept[i + 1] != '\n'))) ++breaks;
    require(nobr::countLineBreaks(normalised) == breaks);
    // Nothing but line breaks changed: no second byte left its lead byte.
    require(withoutBreaks(kept, page) == withoutBreaks(normalised, page));

    nobr::TextBuffer buffer(page);
    buffer.replaceWholeText(input);
    require(buffer.wholeText() == normalised);

    nobr::removeLineBreaks(buffer);
    const std::string joined = buffer.wholeText();
    require(joined.size() >= 2 && joined.ends_with("\r\n"));
    require(nobr::findLineBreak(joined, 0) == joined.size() - 2);
    require(buffer.lineCount() == 1);

    nobr::removeLineBreaks(buffer);
    require(buffer.wholeText() == joined);
    return 0;
}
