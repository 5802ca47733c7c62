#include "memo/model/char_advances.h"

#include <QChar>

#include <cmath>
#include <cstring>
#include <limits>

#include "charset/code_points.h"
#include "memo/model/special_characters.h"
#include "text/utf8.h"

namespace nobr {
namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
// Space around a box's label, on each side.
constexpr double kBoxPadding = 2;

QFont withoutKerning(QFont font) {
    font.setKerning(false);
    return font;
}

// Box labels are set smaller than the text, so that a box fits in a line.
QFont boxFontFor(const QFont& font) {
    QFont small = font;
    if (font.pixelSize() > 0) small.setPixelSize(std::max(6, font.pixelSize() * 3 / 4));
    else small.setPointSizeF(std::max(4.5, font.pointSizeF() * 0.75));
    return small;
}

// The first code point of a joining script; below it no character joins.
constexpr char32_t kFirstJoining = 0x0600;
constexpr char16_t kZeroWidthJoiner = 0x200D;

bool joinsTowardsNext(QChar::JoiningType type) {
    return type == QChar::Joining_Dual || type == QChar::Joining_Left || type == QChar::Joining_Causing;
}
bool joinsTowardsPrevious(QChar::JoiningType type) {
    return type == QChar::Joining_Dual || type == QChar::Joining_Right || type == QChar::Joining_Causing;
}

}  // namespace

CharAdvances::CharAdvances(const QFont& font, const ByteCodec& codec)
    : font_(withoutKerning(font)),
      boxFont_(boxFontFor(font_)),
      metrics_(font_),
      boxMetrics_(boxFont_),
      codec_(codec) {
    single_.fill(kUnknown);
    // ASCII is read as a byte of its own in every code page the box knows,
    // which lets sum() take it without asking the code page.
    for (int byte = 0; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        single_[byte] = learn(std::string_view(&c, 1));
    }
}

double CharAdvances::boxWidth(const QString& label) const {
    return std::ceil(boxMetrics_.horizontalAdvance(label) + 2 * kBoxPadding) + 1;
}

double CharAdvances::advanceOfDecoded(QStringView character) const {
    double width = 0;
    qsizetype plainFrom = -1;
    const auto flushPlain = [&](qsizetype to) {
        if (plainFrom >= 0) width += metrics_.horizontalAdvance(character.mid(plainFrom, to - plainFrom).toString());
        plainFrom = -1;
    };
    for (qsizetype i = 0; i < character.size(); ++i) {
        const CodePoint c = codePointAt(character, i);
        const SpecialLook look = specialLook(c.value);
        if (look.kind == SpecialLook::None) {
            if (plainFrom < 0) plainFrom = i;
        } else {
            flushPlain(i);
            width += look.kind == SpecialLook::Tab ? kTabWidth : boxWidth(look.label);
        }
        i += c.units - 1;
    }
    flushPlain(character.size());
    return width;
}

double CharAdvances::learn(std::string_view character) {
    return advanceOfDecoded(codec_.toText(character));
}

double CharAdvances::advance(std::string_view character) {
    if (character.size() == 1) {
        double& known = single_[static_cast<unsigned char>(character[0])];
        if (std::isnan(known)) known = learn(character);
        return known;
    }
    // Keyed by its code point in UTF-8, by its bytes in any other code page.
    char32_t key = 0;
    if (codePage().isUtf8()) key = readUtf8(character, 0)->codePoint;
    else for (const char byte : character) key = key << 8 | static_cast<unsigned char>(byte);
    if (key >= 0x10000) {
        auto it = longer_.constFind(key);
        if (it == longer_.cend()) it = longer_.insert(key, learn(character));
        return it.value();
    }
    if (wide_.empty()) wide_.assign(0x10000, kUnknown);
    double& known = wide_[key];
    if (std::isnan(known)) known = learn(character);
    return known;
}

double CharAdvances::advanceAt(std::string_view bytes, std::size_t at, std::size_t length) {
    const std::string_view character = bytes.substr(at, length);
    if (!codePage().isUtf8() || length < 2) return advance(character);
    const char32_t c = readUtf8(character, 0)->codePoint;
    const QChar::JoiningType type = c >= kFirstJoining ? QChar::joiningType(c) : QChar::Joining_None;
    if (type == QChar::Joining_None || type == QChar::Joining_Transparent) return advance(character);
    // Its neighbours, as Qt's shaping sees them (marks between are not looked through).
    bool before = false, after = false;
    if (at > 0 && joinsTowardsPrevious(type)) {
        const std::optional<Utf8Character> previous = readUtf8Before(bytes, at);
        before = previous && joinsTowardsNext(QChar::joiningType(previous->codePoint));
    }
    if (at + length < bytes.size() && joinsTowardsNext(type)) {
        const std::optional<Utf8Character> next = readUtf8(bytes, at + length);
        after = next && joinsTowardsPrevious(QChar::joiningType(next->codePoint));
    }
    if (!before && !after) return advance(character);
    return joined(c, before, after);
}

double CharAdvances::joined(char32_t letter, bool joinsBefore, bool joinsAfter) {
    const quint64 key = quint64(letter) * 4 + (joinsBefore ? 2 : 0) + (joinsAfter ? 1 : 0);
    auto it = joinedForms_.constFind(key);
    if (it != joinedForms_.cend()) return it.value();
    // Measured between zero-width joiners, which give the letter the form
    // its neighbours would, and take no room of their own.
    QString shaped;
    if (joinsBefore) shaped += QChar(kZeroWidthJoiner);
    shaped += QString::fromUcs4(&letter, 1);
    if (joinsAfter) shaped += QChar(kZeroWidthJoiner);
    const double joiners = (joinsBefore ? 1 : 0) + (joinsAfter ? 1 : 0);
    const double width = metrics_.horizontalAdvance(shaped) - joiners * metrics_.horizontalAdvance(QChar(kZeroWidthJoiner));
    return joinedForms_.insert(key, width).value();
}

CharAdvances::Sum CharAdvances::sum(std::string_view bytes, std::size_t from, std::size_t to) {
    to = std::min(to, bytes.size());
    // Two running sums halve the chain of dependent additions over a run of
    // ASCII, the common case of HTML.
    double even = 0, odd = 0;
    std::size_t i = from;
    while (i < to) {
        if (i + 8 <= to) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes.data() + i, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
                even += single_[b[0]] + single_[b[2]] + single_[b[4]] + single_[b[6]];
                odd += single_[b[1]] + single_[b[3]] + single_[b[5]] + single_[b[7]];
                i += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            even += single_[byte];
            ++i;
            continue;
        }
        const std::size_t length = codePage().characterLength(bytes, i);
        odd += advanceAt(bytes, i, length);
        i += length;
    }
    return {i, even + odd};
}

}  // namespace nobr
