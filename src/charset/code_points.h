#pragma once

#include <QChar>
#include <QStringView>

namespace nobr {

// A Unicode character of a decoded text and the UTF-16 units it takes: a
// surrogate pair is one code point, any other unit is one of its own (a lone
// surrogate too, which is how the codec shows a byte of no character). The
// one place surrogate pairs are put together.
struct CodePoint {
    char32_t value = 0;
    qsizetype units = 1;
};

// The code point whose units begin at `unit` (< text.size()).
inline CodePoint codePointAt(QStringView text, qsizetype unit) {
    const char16_t first = text[unit].unicode();
    if (QChar::isHighSurrogate(first) && unit + 1 < text.size() && QChar::isLowSurrogate(text[unit + 1].unicode()))
        return {QChar::surrogateToUcs4(first, text[unit + 1].unicode()), 2};
    return {first, 1};
}

// The code point whose units end at `unit` (> 0).
inline CodePoint codePointBefore(QStringView text, qsizetype unit) {
    const char16_t last = text[unit - 1].unicode();
    if (QChar::isLowSurrogate(last) && unit >= 2 && QChar::isHighSurrogate(text[unit - 2].unicode()))
        return {QChar::surrogateToUcs4(text[unit - 2].unicode(), last), 2};
    return {last, 1};
}

}  // namespace nobr
