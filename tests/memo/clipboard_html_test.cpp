/*
 * Checks which part of clipboard HTML clipboardHtmlToPaste keeps for pasting: the text between the
 * first StartFragment marker and the EndFragment after it, in any letter case; failing that, the
 * body's content from after its start tag to its end tag or the text's end; failing that, the
 * whole text. A charset meta tag at the very start is also dropped, once. Each parameterised case
 * runs twice, on UTF-16 text and on its UTF-8 bytes, and both must give the same piece.
 */
#include "memo/clipboard/clipboard_html.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// One case: a name that caseName turns into the test's label, the HTML as it sits on the
// clipboard, and the part expected to be pasted.
struct HtmlCase {
    const char* name;
    const char16_t* html;
    const char16_t* taken;
};

class ClipboardHtml : public testing::TestWithParam<HtmlCase> {};

TEST_P(ClipboardHtml, TakesWhatTheSourceMeantToCopy) {
    // The UTF-16 path returns a view, turned into a string only to compare it.
    EXPECT_EQ(clipboardHtmlToPaste(QStringView(GetParam().html)).toString(), QString::fromUtf16(GetParam().taken));
    // The same among the bytes, as they came.
    const QByteArray bytes = QString::fromUtf16(GetParam().html).toUtf8();
    // The byte path gets the same case as UTF-8 and is read while `bytes` is still in scope, since
    // the string_view it returns can point into them. Decoding the result back lets one UTF-16
    // expectation serve both paths.
    const std::string_view taken = clipboardHtmlToPaste(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    EXPECT_EQ(QString::fromUtf8(taken.data(), qsizetype(taken.size())), QString::fromUtf16(GetParam().taken));
}

// Big5 bytes with no charset of their own: a second byte is never '<' nor
// '>' there, so the markers found among the bytes are the text's.
TEST(ClipboardHtmlBytes, TakesTheBodyOfBig5) {
    EXPECT_EQ(clipboardHtmlToPaste(std::string_view("<html><body>\xAB\x7E\xA5\x5C</body></html>")), "\xAB\x7E\xA5\x5C");
}

// Cases cover the markers, the body, the leading meta tag and plain markup, plus near misses such
// as "<bodyguard>" or "body" inside a style rule that must not be taken for them.
INSTANTIATE_TEST_SUITE_P(
    ClipboardHtml, ClipboardHtml,
    testing::Values(
        // The markers win over the body they stand in.
        HtmlCase{"MarkedFragment",
                 u"<html>\r\n<body>\r\n<!--StartFragment--><table>\r\n<tr><td>1</td></tr></table><!--EndFragment-->\r\n"
                 u"</body>\r\n</html>",
                 u"<table>\r\n<tr><td>1</td></tr></table>"},
        HtmlCase{"MarkersInAnyCase", u"x<!--startfragment-->a<!--ENDFRAGMENT-->y", u"a"},
        HtmlCase{"EmptyFragment", u"<body>b<!--StartFragment--><!--EndFragment--></body>", u""},
        // Only the first fragment: a second pair is part of it.
        HtmlCase{"FirstStartToTheEndAfterIt", u"<!--EndFragment-->a<!--StartFragment-->b<!--EndFragment-->c",
                 u"b"},
        HtmlCase{"StartWithoutEndTakesTheBody", u"<body><!--StartFragment-->a</body>", u"<!--StartFragment-->a"},
        HtmlCase{"BodyWithAttributesAndWhitespaceKept",
                 u"<html><head><title>t</title></head>"
                 u"<BODY LANG=\"zh-TW\" DIR=\"LTR\">\n<table>\n</table>\n</BODY>\n</html>\n",
                 u"\n<table>\n</table>\n"},
        HtmlCase{"BodyWithoutItsEndTag", u"<body>\n<p>a", u"\n<p>a"},
        HtmlCase{"NotABodyTag", u"<bodyguard>a</bodyguard>", u"<bodyguard>a</bodyguard>"},
        HtmlCase{"BodyMentionedInTheHeadIsNoBody",
                 u"<head><style>body{margin:0}</style></head><body class=x>a</body>", u"a"},
        // What browsers on Linux write: their own <meta>, then the markup.
        HtmlCase{"ChromiumMetaDropped", u"<meta charset='utf-8'><table><tr><td>a</td></tr></table>",
                 u"<table><tr><td>a</td></tr></table>"},
        HtmlCase{"HttpEquivMetaDropped",
                 u"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><b>a</b>\n", u"<b>a</b>\n"},
        HtmlCase{"MetaInTheFragmentDropped", u"<!--StartFragment--><META CHARSET=\"utf-8\">a<!--EndFragment-->",
                 u"a"},
        HtmlCase{"OnlyTheFirstMetaDropped", u"<meta charset=utf-8><meta charset=utf-8>a", u"<meta charset=utf-8>a"},
        HtmlCase{"MetaWithoutCharsetKept", u"<meta name=\"generator\"><b>a</b>", u"<meta name=\"generator\"><b>a</b>"},
        HtmlCase{"MetaNotAtTheStartKept", u" <meta charset=utf-8>a", u" <meta charset=utf-8>a"},
        HtmlCase{"CharsetAfterTheMetaKept", u"<meta name=x><p>charset</p>", u"<meta name=x><p>charset</p>"},
        HtmlCase{"UnclosedMetaKept", u"<meta charset=utf-8", u"<meta charset=utf-8"},
        HtmlCase{"PlainMarkupWhole", u"<tr>\n  <td style=\"color:red\">\u4E2D</td>\n</tr>",
                 u"<tr>\n  <td style=\"color:red\">\u4E2D</td>\n</tr>"},
        HtmlCase{"Empty", u"", u""}),
    caseName<HtmlCase>);

}  // namespace
}  // namespace nobr
