#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <optional>

#include "case_name.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(NOBR_TEST_FIXTURES "/clipboard_html/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Both flavours, as a spreadsheet or a browser offers them.
void offer(const QByteArray& html, const QByteArray& plain) {
    auto* offered = new QMimeData;
    offered->setData(QStringLiteral("text/html"), html);
    offered->setData(QStringLiteral("text/plain"), plain);
    QApplication::clipboard()->setMimeData(offered);
}

// The window with its text box's menu, as the user opens it.
class HtmlPaste : public test::FormTest {
protected:
    ~HtmlPaste() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    QAction* htmlEntry() {
        TMemo* memo = form.ui.Memo1;
        const QPoint at = memo->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu ? menu->findChild<QAction*>(QStringLiteral("edit-paste-html")) : nullptr;
    }

    // Chooses the entry as a click on it does: the menu closes, then the
    // window pastes.
    void chooseHtmlEntry() {
        QAction* entry = htmlEntry();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        QApplication::activePopupWidget()->close();
        QCoreApplication::processEvents();
    }
};

struct SourceCase {
    const char* name;
    const char* fixture;  // in tests/fixtures/clipboard_html, .html and .txt
    std::string joined;   // what the entry leaves in the box
};

class HtmlPasteFrom : public HtmlPaste, public testing::WithParamInterface<SourceCase> {};

TEST_P(HtmlPasteFrom, JoinsTheCopiedTableWhilePasteStillTakesThePlainText) {
    const QString name = QString::fromLatin1(GetParam().fixture);
    offer(fixture(name + ".html"), fixture(name + ".txt"));
    form.ui.Memo1->replaceWholeText("what was there before\r\n");

    chooseHtmlEntry();
    EXPECT_EQ(text(), GetParam().joined);
    EXPECT_EQ(form.ui.Memo1->lineCount(), 1u);
    chooseHtmlEntry();
    EXPECT_EQ(text(), GetParam().joined) << "a second paste gave another text";

    click(form.ui.Button4);
    EXPECT_EQ(text(), "\xE5\x93\x81\xE5\x90\x8D\t\xE6\x95\xB8\xE9\x87\x8F\xE8\x98\x8B\xE6\x9E\x9C\t3\r\n")
        << "the paste command took something else than the plain text";
}

INSTANTIATE_TEST_SUITE_P(
    HtmlPaste, HtmlPasteFrom,
    testing::Values(
        // No fragment markers: the body's content, whitespace and the
        // program's own comment included.
        SourceCase{"LibreOfficeCalc", "libreoffice_calc",
                   "<table cellspacing=\"0\" border=\"0\">\t<colgroup span=\"2\" width=\"85\"></colgroup>\t<tr>"
                   "\t\t<td height=\"17\" align=\"left\">\xE5\x93\x81\xE5\x90\x8D</td>"
                   "\t\t<td align=\"left\">\xE6\x95\xB8\xE9\x87\x8F</td>\t</tr>\t<tr>"
                   "\t\t<td height=\"17\" align=\"left\">\xE8\x98\x8B\xE6\x9E\x9C</td>"
                   "\t\t<td align=\"right\" sdval=\"3\" sdnum=\"1028;\">3</td>\t</tr></table>"
                   "<!-- ************************************************************************** -->\r\n"},
        SourceCase{"Firefox", "firefox",
                   "<table>  <tbody><tr>    <td>\xE5\x93\x81\xE5\x90\x8D</td>    <td>\xE6\x95\xB8\xE9\x87\x8F</td>"
                   "  </tr>  <tr>    <td>\xE8\x98\x8B\xE6\x9E\x9C</td>    <td>3</td>  </tr></tbody></table>\r\n"},
        // The NUL after the markup ends the text, as it ends any pasted text.
        SourceCase{"Chromium", "chromium",
                   "<table style=\"color: rgb(0, 0, 0); font-family: &quot;Noto Sans CJK TC&quot;;\"><tbody><tr>"
                   "<td>\xE5\x93\x81\xE5\x90\x8D</td><td>\xE6\x95\xB8\xE9\x87\x8F</td></tr><tr>"
                   "<td>\xE8\x98\x8B\xE6\x9E\x9C</td><td>3</td></tr></tbody></table>\r\n"},
        SourceCase{"ChromiumOnWindowsWithFragmentMarkers", "chromium_windows",
                   "<table style=\"color: rgb(0, 0, 0);\"><tbody><tr>"
                   "<td>\xE5\x93\x81\xE5\x90\x8D</td><td>\xE6\x95\xB8\xE9\x87\x8F</td></tr><tr>"
                   "<td>\xE8\x98\x8B\xE6\x9E\x9C</td><td>3</td></tr></tbody></table>\r\n"}),
    caseName<SourceCase>);

