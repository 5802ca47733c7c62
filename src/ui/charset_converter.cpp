#include "ui/charset_converter.h"

#include <array>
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

// Converts `in` whole with `converter` from its initial state, and flushes
// what a stateful charset keeps back (Big5-HKSCS holds a letter until it
// knows whether a combining mark follows). Nothing unless all of `in` was
// converted and the result fits in `out`.
std::optional<std::size_t> convert(iconv_t converter, std::string_view in, char* out, std::size_t room) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* from = const_cast<char*>(in.data());  // iconv's signature; it does not write there
    std::size_t left = in.size();
    char* to = out;
    std::size_t free = room;
    const bool converted = iconv(converter, &from, &left, &to, &free) != kFailed && left == 0 &&
                           iconv(converter, nullptr, nullptr, &to, &free) != kFailed;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (!converted) return std::nullopt;
    return room - free;
}

}  // namespace

CharsetConverter::CharsetConverter(const std::string& charset)
    : reader_(iconv_open("UTF-32LE", charset.c_str())), writer_(iconv_open(charset.c_str(), "UTF-32LE")) {}

CharsetConverter::~CharsetConverter() {
    if (reader_ != kNoConverter) iconv_close(reader_);
    if (writer_ != kNoConverter) iconv_close(writer_);
}

bool CharsetConverter::isValid() const { return reader_ != kNoConverter && writer_ != kNoConverter; }

std::optional<char32_t> CharsetConverter::read(std::string_view bytes) const {
    if (!isValid() || bytes.empty()) return std::nullopt;
    std::array<char, 16> out;
    const auto length = convert(reader_, bytes, out.data(), out.size());
    if (length != 4) return std::nullopt;
    return getUtf32(out.data());
}

std::optional<std::string> CharsetConverter::write(char32_t c) const {
    if (!isValid()) return std::nullopt;
    std::array<char, 4> in;
    putUtf32(c, in.data());
    std::array<char, 16> out;
    const auto length = convert(writer_, std::string_view(in.data(), in.size()), out.data(), out.size());
    if (!length || *length == 0) return std::nullopt;
    return std::string(out.data(), *length);
}

}  // namespace nobr
