#include "ui/byte_codec.h"

#include <array>
#include <cstring>
#include <optional>
#include <memory>
#include <unordered_map>

#include "ui/charset_converter.h"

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

// Eight bytes at once, for the runs of plain ASCII that make up most HTML.
std::uint64_t eightBytesAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

bool hasNonAscii(std::uint64_t word) { return (word & kHighBits) != 0; }

// Whether any of the eight bytes (all ASCII) is `byte`.
bool hasByte(std::uint64_t word, char byte) {
    const std::uint64_t zeroWhereEqual = word ^ (kEachByte * static_cast<unsigned char>(byte));
    return ((zeroWhereEqual - kEachByte) & ~zeroWhereEqual & kHighBits) != 0;
}

// How many bytes at the start of `bytes` are well-formed UTF-8: the byte
// ranges of the Unicode standard's table of well-formed sequences, which
// readUtf8 accepts too, checked in place since a pasted text is long.
std::size_t wellFormedUtf8Prefix(std::string_view bytes) {
    const auto* const at = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size && !hasNonAscii(eightBytesAt(bytes.data() + i))) {
            i += 8;
            continue;
        }
        const unsigned char lead = at[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range excludes overlong forms, surrogates and
        // code points past U+10FFFF.
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            break;
        }
        if (size - i < length || at[i + 1] < low || at[i + 1] > high) break;
        if (length > 2 && (at[i + 2] & 0xC0) != 0x80) break;
        if (length > 3 && (at[i + 3] & 0xC0) != 0x80) break;
        i += length;
    }
    return i;
}

}  // namespace

// How a code page other than UTF-8 is read and written, learnt from the C
// library's converter a character at a time and kept. A byte sequence counts
// as a character only when writing that character back gives the very same
// bytes; everything learnt depends on that character alone, never on what
// was converted before.
class ByteCodec::Tables {
public:
    static constexpr char32_t kNone = 0xFFFFFFFF;

    explicit Tables(const CodePage& page) : converter_(page.charset()) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            single_[std::size_t(b)] =
                converter_.isValid() ? learn(std::string_view(&byte, 1)) : (b < 0x80 ? char32_t(b) : kNone);
        }
        for (char32_t c = 0; c < 0x80; ++c) {
            asciiReadsAsAscii_ = asciiReadsAsAscii_ && single_[c] == c;
            asciiWritesAsAscii_ = asciiWritesAsAscii_ && written(c).length == 1 && written(c).bytes[0] == char(c);
        }
    }

    bool asciiReadsAsAscii() const { return asciiReadsAsAscii_; }
    bool asciiWritesAsAscii() const { return asciiWritesAsAscii_; }

    // The character one byte stands for on its own, or kNone.
    char32_t single(unsigned char byte) const { return single_[byte]; }

    // The character a lead byte and its second byte stand for, or kNone.
    char32_t pair(unsigned char lead, unsigned char trail) {
        auto& row = pairs_[lead];
        if (!row) {
            row = std::make_unique<std::array<char32_t, 256>>();
            row->fill(kUnknown);
        }
        char32_t& known = (*row)[trail];
        if (known == kUnknown) {
            const char unit[] = {static_cast<char>(lead), static_cast<char>(trail)};
            known = learn(std::string_view(unit, 2));
        }
        return known;
    }

    // Writes `c`, or '?' when the code page cannot hold it.
    void write(char32_t c, std::string& out) {
        const Written& bytes = written(c);
        out.append(bytes.bytes, bytes.length);
    }

