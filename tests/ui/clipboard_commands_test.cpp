#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "case_name.h"
#include "ui/form_fixture.h"

namespace nobr {
namespace {

class ClipboardCommands : public test::FormTest {
protected:
    QClipboard* clipboard() { return QApplication::clipboard(); }
};

struct PasteCase {
    const char* name;
    QString clipboard;
    std::string joined;
};

class Paste : public ClipboardCommands, public testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, ReplacesTheTextWithTheClipboardsJoined) {
    form.ui.Memo1->replaceWholeText("what was there before\r\n");
    clipboard()->setText(GetParam().clipboard);
    click(form.ui.Button4);
    EXPECT_EQ(text(), GetParam().joined);
    click(form.ui.Button4);
    EXPECT_EQ(text(), GetParam().joined) << "a second paste gave another text";
}

INSTANTIATE_TEST_SUITE_P(
    ClipboardCommands, Paste,
    testing::Values(
        PasteCase{"CrLfTable", "<table>\r\n<tr><td>1</td></tr>\r\n</table>\r\n",
                  "<table><tr><td>1</td></tr></table>\r\n"},
        // Text on the clipboard here mostly breaks its lines with LF alone.
        PasteCase{"LfTable", "<table>\n  <tr>\n</table>\n", "<table>  <tr></table>\r\n"},
        PasteCase{"CrOnly", "a\rb\r", "ab\r\n"},
        PasteCase{"EmptyLinesVanish", "a\n\n\nb", "ab\r\n"},
        PasteCase{"Empty", "", "\r\n"},
        PasteCase{"ChineseAndNoBreakSpace", QString::fromUtf8("<td>中文\u00A0</td>\n<td>x</td>"),
                  "<td>\xE4\xB8\xAD\xE6\x96\x87\xC2\xA0</td><td>x</td>\r\n"},
        PasteCase{"TextEndsAtNul", QString("ab") + QChar(0) + "cd", "ab\r\n"}),
    caseName<PasteCase>);

TEST_F(ClipboardCommands, PasteWithNoTextOnTheClipboardLeavesOneLineBreak) {
    form.ui.Memo1->replaceWholeText("before");
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard()->setMimeData(image);
    click(form.ui.Button4);
    EXPECT_EQ(text(), "\r\n");
}

TEST_F(ClipboardCommands, CopyAfterPasteGivesTheJoinedTextWithItsCrLf) {
    clipboard()->setText("<tr>\r\n<td>a</td>\r\n</tr>\r\n");
    click(form.ui.Button4);
    clipboard()->clear();
    click(form.ui.Button5);
    EXPECT_EQ(clipboard()->text(), "<tr><td>a</td></tr>\r\n");
    // Copy changes nothing else and leaves everything selected.
    EXPECT_EQ(text(), "<tr><td>a</td></tr>\r\n");
    EXPECT_EQ(form.ui.Memo1->selectedText(), text());
}

TEST_F(ClipboardCommands, CopyOfAnEmptyBoxEmptiesTheClipboard) {
    clipboard()->setText("old");
    click(form.ui.Button5);
    EXPECT_EQ(clipboard()->text(), "");
}

}  // namespace
}  // namespace nobr
