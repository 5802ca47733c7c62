#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <vector>

#include "case_name.h"
#include "fixed_memory.h"
#include "text/memory_budget.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// Drops `data` in the middle of the text box, as a file manager would.
void drop(TForm1& form, QMimeData* data) {
    QWidget* target = form.ui.Memo1->viewport();
    const QPointF at(target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    delete data;
}

QMimeData* urls(const QList<QUrl>& list) {
    auto* data = new QMimeData;
    data->setUrls(list);
    return data;
}

// What the event loop does next: a dropped file is loaded then.
void letTheDropFinish() { QCoreApplication::processEvents(); }

class Drop : public test::FormTest {
protected:
    QString file(const char* name, const std::string& content) {
        const QString path = folder.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << content;
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(Drop, ADroppedFileIsLoadedJoinedAndOfferedOnceTheDropIsOver) {
    form.ui.Memo1->replaceWholeText("before");
    const QString path = file("page.htm", "<tr>\n<td>a</td>\n</tr>\n");
    drop(form, urls({QUrl::fromLocalFile(path)}));
    EXPECT_EQ(text(), "before") << "loaded inside the drop";
    letTheDropFinish();
    EXPECT_EQ(text(), "<tr><td>a</td></tr>\r\n");
    EXPECT_EQ(form.SaveDialog1.fileName(), path.toStdString());
    EXPECT_EQ(form.OpenDialog1.fileName(), path.toStdString());
}

// A file manager names a dropped file by its bytes, percent-encoded: names
// in Big5 from an old archive, or bytes of no charset at all, are the
// file's name all the same.
struct DroppedNameCase {
    const char* name;
    std::string fileName;
};

void PrintTo(const DroppedNameCase& dropped, std::ostream* out) { *out << dropped.name; }

class DroppedName : public Drop, public testing::WithParamInterface<DroppedNameCase> {
protected:
    // QTemporaryDir reads names as UTF-8 and so cannot remove these.
    ~DroppedName() override {
        for (const auto& item : std::filesystem::directory_iterator(folder.path().toStdString()))
            std::filesystem::remove(item.path());
    }
};

TEST_P(DroppedName, IsTheFilesNameByteForByte) {
    const std::string path = folder.path().toStdString() + '/' + GetParam().fileName;
    std::ofstream(path, std::ios::binary) << "<tr>\n<td>a</td>\n</tr>\n";
    drop(form, urls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))}));
    letTheDropFinish();
    EXPECT_EQ(text(), "<tr><td>a</td></tr>\r\n");
    EXPECT_EQ(form.SaveDialog1.fileName(), path);
    EXPECT_EQ(form.OpenDialog1.fileName(), path);
}

INSTANTIATE_TEST_SUITE_P(Drop, DroppedName,
                         testing::Values(DroppedNameCase{"Big5", "\xA4\xA4\xA4\xE5.html"},
                                         DroppedNameCase{"NoCharset", "inv\xFFname.htm"},
                                         DroppedNameCase{"Utf8WithSpace", "\xE4\xB8\xAD \xE6\x96\x87.html"}),
                         caseName<DroppedNameCase>);

TEST_F(Drop, SeveralFilesOrALinkElsewhereChangeNothing) {
    form.ui.Memo1->replaceWholeText("kept");
    const QUrl a = QUrl::fromLocalFile(file("a.htm", "a")), b = QUrl::fromLocalFile(file("b.htm", "b"));
    drop(form, urls({a, b}));
    drop(form, urls({QUrl("https://example.org/page.htm")}));
    letTheDropFinish();
    EXPECT_EQ(text(), "kept");
    EXPECT_EQ(form.SaveDialog1.fileName(), "");
}

TEST_F(Drop, DroppedTextGoesInAsText) {
    auto* data = new QMimeData;
    data->setText("<td>x</td>");
    drop(form, data);
    letTheDropFinish();
    EXPECT_EQ(text(), "<td>x</td>");
}

// Types, pastes and undoes in the text box with real keys, and gives the
// text after each step.
std::vector<std::string> typePasteUndo(TForm1& form) {
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    TMemo* box = form.ui.Memo1;
    box->setFocus();
    std::vector<std::string> steps;
    QTest::keyClicks(box, "<td>");
    steps.push_back(box->wholeText());
    QApplication::clipboard()->setText("x</td>\n<td>y");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    steps.push_back(box->wholeText());
    QTest::keyClicks(box, "z");
    steps.push_back(box->wholeText());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    steps.push_back(box->wholeText());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    steps.push_back(box->wholeText());
    return steps;
}

// A folder (or a FIFO) cannot be loaded. The failure is shown by the usual
// failure box once the drop is over, and the text box goes on as a fresh
// one would: typing, Ctrl+V and Ctrl+Z each do what they do there.
TEST_F(Drop, AFailedDropLeavesTheTextBoxWorking) {
    const auto box = test::answeringMessageBox([&] {
        drop(form, urls({QUrl::fromLocalFile(folder.path())}));
        letTheDropFinish();
    });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Cannot open file " + folder.path() + ".");
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(form.SaveDialog1.fileName(), "");
    EXPECT_EQ(form.OpenDialog1.fileName(), "");

    const std::vector<std::string> afterDrop = typePasteUndo(form);
    EXPECT_EQ(afterDrop[0], "<td>");
    EXPECT_EQ(afterDrop[1], "<td>x</td>\r\n<td>y");
    EXPECT_EQ(afterDrop[2], "<td>x</td>\r\n<td>yz");
    EXPECT_NE(afterDrop[3], "") << "one Ctrl+Z undid every edit";

    TForm1 fresh(CodePage::utf8());
    fresh.show();
    EXPECT_EQ(afterDrop, typePasteUndo(fresh));
}

// Text the box has no room for: the failure box opens once the drop is
// over, never inside it, where the source of the drag waits for its answer;
// the text stays as it was.
TEST_F(Drop, DroppedTextThereIsNoRoomForFailsOnceTheDropIsOver) {
    form.ui.Memo1->replaceWholeText("before");
    form.ui.Memo1->control().setCaret(1, 3);
    auto* dragged = new QMimeData;
    dragged->setText(QString(3 << 20, u'a'));
    const test::FixedMemory little(kMemoryMargin + (std::size_t{1} << 20));
    const auto insideTheDrop = test::answeringMessageBox([&] { drop(form, dragged); });
    EXPECT_FALSE(insideTheDrop.has_value());
    const auto afterIt = test::answeringMessageBox(letTheDropFinish);
    ASSERT_TRUE(afterIt.has_value());
    EXPECT_EQ(afterIt->text, "Text exceeds memo capacity.");
    EXPECT_EQ(afterIt->window, &form);
    EXPECT_EQ(text(), "before");
    EXPECT_EQ(form.ui.Memo1->buffer().anchor(), 1u) << "the caret stays where it was";
    EXPECT_EQ(form.ui.Memo1->buffer().caret(), 3u);
}

}  // namespace
}  // namespace nobr
