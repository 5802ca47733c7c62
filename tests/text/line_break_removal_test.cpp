/*
 * Checks that removeLineBreaks on a TextBuffer and joinLines on a plain string join every line
 * into one and end the text with exactly one CR LF. One table of cases feeds both tests; the
 * buffer test also asks for a single line and that a second join changes nothing. Two more tests
 * cover a very long line and a Big5 text.
 */
#include "text/line_break_removal.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// A test name, the text put in, and the text expected after the join.
struct JoinCase {
    std::string name;
    std::string before;
    std::string after;
};

class RemoveLineBreaks : public testing::TestWithParam<JoinCase> {};

TEST_P(RemoveLineBreaks, JoinsEveryLineAndEndsWithOneCrLf) {
    TextBuffer buffer;
    buffer.replaceSelection(GetParam().before);
    removeLineBreaks(buffer);
    EXPECT_EQ(buffer.wholeText(), GetParam().after);
    EXPECT_EQ(buffer.lineCount(), 1u);

    // Runs on its own output, which must already be the joined form.
    removeLineBreaks(buffer);
    EXPECT_EQ(buffer.wholeText(), GetParam().after) << "joining again changed the text";
}

// What the paste and load commands join before the box takes it.
TEST_P(RemoveLineBreaks, JoinLinesJoinsAStringTheSame) {
    std::string text = GetParam().before;
    joinLines(text);
    EXPECT_EQ(text, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, RemoveLineBreaks,
    testing::Values(
        JoinCase{"TableRow", "<tr>\r\n<td>a</td>\r\n</tr>", "<tr><td>a</td></tr>\r\n"},
        JoinCase{"WordsAreGlued", "foo\r\nbar", "foobar\r\n"},
        JoinCase{"IndentationSurvives", "  <td>\r\n\tx", "  <td>\tx\r\n"},
        JoinCase{"EmptyLinesVanish", "a\r\n\r\nb", "ab\r\n"},
        JoinCase{"EmptyBuffer", "", "\r\n"},
        JoinCase{"TwoFinalBreaks", "a\r\n\r\n", "a\r\n"},
        JoinCase{"OnlyBreaks", "\r\n\r\n\r\n", "\r\n"},
        JoinCase{"LoneCrAndLfStay", "a\nb\r\nc\rd", "a\nbc\rd\r\n"}),
    caseName<JoinCase>);

TEST(RemoveLineBreaks, KeepsALongLineWhole) {
    std::string longLine;
    for (int i = 0; i < 5000; ++i) longLine += "<td>" + std::to_string(i) + "</td>";
    TextBuffer buffer;
    // Loaded this way, the bare LF breaks are joined too, unlike the lone LF that LoneCrAndLfStay
    // keeps.
    buffer.replaceWholeText("<tr>\n" + longLine + "\n</tr>\n");
    removeLineBreaks(buffer);
    EXPECT_EQ(buffer.wholeText(), "<tr>" + longLine + "</tr>\r\n");
}

TEST(RemoveLineBreaks, JoinsATextLoadedInBig5) {
    TextBuffer buffer(CodePage::fromCharset("BIG5"));
    // An LF is no second byte: after a lead byte it is still a line break.
    buffer.replaceWholeText("\xA4\xA4\n\xA4\n\n");
    removeLineBreaks(buffer);
    // The lone A4 lead byte stays, directly before the final CR LF.
    EXPECT_EQ(buffer.wholeText(), "\xA4\xA4\xA4\r\n");
}

}  // namespace
}  // namespace nobr
