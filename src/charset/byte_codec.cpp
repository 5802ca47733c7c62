#include "charset/byte_codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "charset/code_points.h"
#include "text/charset_converter.h"
#include "text/line_breaks.h"
#include "text/utf8.h"

namespace nobr {
namespace {

constexpr char16_t kByteStandIn = 0xDC00;
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isByteStandIn(char32_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

// Counts the bytes an encoding would write, so that a text's room can be
// checked before its bytes are made.
struct ByteCount {
    std::size_t size = 0;
    void append(const char*, std::size_t length) { size += length; }
    void append(const std::string& bytes) { size += bytes.size(); }
    void push_back(char) { ++size; }
};

template <class Out>
void appendUtf8(Out& out, char32_t c) {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// "&#233;" for é: decimal, as browsers write a character that a form's
// charset cannot hold.
template <class Out>
void appendReference(Out& out, char32_t c) {
    char digits[8];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), std::uint32_t(c));
    out.append("&#", 2);
    out.append(digits, std::size_t(written.ptr - digits));
    out.push_back(';');
}

// The code point at `i` among `size` UTF-16 units, a lone surrogate being
// one of its own; `i` moves past it.
char32_t codePointAt(const char16_t* units, std::size_t size, std::size_t& i) {
    const CodePoint point = nobr::codePointAt(QStringView(units, qsizetype(size)), qsizetype(i));
    i += std::size_t(point.units);
    return point.value;
}

char32_t peekCodePoint(const char16_t* units, std::size_t size, std::size_t i) {
    return codePointAt(units, size, i);
}

// Eight bytes at once, for the runs of plain ASCII that make up most HTML.
std::uint64_t eightBytesAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080;

bool hasNonAscii(std::uint64_t word) { return (word & kHighBits) != 0; }

}  // namespace

// How a code page other than UTF-8 is read and written, learnt from the C
// library's converter a character at a time and kept. A byte sequence counts
// as a character only when writing what it reads as back gives the very same
// bytes; everything learnt depends on that character alone, never on what
// was converted before.
class ByteCodec::Tables {
public:
    // What one character of the code page reads as: one code point, or two
    // where the charset holds a composed pair as one character (Big5-HKSCS's
    // 88 62 is U+00CA U+0304); `first` is kNone when it reads as nothing.
    struct Read {
        char32_t first = kNone;
        char32_t second = 0;
    };
    static constexpr char32_t kNone = 0xFFFFFFFF;

    explicit Tables(const CodePage& page) : converter_(page.charset()) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            single_[std::size_t(b)] = converter_.isValid() ? learn(std::string_view(&byte, 1))
                                                           : Read{b < 0x80 ? char32_t(b) : kNone};
        }
        for (char32_t c = 0; c < 0x80; ++c) {
            asciiReadsAsAscii_ = asciiReadsAsAscii_ && single_[c].first == c && single_[c].second == 0;
            asciiWritesAsAscii_ = asciiWritesAsAscii_ && written(c).length == 1 && written(c).bytes[0] == char(c);
        }
    }

    bool asciiReadsAsAscii() const { return asciiReadsAsAscii_; }
    bool asciiWritesAsAscii() const { return asciiWritesAsAscii_; }

    // What the character whose bytes these are (as the code page's rule cut
    // them: one to four bytes) reads as.
    Read read(std::string_view character) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
        if (character.size() == 1) return single_[byte(0)];
        if (character.size() == 2) {
            auto& row = pairs_[byte(0)];
            if (!row) {
                row = std::make_unique<std::array<Read, 256>>();
                row->fill(Read{kUnknown});
            }
            Read& known = (*row)[byte(1)];
            if (known.first == kUnknown) known = learn(character);
            return known;
        }
        std::uint32_t key = 0;
        for (std::size_t i = 0; i < character.size(); ++i) key = key << 8 | byte(i);
        const auto [at, isNew] = longer_[character.size() - 3].try_emplace(key);
        if (isNew) at->second = learn(character);
        return at->second;
    }

    // Writes `c`; one the code page cannot hold as '?', or as a numeric
    // character reference when `references`. Where the charset may join `c`
    // with the character after it (Big5-HKSCS writes Ê and U+0304 as one
    // character), the two are written as one run when that gives something
    // else than each alone; true when `next` went too.
    template <class Out>
    bool write(char32_t c, std::optional<char32_t> next, Out& out, bool references) {
        const Written& bytes = written(c);
        if (bytes.heldBack && next && !isByteStandIn(*next)) {
            const std::string& joined = joinedWriting(c, *next);
            if (!joined.empty()) {
                out.append(joined);
                return true;
            }
        }
        if (bytes.unwritable && references) appendReference(out, c);
        else out.append(bytes.bytes, bytes.length);
        return false;
    }

