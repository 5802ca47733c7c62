#pragma once

#include <QString>

namespace nobr {

// How the box draws a character that a font would draw as nothing, or that
// Qt's text layout would take for something else than a character of the
// line: a byte of no character (the codec's stand-in), a lone CR or LF, a
// control character, a line or paragraph separator. Each is drawn as a small
// box with a short label, so that no byte of the text is ever invisible. A
// tab is a blank of a fixed width (see kTabWidth).
struct SpecialLook {
    enum Kind { None, Tab, Box };
    Kind kind = None;
    QString label;  // for a box: "CR", "LF", the byte or the code in hex
};

// A tab advances by this fixed width wherever it stands, rather than to the
// next tab stop, so that the width of any stretch of a line is the sum of
// its characters' widths and never depends on what comes before. It is Qt's
// own distance between tab stops, so an indenting tab at the start of a line
// looks as it did in Qt's text boxes.
inline constexpr double kTabWidth = 80;

// The codec shows a byte of no character as U+DC00 plus the byte.
inline bool isByteStandIn(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDCFF; }

// The look of one character, given as its code point; a stand-in unit comes
// as itself (a lone low surrogate).
inline SpecialLook specialLook(char32_t c) {
    const auto hex = [](char32_t value, int digits) {
        return QString::number(static_cast<uint>(value), 16).toUpper().rightJustified(digits, u'0');
    };
    if (c == '\t') return {SpecialLook::Tab, {}};
    if (c == '\r') return {SpecialLook::Box, QStringLiteral("CR")};
    if (c == '\n') return {SpecialLook::Box, QStringLiteral("LF")};
    if (c >= 0xDC00 && c <= 0xDCFF) return {SpecialLook::Box, hex(c - 0xDC00, 2)};
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return {SpecialLook::Box, hex(c, 2)};
    if (c == 0x2028) return {SpecialLook::Box, QStringLiteral("LS")};
    if (c == 0x2029) return {SpecialLook::Box, QStringLiteral("PS")};
    // Qt's layout takes these for an embedded object and draws nothing.
    if (c == 0xFFFC) return {SpecialLook::Box, QStringLiteral("OBJ")};
    // Half a surrogate pair, which no code page yields but a stand-in could
    // be mistaken for.
    if (c >= 0xD800 && c <= 0xDFFF) return {SpecialLook::Box, hex(c, 4)};
    return {};
}

}  // namespace nobr
