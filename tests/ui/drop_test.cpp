#include <gtest/gtest.h>

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>

#include "ui/form_fixture.h"

namespace nobr {
namespace {

class Drop : public test::FormTest {
protected:
    // Drops `data` in the middle of the text box, as a file manager would.
    void drop(QMimeData* data) {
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

    QString file(const char* name, const std::string& content) {
        const QString path = folder.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << content;
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(Drop, ADroppedFileIsLoadedJoinedAndOfferedForSaving) {
    form.ui.Memo1->replaceWholeText("before");
    const QString path = file("page.htm", "<tr>\n<td>a</td>\n</tr>\n");
    drop(urls({QUrl::fromLocalFile(path)}));
    EXPECT_EQ(text(), "<tr><td>a</td></tr>\r\n");
    EXPECT_EQ(form.SaveDialog1.fileName(), path);
}

TEST_F(Drop, SeveralFilesOrALinkElsewhereChangeNothing) {
    form.ui.Memo1->replaceWholeText("kept");
    const QUrl a = QUrl::fromLocalFile(file("a.htm", "a")), b = QUrl::fromLocalFile(file("b.htm", "b"));
    drop(urls({a, b}));
    drop(urls({QUrl("https://example.org/page.htm")}));
    EXPECT_EQ(text(), "kept");
    EXPECT_EQ(form.SaveDialog1.fileName(), "");
}

TEST_F(Drop, DroppedTextGoesInAsText) {
    auto* data = new QMimeData;
    data->setText("<td>x</td>");
    drop(data);
    EXPECT_EQ(text(), "<td>x</td>");
}

}  // namespace
}  // namespace nobr