private:
    static constexpr char32_t kUnknown = 0xFFFFFFFE;

    // A character's bytes; length 0 while not yet learnt.
    struct Written {
        std::uint8_t length = 0;
        bool heldBack = false;  // the converter kept it back for what may follow
        bool unwritable = false;  // the code page has no such character: `bytes` is '?'
        char bytes[6] = {};
    };

    Read learn(std::string_view unit) {
        // One character: no shorter start of it reads whole (EUC-KR's 81 41
        // is two characters, U+0081 and A, not one).
        for (std::size_t shorter = 1; shorter < unit.size(); ++shorter)
            if (converter_.classify(unit.substr(0, shorter)) == CharsetConverter::Reading::Characters) return {};
        const std::optional<std::u32string> read = converter_.read(unit);
        if (!read || read->size() > 2) return {};
        const std::optional<CharsetConverter::Written> back = converter_.write(*read);
        if (!back || back->bytes != unit) return {};
        return Read{(*read)[0], read->size() == 2 ? (*read)[1] : 0};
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
        std::optional<CharsetConverter::Written> bytes;
        if (converter_.isValid()) bytes = converter_.write(std::u32string_view(&c, 1));
        else if (c < 0x80) bytes = CharsetConverter::Written{std::string(1, char(c))};
        if (!bytes || bytes->bytes.size() > sizeof out.bytes) {
            out.length = 1;
            out.bytes[0] = '?';
            out.unwritable = true;
            return out;
        }
        out.length = static_cast<std::uint8_t>(bytes->bytes.size());
        out.heldBack = bytes->heldBack;
        std::memcpy(out.bytes, bytes->bytes.data(), bytes->bytes.size());
        return out;
    }

    // The bytes of `c` and `next` written as one run, or nothing when they
    // are no more than each written alone (or cannot be written).
    const std::string& joinedWriting(char32_t c, char32_t next) {
        const auto [at, isNew] = joined_.try_emplace(std::uint64_t(c) << 32 | next);
        if (isNew) {
            const char32_t run[] = {c, next};
            const std::optional<CharsetConverter::Written> both = converter_.write(std::u32string_view(run, 2));
            const Written& first = written(c);
            const Written& second = written(next);
            const std::string apart = std::string(first.bytes, first.length) + std::string(second.bytes, second.length);
            if (both && both->bytes != apart) at->second = both->bytes;
        }
        return at->second;
    }

    CharsetConverter converter_;
    std::array<Read, 256> single_{};
    // By lead byte, then second byte; and by a character's high byte, then
    // its low byte. Rows are made as text needs them: a codec costs little
    // until it meets many different characters.
    std::array<std::unique_ptr<std::array<Read, 256>>, 256> pairs_;
    std::array<std::unordered_map<std::uint32_t, Read>, 2> longer_;  // three and four bytes
    std::array<std::unique_ptr<std::array<Written, 256>>, 256> writtenBmp_;
    std::unordered_map<char32_t, Written> writtenBeyondBmp_;
    std::unordered_map<std::uint64_t, std::string> joined_;
    bool asciiReadsAsAscii_ = true;
    bool asciiWritesAsAscii_ = true;
};

ByteCodec::ByteCodec(const CodePage& page)
    : page_(page), tables_(page.isUtf8() ? nullptr : std::make_unique<Tables>(page)) {}
ByteCodec::~ByteCodec() = default;
ByteCodec::ByteCodec(ByteCodec&&) noexcept = default;
ByteCodec& ByteCodec::operator=(ByteCodec&&) noexcept = default;

QString ByteCodec::toText(std::string_view bytes) const {
    // No byte string gives more UTF-16 units than it has bytes, so the
    // result is written straight into a string of that size.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    const std::size_t written = decodeInto<false>(bytes, reinterpret_cast<char16_t*>(out.data()), nullptr);
    out.truncate(qsizetype(written));
    return out;
}

namespace {

// The bytes with the box's CR LF breaks, cut at their NUL: in place when
// that changes no length, else a new copy at its exact size, told first.
std::string withBoxLineBreaks(std::string bytes, const ByteCodec::RoomCheck& room) {
    if (room) {
        const std::size_t size = normalisedSize(bytes);
        if (size > bytes.size()) room(size);
    }
    normaliseLineBreaksInPlace(bytes);
    return bytes;
}

}  // namespace

std::string ByteCodec::fromUserText(QString text, const RoomCheck& room) const {
    std::string bytes;
    if (room) {
        ByteCount size;
        encode(text, size, Unwritable::Reference);
        room(size.size);
        bytes.reserve(size.size);
    } else {
        bytes.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    }
    encode(text, bytes, Unwritable::Reference);
    text = QString();
    return withBoxLineBreaks(std::move(bytes), room);
}

std::string ByteCodec::fromUserUtf8(std::string utf8, const RoomCheck& room) const {
    if (tables_) {
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        utf8 = std::string();
        return fromUserText(std::move(text), room);
    }
    return withBoxLineBreaks(utf8AsBytes(std::move(utf8), Unwritable::Reference, room), room);
}

