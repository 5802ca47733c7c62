#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace nobr {

// Turns the bytes of a text into what the text box shows and back, without
// losing a byte. Characters of the code page show as themselves; a byte that
// is no character of it (Big5 on a UTF-8 system, a cut-off sequence, a lead
// byte whose next byte cannot be a second byte) and a character the box
// would take for a paragraph break show as a stand-in from U+DC00..U+DCFF,
// one per byte, which turns back into that same byte. Every answer depends
// on the text converted alone, never on what the codec converted before.
class ByteCodec {
public:
    explicit ByteCodec(const CodePage& page = CodePage::utf8());
    ~ByteCodec();
    ByteCodec(ByteCodec&&) noexcept;
    ByteCodec& operator=(ByteCodec&&) noexcept;

    // CR LF, a lone CR and a lone LF each become '\n', the box's line break.
    QString toBox(std::string_view bytes) const;
    // '\n' and U+2029 (the box's paragraph separator) become CR LF. A
    // character the code page cannot write becomes '?'.
    std::string fromBox(QStringView text) const;
    void appendFromBox(QStringView text, std::string& out) const;

    // The same for plain text such as the clipboard's, where CR and LF are
    // the characters they are on both sides.
    QString toText(std::string_view bytes) const;
    std::string fromText(QStringView text) const;
    // Plain text given as UTF-8 bytes (as the X clipboard gives it): the
    // same bytes as fromText(QString::fromUtf8(utf8)), but when the code
    // page is UTF-8 its well-formed start is taken as it is, so that the
    // common paste makes no UTF-16 copy of the text.
    std::string fromUtf8(std::string utf8) const;

    // A slice of the text decoded for drawing, as toText decodes it (CR and
    // LF stay themselves), with where each UTF-16 unit's bytes begin:
    // `byteOffset` has one entry per unit plus one for the end, each an
    // offset into the slice; the units of one character share its offset
    // (a lead byte and second byte that make no character show as two
    // stand-ins, both at the pair's offset). Meant for the few hundred bytes
    // around what is drawn, not for a whole text.
    struct Slice {
        QString text;
        std::vector<std::uint32_t> byteOffset;
    };
    Slice decodeSlice(std::string_view bytes) const;

    class Tables;  // how a code page other than UTF-8 is read and written

private:
    QString decode(std::string_view bytes, bool boxBreaks) const;
    // Writes the UTF-16 units of `bytes` to `units` (room for one per byte)
    // and, when asked, where each one's bytes begin; returns how many.
    template <bool kBoxBreaks, bool kOffsets>
    std::size_t decodeInto(std::string_view bytes, char16_t* units, std::uint32_t* offsets) const;
    void encode(QStringView text, bool boxBreaks, std::string& out) const;

    CodePage page_;
    std::unique_ptr<Tables> tables_;
};

}  // namespace nobr
