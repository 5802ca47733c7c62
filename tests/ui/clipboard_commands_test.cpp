#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <clocale>
#include <optional>

#include "case_name.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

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

// The window as it starts under a locale of another character set, its
// texts going in and out through the clipboard and a file.
class ClipboardInLocale : public testing::Test {
protected:
    void start(const CodePage& page) { form.emplace(page); }

    std::string paste(const QString& clipboardText) {
        QApplication::clipboard()->setText(clipboardText);
        QTest::mouseClick(form->ui.Button4, Qt::LeftButton);
        return form->ui.Memo1->wholeText();
    }

    QString copy() {
        QApplication::clipboard()->clear();
        QTest::mouseClick(form->ui.Button5, Qt::LeftButton);
        return QApplication::clipboard()->text();
    }

    // Saves the text through the save dialog and reads back the file.
    std::string saved() {
        const QString file = folder.filePath("saved.htm");
        const auto dialog = test::answeringFileDialog([&] { QTest::mouseClick(form->ui.Button3, Qt::LeftButton); }, file);
        EXPECT_TRUE(dialog.has_value()) << "no save dialog opened";
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly)) return "(not saved)";
        return written.readAll().toStdString();
    }

    QTemporaryDir folder;
    std::optional<test::ShownForm> form;
};

// The no-break space a browser copies for &nbsp; has no Big5 character: it
// comes in as its numeric character reference, and everything pasted after
// it comes through exactly.
TEST_F(ClipboardInLocale, Big5AfterACharacterItCannotHold) {
    start(CodePage::fromCharset("BIG5"));
    EXPECT_EQ(paste(QString::fromUtf8("a\u00A0b")), "a&#160;b\r\n");
    const std::string table = "<table><tr><td>Hello</td></tr></table>\r\n";
    EXPECT_EQ(paste(QString::fromUtf8("<table>\n<tr><td>Hello</td></tr>\n</table>\n")), table);
    EXPECT_EQ(copy(), QString::fromStdString(table));
    EXPECT_EQ(saved(), table);
    EXPECT_EQ(paste(QString::fromUtf8("<td>中文</td>\n")), "<td>\xA4\xA4\xA4\xE5</td>\r\n");
    EXPECT_EQ(copy(), QString::fromUtf8("<td>中文</td>\r\n"));
}

// Under LANG=C the text is UTF-8, as Qt takes it: an accented letter goes
// in and out as itself, and a file loaded afterwards is saved unchanged.
TEST_F(ClipboardInLocale, CLocaleAfterAnAccentedLetter) {
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    const CodePage cLocale = systemCodePage();
    if (before.isNull()) qunsetenv("LC_ALL");
    else qputenv("LC_ALL", before);
    std::setlocale(LC_CTYPE, "");
    start(cLocale);

    EXPECT_EQ(paste(QString::fromUtf8("café\n")), "caf\xC3\xA9\r\n");
    EXPECT_EQ(copy(), QString::fromUtf8("café\r\n"));
    const QString file = folder.filePath("page.htm");
    {
        QFile page(file);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<b>x</b>\n");
    }
    const auto dialog = test::answeringFileDialog([&] { QTest::mouseClick(form->ui.Button1, Qt::LeftButton); }, file);
    ASSERT_TRUE(dialog.has_value()) << "no open dialog opened";
    EXPECT_EQ(form->ui.Memo1->wholeText(), "<b>x</b>\r\n");
    EXPECT_EQ(saved(), "<b>x</b>\r\n");
}

}  // namespace
}  // namespace nobr
