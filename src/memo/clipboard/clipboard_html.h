#pragma once

#include <QStringView>

#include <string_view>

namespace nobr {

// The part of a clipboard's text/html that a table's user means to post.
// Browsers and office programs put more than the copied table there: on
// Windows a whole page that marks the copied part with <!--StartFragment-->
// and <!--EndFragment-->, LibreOffice a whole page with the table in its
// <body>, browsers on Linux the table after a <meta charset> of their own.
// So: the marked fragment, else the body's content, else all of it; a <meta>
// naming the charset at its very start is dropped, as the charset is no
// longer the HTML's own once it is pasted. Nothing else is touched: the
// markup, its attributes and its whitespace stay as they are.
QStringView clipboardHtmlToPaste(QStringView html);
// The same on the HTML's bytes, as they came: every marker is ASCII, and in
// no charset a locale may have is '<' the second byte of a character, so a
// marker found among the bytes is a marker of the text.
std::string_view clipboardHtmlToPaste(std::string_view html);

}  // namespace nobr
