// Feeds arbitrary bytes and text through the byte codec in each code page
// and checks that no byte is ever lost or changed, and that what a codec has
// converted before never changes what it converts next.
//
// Input: one byte picks the code page, one where the rest splits into a
// history (converted first by a codec that lives across all inputs) and a
// probe (converted by it and by a fresh codec).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "charset/byte_codec.h"
#include "text/code_page.h"
#include "text/line_breaks.h"

namespace {

using nobr::ByteCodec;
using nobr::CodePage;
using nobr::DecodedSlice;

void require(bool holds) {
    if (!holds) std::abort();
}

// Arbitrary UTF-16 from bytes, two to a unit: lone surrogates, stand-ins,
// characters no code page here can write.
QString utf16From(std::string_view bytes) {
    QString text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                static_cast<unsigned char>(bytes[i + 1]))));
    return text;
}

bool isStandIn(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDCFF; }

// The slice agrees with toText, and each stretch of units that share an
// offset is one character of the text as the code page's rule cuts it:
// stand-ins for its bytes, or exactly what its bytes decode to on their
// own, one code point (two where the charset holds a composed pair).
void checkSlice(const ByteCodec& codec, const CodePage& page, std::string_view bytes) {
    const DecodedSlice slice = codec.decodeSlice(bytes);
    require(slice.text == codec.toText(bytes));
    const auto units = std::size_t(slice.text.size());
    require(slice.byteOffset.size() == units + 1);
    require(slice.byteOffset.front() == 0 && slice.byteOffset.back() == bytes.size());
    for (std::size_t k = 0; k < units;) {
        std::size_t next = k + 1;
        while (next < units && slice.byteOffset[next] == slice.byteOffset[k]) ++next;
        const std::uint32_t from = slice.byteOffset[k], to = slice.byteOffset[next];
        require(from < to);
        const std::string_view character = bytes.substr(from, to - from);
        const QStringView shown = QStringView(slice.text).mid(qsizetype(k), qsizetype(next - k));
        require(character.size() == page.characterLength(bytes, from));
        if (isStandIn(shown[0].unicode())) {
            require(std::size_t(shown.size()) == character.size());
            if (page.isUtf8()) require(character.size() == 1);
            for (std::size_t j = 0; j < character.size(); ++j)
                require(shown[qsizetype(j)].unicode() == 0xDC00 + static_cast<unsigned char>(character[j]));
        } else {
            const qsizetype codePoints = shown.size() - qsizetype(std::count_if(shown.begin(), shown.end(), [](QChar unit) {
                                                            return unit.isLowSurrogate();
                                                        }));
            require(codePoints == 1 || (codePoints == 2 && page.charset() == "BIG5-HKSCS"));
            require(codec.toText(character) == shown);
        }
        k = next;
    }
}

struct Codecs {
    CodePage page;
    ByteCodec used;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const char* const kCharsets[] = {"UTF-8",   "BIG5",   "GBK",        "SJIS",
                                            "EUC-KR",  "GB18030", "BIG5-HKSCS", "EUC-TW"};
    static std::unique_ptr<Codecs> codecs[std::size(kCharsets)];
    const std::size_t which = data[0] % std::size(kCharsets);
    if (!codecs[which]) {
        const CodePage page = CodePage::fromCharset(kCharsets[which]);
        codecs[which] = std::make_unique<Codecs>(Codecs{page, ByteCodec(page)});
    }
    const CodePage& page = codecs[which]->page;
    const ByteCodec& used = codecs[which]->used;

    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t split = rest.size() * data[1] / 256;
    const std::string_view history = rest.substr(0, split);
    const std::string_view probe = rest.substr(split);

    // The history: bytes read, arbitrary text written.
    const QString historyText = utf16From(history);
    (void)used.toText(history);
    (void)used.fromText(historyText);
    (void)used.fromUserText(historyText);
    (void)used.decodeSlice(history);

    const ByteCodec fresh(page);
    const std::string boxBytes = nobr::normaliseLineBreaks(probe);
    const QString probeText = utf16From(probe);

    // No byte lost or changed, NULs included where the text keeps them.
    require(fresh.fromUserText(fresh.toText(boxBytes)) == boxBytes);
    require(fresh.fromText(fresh.toText(probe)) == probe);
    checkSlice(fresh, page, probe);

    // The codec with a history answers exactly as the fresh one.
    require(used.toText(probe) == fresh.toText(probe));
    require(used.fromText(probeText) == fresh.fromText(probeText));
    require(used.fromUserText(probeText) == fresh.fromUserText(probeText));
    const DecodedSlice usedSlice = used.decodeSlice(probe), freshSlice = fresh.decodeSlice(probe);
    require(usedSlice.text == freshSlice.text && usedSlice.byteOffset == freshSlice.byteOffset);
    return 0;
}