TEST_F(HtmlPaste, OnlyPlainTextLeavesTheEntryDisabled) {
    QApplication::clipboard()->setText(QStringLiteral("a\tb\n"));
    QAction* entry = htmlEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_EQ(entry->text(), QString::fromUtf8("貼上表格的 HTML(&H)"));
}

TEST_F(HtmlPaste, OnlyHtmlLeavesPasteToThePlainText) {
    auto* offered = new QMimeData;
    offered->setHtml(QStringLiteral("<b>x</b>"));
    QApplication::clipboard()->setMimeData(offered);
    form.ui.Memo1->replaceWholeText("before");
    click(form.ui.Button4);
    EXPECT_EQ(text(), "\r\n");
    chooseHtmlEntry();
    EXPECT_EQ(text(), "<b>x</b>\r\n");
}

// What the HTML's bytes are read as: what it says it is written in, as Qt
// reads it; else UTF-8 where they are UTF-8; else the bytes as they are,
// read in the locale's charset as a file is, never replaced.
struct CharsetCase {
    const char* name;
    QByteArray html;
    std::string joined;
};

class HtmlCharset : public HtmlPaste, public testing::WithParamInterface<CharsetCase> {};

TEST_P(HtmlCharset, IsReadAsTheHtmlSaysOrKeptAsItsBytes) {
    offer(GetParam().html, "plain");
    form.ui.Memo1->replaceWholeText("before");
    chooseHtmlEntry();
    EXPECT_EQ(text(), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    HtmlPaste, HtmlCharset,
    testing::Values(
        // Big5's 品 and 𡋗 (AB 7E, then 88 40 of Big5-HKSCS) with no <meta>.
        CharsetCase{"UndeclaredBig5Kept", "<td>\xAB\x7E</td>\n<td>\x88\x40</td>",
                    "<td>\xAB\x7E</td><td>\x88\x40</td>\r\n"},
        CharsetCase{"UndeclaredUtf8", "<td>\xE5\x93\x81</td>\n", "<td>\xE5\x93\x81</td>\r\n"},
        CharsetCase{"UndeclaredLatin1Kept", "<td>caf\xE9</td>", "<td>caf\xE9</td>\r\n"},
        // A byte order mark says UTF-16.
        CharsetCase{"Utf16ByItsByteOrderMark", QByteArray("\xFF\xFE<\0b\0>\0\xC1\x54<\0/\0b\0>\0", 18),
                    "<b>\xE5\x93\x81</b>\r\n"},
        // Said to be UTF-8 and not: Qt's reading of it, as before.
        CharsetCase{"DeclaredUtf8ReadAsQtReadsIt", "<meta charset=\"utf-8\"><td>\xAB\x7E</td>",
                    "<td>\xEF\xBF\xBD~</td>\r\n"}),
    caseName<CharsetCase>);

// The entry was chosen while the clipboard held HTML; once it holds none,
// its owner having gone with it, that is a failure, and nothing changes.
TEST_F(HtmlPaste, NoHtmlLeftFailsAndChangesNothing) {
    form.ui.Memo1->replaceWholeText("before");
    QApplication::clipboard()->setText(QStringLiteral("a\tb\n"));
    const auto box = test::answeringMessageBox([&] {
        emit form.ui.Memo1->htmlPasteChosen();
        QCoreApplication::processEvents();
    });
    ASSERT_TRUE(box.has_value()) << "no message";
    EXPECT_EQ(box->text, QStringLiteral("Cannot read the clipboard."));
    EXPECT_EQ(text(), "before");
}

// The HTML goes in as the locale's bytes, as any pasted text does: the
// no-break space Big5 has no place for as its numeric character reference.
TEST(HtmlPasteInLocale, Big5) {
    TForm1 form(CodePage::fromCharset("BIG5"));
    auto* offered = new QMimeData;
    offered->setHtml(QString::fromUtf8("<meta charset='utf-8'><td>中文</td>\n<td>\u00A0</td>"));
    QApplication::clipboard()->setMimeData(offered);
    form.Memo1PasteHtml();
    EXPECT_EQ(form.ui.Memo1->wholeText(), "<td>\xA4\xA4\xA4\xE5</td><td>&#160;</td>\r\n");
}

}  // namespace
}  // namespace nobr