private:
    static constexpr char32_t kUnknown = 0xFFFFFFFE;

    // A character's bytes; length 0 while not yet learnt.
    struct Written {
        std::uint8_t length = 0;
        char bytes[7] = {};
    };

    char32_t learn(std::string_view unit) {
        const std::optional<char32_t> c = converter_.read(unit);
        if (!c) return kNone;
        const Written& back = written(*c);
        return std::string_view(back.bytes, back.length) == unit ? *c : kNone;
    }

    const Written& written(char32_t c) {
        Written* slot;
        if (c < 0x10000) {
            auto& row = writtenBmp_[c >> 8];
            if (!row) row = std::make_unique<std::array<Written, 256>>();
            slot = &(*row)[c & 0xFF];
        } else {
            slot = &writtenBeyondBmp_[c];
        }
        if (slot->length == 0) *slot = learnWriting(c);
        return *slot;
    }

    Written learnWriting(char32_t c) const {
        Written out;
        const std::optional<std::string> bytes =
            converter_.isValid() ? converter_.write(c)
                                 : (c < 0x80 ? std::optional(std::string(1, char(c))) : std::nullopt);
        if (!bytes || bytes->size() > sizeof out.bytes) {
            out.length = 1;
            out.bytes[0] = '?';
            return out;
        }
        out.length = static_cast<std::uint8_t>(bytes->size());
        std::memcpy(out.bytes, bytes->data(), bytes->size());
        return out;
    }

    CharsetConverter converter_;
    std::array<char32_t, 256> single_{};
    // By lead byte, then second byte; and by a character's high byte, then
    // its low byte. Rows are made as text needs them: a codec costs little
    // until it meets many different characters.
    std::array<std::unique_ptr<std::array<char32_t, 256>>, 256> pairs_;
    std::array<std::unique_ptr<std::array<Written, 256>>, 256> writtenBmp_;
    std::unordered_map<char32_t, Written> writtenBeyondBmp_;
    bool asciiReadsAsAscii_ = true;
    bool asciiWritesAsAscii_ = true;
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
    char16_t* const units = reinterpret_cast<char16_t*>(out.data());
    const std::size_t written = boxBreaks ? decodeInto<true, false>(bytes, units, nullptr)
                                          : decodeInto<false, false>(bytes, units, nullptr);
    out.truncate(qsizetype(written));
    return out;
}

ByteCodec::Slice ByteCodec::decodeSlice(std::string_view bytes) const {
    Slice slice;
    slice.text = QString(qsizetype(bytes.size()), Qt::Uninitialized);
    slice.byteOffset.resize(bytes.size() + 1);
    const std::size_t written = decodeInto<false, true>(
        bytes, reinterpret_cast<char16_t*>(slice.text.data()), slice.byteOffset.data());
    slice.text.truncate(qsizetype(written));
    slice.byteOffset.resize(written + 1);
    slice.byteOffset[written] = std::uint32_t(bytes.size());
    return slice;
}

