#include "memo/clipboard_html.h"

#include <optional>

namespace nobr {
namespace {

constexpr Qt::CaseSensitivity kAnyCase = Qt::CaseInsensitive;

// Between the fragment markers, when the HTML has both in order.
std::optional<QStringView> markedFragment(QStringView html) {
    static constexpr QStringView kStart = u"<!--StartFragment-->";
    static constexpr QStringView kEnd = u"<!--EndFragment-->";
    const qsizetype start = html.indexOf(kStart, 0, kAnyCase);
    if (start < 0) return std::nullopt;
    const qsizetype from = start + kStart.size();
    const qsizetype end = html.indexOf(kEnd, from, kAnyCase);
    if (end < 0) return std::nullopt;
    return html.sliced(from, end - from);
}

// Whether a tag named `name` opens at `at`: "<body>" and "<body lang=x>",
// not "<bodyguard>".
bool tagAt(QStringView html, qsizetype at, QStringView name) {
    const qsizetype after = at + 1 + name.size();
    if (!html.sliced(at + 1).startsWith(name, kAnyCase) || after >= html.size()) return false;
    const QChar next = html[after];
    return next == u'>' || next == u'/' || next.isSpace();
}

// After the <body> tag up to </body> (or the end, which may stand for it).
std::optional<QStringView> bodyContent(QStringView html) {
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        if (!tagAt(html, at, u"body")) continue;
        const qsizetype tagEnd = html.indexOf(u'>', at);
        if (tagEnd < 0) return std::nullopt;
        const qsizetype from = tagEnd + 1;
        const qsizetype end = html.lastIndexOf(u"</body", -1, kAnyCase);
        return html.sliced(from, (end >= from ? end : html.size()) - from);
    }
    return std::nullopt;
}

// Without a <meta> tag that names the charset at the very start.
QStringView withoutLeadingCharsetMeta(QStringView html) {
    if (!html.startsWith(u"<meta", kAnyCase) || !tagAt(html, 0, u"meta")) return html;
    const qsizetype tagEnd = html.indexOf(u'>');
    if (tagEnd < 0 || !html.first(tagEnd).contains(u"charset", kAnyCase)) return html;
    return html.sliced(tagEnd + 1);
}

}  // namespace

QStringView clipboardHtmlToPaste(QStringView html) {
    std::optional<QStringView> taken = markedFragment(html);
    if (!taken) taken = bodyContent(html);
    return withoutLeadingCharsetMeta(taken.value_or(html));
}

}  // namespace nobr
