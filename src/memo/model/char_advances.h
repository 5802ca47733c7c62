#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "charset/byte_codec.h"
#include "text/code_page.h"

namespace nobr {

// How wide the box draws each character, learnt once per character (keyed by
// its bytes) so that the width of any stretch of a line is a sum of table
// lookups and never a layout of that stretch. The text is laid out without
// kerning, so that a drawn slice puts its glyphs exactly where the sums say.
class CharAdvances {
public:
    CharAdvances(const QFont& font, const ByteCodec& codec);

    const QFont& font() const { return font_; }
    const QFont& boxFont() const { return boxFont_; }
    const QFontMetricsF& metrics() const { return metrics_; }
    const CodePage& codePage() const { return codec_.codePage(); }
    // The width of the box that stands for a special character (see
    // memo_special_characters.h) with this label.
    double boxWidth(const QString& label) const;

    // The advance of the one character whose bytes these are.
    double advance(std::string_view character);
    // The advance of the character at [at, at + length) of `bytes`. A letter
    // of a joining script (Arabic) is as wide as the form its neighbours in
    // `bytes` give it, as Qt shapes it: `bytes` should hold the characters on
    // either side of it when there are any.
    double advanceAt(std::string_view bytes, std::size_t at, std::size_t length);
    // The advance of a decoded character, or of a stand-in unit.
    double advanceOfDecoded(QStringView character) const;

    // The sum of the advances of the characters of `bytes` that start in
    // [from, to), `from` being where one starts, and where the last of them
    // ends. `bytes` should go a few bytes past `to` (CodePage::kLongestCharacter),
    // or to the end of the line, so that the last one is read whole.
    struct Sum {
        std::size_t end;
        double width;
    };
    // Each character is measured with its neighbours in `bytes`, those
    // before `from` included.
    Sum sum(std::string_view bytes, std::size_t from, std::size_t to);

private:
    double learn(std::string_view character);
    double joined(char32_t letter, bool joinsBefore, bool joinsAfter);

    QFont font_;
    QFont boxFont_;
    QFontMetricsF metrics_;
    QFontMetricsF boxMetrics_;
    const ByteCodec& codec_;
    // ASCII bytes, and single bytes of any other code page.
    std::array<double, 256> single_;
    // Code points of the Basic Multilingual Plane (UTF-8) or two-byte
    // characters (lead byte * 256 + second byte), made when first needed.
    std::vector<double> wide_;
    // Code points beyond it (UTF-8), or the bytes of a longer character.
    QHash<char32_t, double> longer_;
    // Joining letters in their initial, medial and final forms, by code
    // point * 4 + form.
    QHash<quint64, double> joinedForms_;
};

}  // namespace nobr
