#include "ui/byte_codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <vector>

namespace nobr {
namespace {

constexpr char16_t kByteStandIn = 0xDC00;
constexpr char16_t kParagraphSeparator = 0x2029;

bool isByteStandIn(char32_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

// Characters the text box does not keep as characters: it turns them into
// paragraph breaks.
bool boxBreaksOn(char32_t c) {
    return c == kParagraphSeparator || c == 0xFDD0 || c == 0xFDD1 || c == '\r' || c == '\n';
}

void appendCodePoint(QString& out, char32_t c) {
    if (c < 0x10000) {
        out.append(QChar(static_cast<char16_t>(c)));
    } else {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at the start of `bytes` and
// its code point, or nothing. Overlong forms, surrogates and code points past
// U+10FFFF are not well-formed, so every byte string has one reading.
std::optional<std::pair<std::size_t, char32_t>> readUtf8(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t c;
    char32_t min;
    if (lead < 0x80) return std::pair{std::size_t{1}, char32_t{lead}};
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, min = 0x10000;
    else return std::nullopt;
    if (bytes.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return std::pair{length, c};
}

// Calls `onBreak()` for each line break of the box's text (when the text is
// the box's) and `onChar(code point)` for everything else.
template <class OnBreak, class OnChar>
void forEachChar(QStringView text, bool boxBreaks, OnBreak onBreak, OnChar onChar) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (boxBreaks && (unit == '\n' || unit == kParagraphSeparator)) {
            onBreak();
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            onChar(QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else {
            onChar(char32_t{unit});
        }
    }
}

}  // namespace

// Reads and writes a code page other than UTF-8 through Qt's converters, one
// character at a time, keeping what it learns: a character counts only when
// writing it back gives the very bytes it was read from.
class ByteCodec::Tables {
public:
    explicit Tables(const CodePage& page)
        : decoder_(page.charset().c_str(), QStringConverter::Flag::Stateless),
          encoder_(page.charset().c_str(), QStringConverter::Flag::Stateless) {}

    // The character the bytes of one unit (a byte, or a lead byte and the
    // byte after it) stand for, or nothing when they stand for none.
    std::optional<char32_t> read(std::string_view unit) {
        const std::size_t slot = unit.size() == 1
                                     ? static_cast<unsigned char>(unit[0])
                                     : 256 + (static_cast<unsigned char>(unit[0]) << 8) +
                                           static_cast<unsigned char>(unit[1]);
        if (known_.empty()) known_.assign(256 + 65536, kUnknown);
        if (known_[slot] == kUnknown) known_[slot] = learn(unit);
        return known_[slot] == kNone ? std::nullopt : std::optional<char32_t>(known_[slot]);
    }

    void write(char32_t c, std::string& out) {
        auto it = written_.constFind(c);
        if (it == written_.cend()) it = written_.insert(c, learnWriting(c));
        out += it.value();
    }

private:
    static constexpr char32_t kUnknown = 0xFFFFFFFF;
    static constexpr char32_t kNone = 0xFFFFFFFE;

    char32_t learn(std::string_view unit) {
        if (!decoder_.isValid()) return unit.size() == 1 && unit[0] >= 0 ? char32_t(unit[0]) : kNone;
        const QString decoded = decoder_.decode(QByteArrayView(unit.data(), qsizetype(unit.size())));
        if (decoder_.hasError()) decoder_.resetState();
        const std::u32string chars = decoded.toStdU32String();
        if (chars.size() != 1 || chars[0] == 0xFFFD) return kNone;
        const QByteArray back = learnWriting(chars[0]);
        if (std::string_view(back.constData(), std::size_t(back.size())) != unit) return kNone;
        written_.insert(chars[0], back);
        return chars[0];
    }

    QByteArray learnWriting(char32_t c) {
        if (c < 0x80 && !encoder_.isValid()) return QByteArray(1, static_cast<char>(c));
        QString one;
        appendCodePoint(one, c);
        const QByteArray bytes = encoder_.encode(one);
        if (encoder_.hasError() || bytes.isEmpty()) {
            encoder_.resetState();
            return QByteArray(1, '?');
        }
        return bytes;
    }

    QStringDecoder decoder_;
    QStringEncoder encoder_;
    std::vector<char32_t> known_;
    QHash<char32_t, QByteArray> written_;
};

ByteCodec::ByteCodec(const CodePage& page)
    : page_(page), tables_(page.isUtf8() ? nullptr : std::make_unique<Tables>(page)) {}
ByteCodec::~ByteCodec() = default;
ByteCodec::ByteCodec(ByteCodec&&) noexcept = default;
ByteCodec& ByteCodec::operator=(ByteCodec&&) noexcept = default;

QString ByteCodec::toBox(std::string_view bytes) const { return decode(bytes, true); }

QString ByteCodec::toText(std::string_view bytes) const { return decode(bytes, false); }

QString ByteCodec::decode(std::string_view bytes, bool boxBreaks) const {
    // No byte string gives more UTF-16 units than it has bytes, so the
    // result is written straight into a string of that size.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* w = begin;
    const auto put = [&](char32_t c) {
        if (c < 0x10000) {
            *w++ = static_cast<char16_t>(c);
        } else {
            *w++ = QChar::highSurrogate(c);
            *w++ = QChar::lowSurrogate(c);
        }
    };
    const bool asciiIsAscii = !tables_ || !page_.isDoubleByte();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char byte = bytes[i];
        if (!boxBreaks && (byte == '\r' || byte == '\n')) {
            *w++ = static_cast<char16_t>(byte);
            ++i;
            continue;
        }
        if (byte == '\r' || byte == '\n') {
            *w++ = u'\n';
            i += (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (static_cast<unsigned char>(byte) < 0x80 && asciiIsAscii) {
            *w++ = static_cast<char16_t>(byte);  // ASCII: the common case
            ++i;
            continue;
        }
        std::size_t length = 1;
        std::optional<char32_t> c;
        if (!tables_) {
            if (auto read = readUtf8(bytes.substr(i))) length = read->first, c = read->second;
        } else {
            const bool pair = page_.isLeadByte(static_cast<unsigned char>(byte)) && i + 1 < bytes.size();
            length = pair ? 2 : 1;
            c = tables_->read(bytes.substr(i, length));
        }
        if (c && !(boxBreaks && boxBreaksOn(*c)) && !isByteStandIn(*c)) {
            put(*c);
        } else {
            for (unsigned char b : bytes.substr(i, length)) *w++ = static_cast<char16_t>(kByteStandIn + b);
        }
        i += length;
    }
    out.truncate(w - begin);
    return out;
}

void ByteCodec::appendFromBox(QStringView text, std::string& out) const {
    encode(text, true, out);
}

std::string ByteCodec::fromText(QStringView text) const {
    std::string out;
    out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    encode(text, false, out);
    return out;
}

void ByteCodec::encode(QStringView text, bool boxBreaks, std::string& out) const {
    forEachChar(
        text, boxBreaks, [&] { out += "\r\n"; },
        [&](char32_t c) {
            if (isByteStandIn(c)) out += static_cast<char>(c - kByteStandIn);
            else if (c >= 0xD800 && c <= 0xDFFF) out += '?';  // half a character
            else if (!tables_) appendUtf8(out, c);
            else tables_->write(c, out);
        });
}

std::string ByteCodec::fromBox(QStringView text) const {
    std::string out;
    out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    appendFromBox(text, out);
    return out;
}

}  // namespace nobr
