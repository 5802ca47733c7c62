// Run under the Big5 locale NOBR_LOCALE_CHARSET names (see with-locale): a
// table copied from a browser holds characters Big5 has no place for
// (Latin-1 letters, a Greek letter with its tonos, Hangul, an emoji, an
// ideograph of the supplementary plane). Whichever way it comes in, each
// comes in as a numeric character reference, which a forum shows as the
// character, never as '?'; what Big5 holds comes in as Big5, and a file's
// bytes and HTML's undeclared bytes stay the bytes they are.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <string>

#include "case_name.h"
#include "text/code_page.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

const CodePage& localeCharset() {
    static const CodePage page = systemCodePage();
    return page;
}

// "Café ß / 😀 𠀋 한국 Ωμέγα" in a cell; Ω μ γ α are Big5's A3 5B, A3 67,
// A3 5E, A3 5C.
const QString kCell = QString::fromUtf8("<td>Caf\u00E9 \u00DF / \U0001F600 \U0002000B \uD55C\uAD6D "
                                        "\u03A9\u03BC\u03AD\u03B3\u03B1</td>");
const std::string kCellInBig5 =
    "<td>Caf&#233; &#223; / &#128512; &#131083; &#54620;&#44397; \xA3\x5B\xA3\x67&#941;\xA3\x5E\xA3\x5C</td>";

class References : public testing::Test {
public:
    References() : form(localeCharset()) {}
    TMemo* memo() { return form.ui.Memo1; }
    void clickPaste() { QTest::mouseClick(form.ui.Button4, Qt::LeftButton); }

protected:
    test::ShownForm form;
};

TEST_F(References, RunInTheLocaleTheyAreMeantFor) {
    EXPECT_EQ(localeCharset().charset(), qEnvironmentVariable("NOBR_LOCALE_CHARSET").toStdString());
}

// Each way text comes in from outside, the cell then a line break.
struct WayIn {
    const char* name;
    std::function<void(References&, TMemo*)> bringIn;
    bool joined;  // the command joins the lines
};

void offerHtml(const QByteArray& html) {
    auto* offered = new QMimeData;
    offered->setData(QStringLiteral("text/html"), html);
    offered->setText(QStringLiteral("plain"));
    QApplication::clipboard()->setMimeData(offered);
}

void chooseHtmlEntry(TMemo* memo) {
    emit memo->htmlPasteChosen();
    QApplication::processEvents();
}

class ComesIn : public References, public testing::WithParamInterface<WayIn> {};

TEST_P(ComesIn, WithEachCharacterBig5CannotHoldAsItsReference) {
    GetParam().bringIn(*this, memo());
    QApplication::processEvents();
    EXPECT_EQ(memo()->wholeText(), kCellInBig5 + "\r\n" + (GetParam().joined ? "" : "x"));
}

INSTANTIATE_TEST_SUITE_P(
    References, ComesIn,
    testing::Values(
        WayIn{"PasteCommand",
              [](References& test, TMemo*) {
                  QApplication::clipboard()->setText(kCell + "\n");
                  test.clickPaste();
              },
              true},
        WayIn{"HtmlEntryDeclaringUtf8",
              [](References&, TMemo* memo) {
                  offerHtml("<meta charset='utf-8'>" + (kCell + "\n").toUtf8());
                  chooseHtmlEntry(memo);
              },
              true},
        WayIn{"HtmlEntryUndeclaredUtf8",
              [](References&, TMemo* memo) {
                  offerHtml((kCell + "\n").toUtf8());
                  chooseHtmlEntry(memo);
              },
              true},
        WayIn{"CtrlV",
              [](References&, TMemo* memo) {
                  QApplication::clipboard()->setText(kCell + "\nx");
                  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
              },
              false},
        WayIn{"Drop",
              [](References&, TMemo* memo) {
                  QMimeData dragged;
                  dragged.setText(kCell + "\nx");
                  QWidget* target = memo->viewport();
                  const QPointF at(target->rect().center());
                  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
                  QApplication::sendEvent(target, &enter);
                  QDropEvent dropped(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
                  QApplication::sendEvent(target, &dropped);
              },
              false},
        WayIn{"InputMethodCommit",
              [](References&, TMemo* memo) {
                  QInputMethodEvent committing;
                  committing.setCommitString(kCell + "\nx");
                  QApplication::sendEvent(memo, &committing);
              },
              false},
        WayIn{"Typed",
              [](References&, TMemo* memo) {
                  // A character at a time, as a keyboard layout types them.
                  const QList<uint> characters = (kCell).toUcs4();
                  for (const uint c : characters) {
                      const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
                      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                      QApplication::sendEvent(memo, &press);
                  }
                  QTest::keyClick(memo, Qt::Key_Return);
                  QTest::keyClick(memo, Qt::Key_X, Qt::NoModifier);
              },
              false}),
    caseName<WayIn>);

// HTML that says nothing of its charset and is not UTF-8: its bytes are the
// locale's, as a file's are. 品 is Big5's AB 7E.
TEST_F(References, UndeclaredBig5HtmlKeepsItsBytes) {
    offerHtml("<td>\xAB\x7E</td>\n<td>?</td>");
    chooseHtmlEntry(memo());
    EXPECT_EQ(memo()->wholeText(), "<td>\xAB\x7E</td><td>?</td>\r\n");
}

// HTML that names its charset is read in it, and goes into Big5 with
// references for what Big5 cannot hold.
TEST_F(References, HtmlDeclaringBig5IsReadAsBig5) {
    offerHtml("<meta http-equiv=\"content-type\" content=\"text/html; charset=big5\"><td>\xAB\x7E\xA3\x5B</td>");
    chooseHtmlEntry(memo());
    EXPECT_EQ(memo()->wholeText(), "<td>\xAB\x7E\xA3\x5B</td>\r\n");
}

// A file is bytes: a '?' and a reference's text in it stay as they are.
TEST_F(References, AFilesBytesStayAsTheyAre) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.htm"));
    std::ofstream(path.toStdString(), std::ios::binary) << "<td>?&#233;\xAB\x7E\xFF</td>\n";
    form.openFile(path.toStdString());
    EXPECT_EQ(memo()->wholeText(), "<td>?&#233;\xAB\x7E\xFF</td>\r\n");
}

}  // namespace
}  // namespace nobr
