#include "text/charset_converter.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace nobr {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Code points travel as UTF-32LE, written out byte by byte so that the
// machine's own byte order never matters.
void putUtf32(char32_t c, char* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
}

char32_t getUtf32(const char* in) {
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(in[i]);
    return c;
}

struct Converted {
    CharsetConverter::Reading reading = CharsetConverter::Reading::Invalid;
    std::size_t length = 0;     // bytes written to `out`
    std::size_t heldBack = 0;   // of them, written only by the flush
};

// Converts `in` whole with `converter` from its initial state, and flushes
// what a charset keeps back (Big5-HKSCS holds a letter until it knows
// whether a combining mark follows).
Converted convert(iconv_t converter, std::string_view in, char* out, std::size_t room) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* from = const_cast<char*>(in.data());  // iconv's signature; it does not write there
    std::size_t left = in.size();
    char* to = out;
    std::size_t free = room;
    Converted result;
    if (iconv(converter, &from, &left, &to, &free) == kFailed || left != 0) {
        result.reading = errno == EINVAL ? CharsetConverter::Reading::Incomplete : CharsetConverter::Reading::Invalid;
    } else {
        const std::size_t before = free;
        if (iconv(converter, nullptr, nullptr, &to, &free) != kFailed) {
            result.reading = CharsetConverter::Reading::Characters;
            result.heldBack = before - free;
        }
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    result.length = room - free;
    return result;
}

}  // namespace

CharsetConverter::CharsetConverter(const std::string& charset)
    : reader_(iconv_open("UTF-32LE", charset.c_str())), writer_(iconv_open(charset.c_str(), "UTF-32LE")) {}

CharsetConverter::~CharsetConverter() {
    if (reader_ != kNoConverter) iconv_close(reader_);
    if (writer_ != kNoConverter) iconv_close(writer_);
}

bool CharsetConverter::isValid() const { return reader_ != kNoConverter && writer_ != kNoConverter; }

CharsetConverter::Reading CharsetConverter::classify(std::string_view bytes) const {
    if (!isValid() || bytes.empty()) return Reading::Invalid;
    std::array<char, 64> out;
    const Converted converted = convert(reader_, bytes, out.data(), out.size());
    // A shift sequence reads whole but stands for no character.
    if (converted.reading == Reading::Characters && converted.length == 0) return Reading::Invalid;
    return converted.reading;
}

std::optional<std::u32string> CharsetConverter::read(std::string_view bytes) const {
    if (!isValid() || bytes.empty()) return std::nullopt;
    std::array<char, 64> out;
    const Converted converted = convert(reader_, bytes, out.data(), out.size());
    if (converted.reading != Reading::Characters || converted.length == 0 || converted.length % 4 != 0)
        return std::nullopt;
    std::u32string characters;
    for (std::size_t at = 0; at < converted.length; at += 4) characters += getUtf32(out.data() + at);
    return characters;
}

std::optional<CharsetConverter::Written> CharsetConverter::write(std::u32string_view run) const {
    if (!isValid() || run.empty()) return std::nullopt;
    std::string in(run.size() * 4, '\0');
    for (std::size_t i = 0; i < run.size(); ++i) putUtf32(run[i], in.data() + 4 * i);
    std::string out(16 * run.size(), '\0');
    const Converted converted = convert(writer_, in, out.data(), out.size());
    if (converted.reading != Reading::Characters || converted.length == 0) return std::nullopt;
    out.resize(converted.length);
    return Written{std::move(out), converted.heldBack > 0};
}

}  // namespace nobr