DecodedSlice ByteCodec::decodeSlice(std::string_view bytes, std::size_t from) const {
    DecodedSlice slice;
    slice.from = from;
    slice.text = QString(qsizetype(bytes.size()), Qt::Uninitialized);
    slice.byteOffset.resize(bytes.size() + 1);
    const std::size_t written = decodeInto<true>(
        bytes, reinterpret_cast<char16_t*>(slice.text.data()), slice.byteOffset.data());
    slice.text.truncate(qsizetype(written));
    slice.byteOffset.resize(written + 1);
    slice.byteOffset[written] = std::uint32_t(bytes.size());
    return slice;
}

template <bool kOffsets>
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
                for (std::size_t k = i; k < i + 8; ++k) put(static_cast<char16_t>(bytes[k]), k);
                i += 8;
            }
            if (i == size) break;
        }
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80 && asciiReadsAsAscii) {
            put(byte, i++);
            continue;
        }

        // The code page's own rule says how long the character is, as it
        // says for the caret: the box decodes what it steps over.
        const std::size_t length = page_.characterLength(bytes, i);
        Tables::Read read;
        if (!tables_) {
            if (length > 1) read.first = readUtf8(bytes, i)->codePoint;
        } else {
            read = tables_->read(bytes.substr(i, length));
        }
        if (read.first != Tables::kNone && !isByteStandIn(read.first) && !isByteStandIn(read.second)) {
            putChar(read.first, i);
            if (read.second != 0) putChar(read.second, i);
        } else {
            putStandIns(i, length);
        }
        i += length;
    }
    return w;
}

std::string ByteCodec::fromText(QStringView text) const {
    std::string out;
    out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
    encode(text, out, Unwritable::QuestionMark);
    return out;
}

std::string ByteCodec::fromUtf8(std::string utf8) const {
    return utf8AsBytes(std::move(utf8), Unwritable::QuestionMark, {});
}

std::string ByteCodec::utf8AsBytes(std::string utf8, Unwritable unwritable, const RoomCheck& room) const {
    if (tables_) {
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        std::string out;
        out.reserve(std::size_t(text.size()) + std::size_t(text.size()) / 2);
        encode(text, out, unwritable);
        return out;
    }
    // Qt drops a byte order mark at the start; that, and its reading of
    // bytes that are no UTF-8 (U+FFFD for bad bytes), are left to it. UTF-8
    // starts afresh after each character, so Qt reads the rest from the
    // first bad byte on alone as it would have read it within the whole.
    const bool startsWithByteOrderMark = std::string_view(utf8).starts_with("\xEF\xBB\xBF");
    const std::size_t wellFormed = startsWithByteOrderMark ? 0 : wellFormedUtf8Prefix(utf8);
    if (wellFormed == utf8.size()) return utf8;
    const std::string_view rest = std::string_view(utf8).substr(wellFormed);
    std::string restAsRead;
    encode(QString::fromUtf8(rest.data(), qsizetype(rest.size())), restAsRead, unwritable);
    if (room && wellFormed + restAsRead.size() > utf8.capacity()) room(wellFormed + restAsRead.size());
    utf8.resize(wellFormed);
    return utf8 += restAsRead;
}

template <class Out>
void ByteCodec::encode(QStringView text, Out& out, Unwritable unwritable) const {
    const bool references = unwritable == Unwritable::Reference;
    const bool asciiWritesAsAscii = !tables_ || tables_->asciiWritesAsAscii();
    const char16_t* const units = text.utf16();
    const std::size_t size = std::size_t(text.size());
    std::size_t i = 0;
    while (i < size) {
        if (asciiWritesAsAscii) {
            // A run of ASCII goes out as it is, in one piece.
            std::size_t end = i;
            while (end < size && units[end] < 0x80) ++end;
            if (end > i) {
                if constexpr (std::is_same_v<Out, std::string>) {
                    const std::size_t at = out.size();
                    out.resize(at + (end - i));
                    for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(units[k]);
                } else {
                    out.size += end - i;
                }
                i = end;
                if (i == size) break;
            }
        }
        char32_t c = codePointAt(units, size, i);
        if (isByteStandIn(c)) {
            out.push_back(static_cast<char>(c - kByteStandIn));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {  // half a character
            if (!references) {
                out.push_back('?');
                continue;
            }
            c = kReplacementCharacter;  // as a browser sends it
        }
        if (!tables_) {
            appendUtf8(out, c);
            continue;
        }
        const std::optional<char32_t> next = i < size ? std::optional(peekCodePoint(units, size, i)) : std::nullopt;
        if (tables_->write(c, next, out, references)) codePointAt(units, size, i);  // written with `c`
    }
}

}  // namespace nobr