template <bool kBoxBreaks, bool kOffsets>
std::size_t ByteCodec::decodeInto(std::string_view bytes, char16_t* units, std::uint32_t* offsets) const {
    std::size_t w = 0;
    const auto put = [&](char16_t unit, std::size_t from) {
        if constexpr (kOffsets) offsets[w] = std::uint32_t(from);
        units[w++] = unit;
    };
    const auto putChar = [&](char32_t c, std::size_t from) {
        if (c < 0x10000) {
            put(static_cast<char16_t>(c), from);
        } else {
            put(QChar::highSurrogate(c), from);
            put(QChar::lowSurrogate(c), from);
        }
    };
    // A lead byte and second byte that make no character are still one
    // character of the text, so both stand-ins take the pair's offset.
    const auto putStandIns = [&](std::size_t from, std::size_t length) {
        for (std::size_t k = from; k < from + length; ++k)
            put(static_cast<char16_t>(kByteStandIn + static_cast<unsigned char>(bytes[k])), from);
    };

    const bool asciiReadsAsAscii = !tables_ || tables_->asciiReadsAsAscii();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (asciiReadsAsAscii) {
            // Plain ASCII eight bytes at a time; anything else one at a time.
            while (i + 8 <= size) {
                const std::uint64_t word = eightBytesAt(bytes.data() + i);
                if (hasNonAscii(word)) break;
                if (kBoxBreaks && (hasByte(word, '\r') || hasByte(word, '\n'))) break;
                for (std::size_t k = i; k < i + 8; ++k) put(static_cast<char16_t>(bytes[k]), k);
                i += 8;
            }
            if (i == size) break;
        }
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (kBoxBreaks && (byte == '\r' || byte == '\n')) {
            put(u'\n', i);
            i += (byte == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (byte < 0x80 && asciiReadsAsAscii) {
            put(byte, i++);
            continue;
        }

        std::size_t length = 1;
        std::optional<char32_t> c;
        if (!tables_) {
            if (auto read = readUtf8(bytes.substr(i))) length = read->first, c = read->second;
        } else {
            // A lead byte takes the byte after it only when that byte can be
            // a second byte: a CR or LF after it always stays a line break.
            char32_t known;
            if (page_.isLeadByte(byte) && i + 1 < size && page_.isTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
                length = 2;
                known = tables_->pair(byte, static_cast<unsigned char>(bytes[i + 1]));
            } else {
                known = tables_->single(byte);
            }
            if (known != Tables::kNone) c = known;
        }
        if (c && !(kBoxBreaks && boxBreaksOn(*c)) && !isByteStandIn(*c)) putChar(*c, i);
        else putStandIns(i, length);
        i += length;
    }
    return w;
}

void ByteCodec::appendFromBox(QStringView text, std::string& out) const { encode(text, true, out); }

std::string ByteCodec::fromBox(QStringView text) const {
    std::string out;
    out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    appendFromBox(text, out);
    return out;
}

std::string ByteCodec::fromText(QStringView text) const {
    std::string out;
    out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    encode(text, false, out);
    return out;
}

std::string ByteCodec::fromUtf8(std::string utf8) const {
    if (tables_) return fromText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    // Qt drops a byte order mark at the start; that, and its reading of
    // bytes that are no UTF-8 (U+FFFD for bad bytes), are left to it. UTF-8
    // starts afresh after each character, so Qt reads the rest from the
    // first bad byte on alone as it would have read it within the whole.
    const bool startsWithByteOrderMark = std::string_view(utf8).starts_with("\xEF\xBB\xBF");
    const std::size_t wellFormed = startsWithByteOrderMark ? 0 : wellFormedUtf8Prefix(utf8);
    if (wellFormed == utf8.size()) return utf8;
    const std::string_view rest = std::string_view(utf8).substr(wellFormed);
    const std::string restAsRead = fromText(QString::fromUtf8(rest.data(), qsizetype(rest.size())));
    utf8.resize(wellFormed);
    return utf8 += restAsRead;
}

void ByteCodec::encode(QStringView text, bool boxBreaks, std::string& out) const {
    const bool asciiWritesAsAscii = !tables_ || tables_->asciiWritesAsAscii();
    const char16_t* const units = text.utf16();
    const std::size_t size = std::size_t(text.size());
    std::size_t i = 0;
    while (i < size) {
        if (asciiWritesAsAscii) {
            // A run of ASCII goes out as it is, in one piece.
            std::size_t end = i;
            while (end < size && units[end] < 0x80 && !(boxBreaks && units[end] == u'\n')) ++end;
            if (end > i) {
                const std::size_t at = out.size();
                out.resize(at + (end - i));
                for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(units[k]);
                i = end;
                if (i == size) break;
            }
        }
        const char16_t unit = units[i++];
        char32_t c = unit;
        if (boxBreaks && (unit == u'\n' || unit == kParagraphSeparator)) {
            out += "\r\n";
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i]))
            c = QChar::surrogateToUcs4(unit, units[i++]);
        if (isByteStandIn(c)) out += static_cast<char>(c - kByteStandIn);
        else if (c >= 0xD800 && c <= 0xDFFF) out += '?';  // half a character
        else if (!tables_) appendUtf8(out, c);
        else tables_->write(c, out);
    }
}

}  // namespace nobr
