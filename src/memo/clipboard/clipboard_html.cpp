#include "memo/clipboard/clipboard_html.h"

#include <optional>
#include <string>

namespace nobr {
namespace {

// The HTML as UTF-16 units or as bytes: every name looked for is ASCII.
template <class Char>
using Html = std::basic_string_view<Char>;

constexpr auto npos = std::string_view::npos;

char lowerAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); }

// Whether `name` (ASCII, lower case) starts at `at`, in any case.
template <class Char>
bool startsAt(Html<Char> html, std::size_t at, std::string_view name) {
    if (at > html.size() || html.size() - at < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t c = char32_t(html[at + i]);
        if (c >= 0x80 || lowerAscii(c) != name[i]) return false;
    }
    return true;
}

// Where `name`, which begins with '<', is first found at or after `from`,
// in any case.
template <class Char>
std::size_t findName(Html<Char> html, std::string_view name, std::size_t from = 0) {
    for (std::size_t at = html.find(Char('<'), from); at != npos; at = html.find(Char('<'), at + 1))
        if (startsAt(html, at, name)) return at;
    return npos;
}

template <class Char>
std::size_t findLastName(Html<Char> html, std::string_view name) {
    for (std::size_t at = html.rfind(Char('<')); at != npos; at = at == 0 ? npos : html.rfind(Char('<'), at - 1))
        if (startsAt(html, at, name)) return at;
    return npos;
}

bool isHtmlSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Between the fragment markers, when the HTML has both in order.
template <class Char>
std::optional<Html<Char>> markedFragment(Html<Char> html) {
    static constexpr std::string_view kStart = "<!--startfragment-->";
    static constexpr std::string_view kEnd = "<!--endfragment-->";
    const std::size_t start = findName(html, kStart);
    if (start == npos) return std::nullopt;
    const std::size_t from = start + kStart.size();
    const std::size_t end = findName(html, kEnd, from);
    if (end == npos) return std::nullopt;
    return html.substr(from, end - from);
}

// Whether a tag named `name` opens at `at`: "<body>" and "<body lang=x>",
// not "<bodyguard>".
template <class Char>
bool tagAt(Html<Char> html, std::size_t at, std::string_view name) {
    const std::size_t after = at + 1 + name.size();
    if (html[at] != Char('<') || !startsAt(html, at + 1, name) || after >= html.size()) return false;
    const char32_t next = char32_t(html[after]);
    return next == '>' || next == '/' || isHtmlSpace(next);
}

// After the <body> tag up to </body> (or the end, which may stand for it).
template <class Char>
std::optional<Html<Char>> bodyContent(Html<Char> html) {
    for (std::size_t at = html.find(Char('<')); at != npos; at = html.find(Char('<'), at + 1)) {
        if (!tagAt(html, at, "body")) continue;
        const std::size_t tagEnd = html.find(Char('>'), at);
        if (tagEnd == npos) return std::nullopt;
        const std::size_t from = tagEnd + 1;
        const std::size_t end = findLastName(html, "</body");
        return html.substr(from, (end != npos && end >= from ? end : html.size()) - from);
    }
    return std::nullopt;
}

// Without a <meta> tag that names the charset at the very start.
template <class Char>
Html<Char> withoutLeadingCharsetMeta(Html<Char> html) {
    if (html.empty() || !tagAt(html, 0, "meta")) return html;
    const std::size_t tagEnd = html.find(Char('>'));
    if (tagEnd == npos) return html;
    for (std::size_t at = 0; at < tagEnd; ++at)
        if (startsAt(html, at, "charset")) return html.substr(tagEnd + 1);
    return html;
}

template <class Char>
Html<Char> toPaste(Html<Char> html) {
    std::optional<Html<Char>> taken = markedFragment(html);
    if (!taken) taken = bodyContent(html);
    return withoutLeadingCharsetMeta(taken.value_or(html));
}

}  // namespace

QStringView clipboardHtmlToPaste(QStringView html) {
    const Html<char16_t> taken = toPaste(Html<char16_t>(html.utf16(), std::size_t(html.size())));
    return QStringView(taken.data(), qsizetype(taken.size()));
}

std::string_view clipboardHtmlToPaste(std::string_view html) { return toPaste(html); }

}  // namespace nobr
