#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "text/memo_capacity_error.h"
#include "ui/file_io.h"
#include "case_name.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

using test::bytes;

std::string readBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const QString& path, const std::string& content) {
    std::ofstream(path.toStdString(), std::ios::binary) << content;
}

class FileCommands : public test::FormTest {
protected:
    QString path(const char* name) const { return folder.filePath(name); }

    // Clicks a file button and answers its dialog with `answer` (nothing:
    // cancel); returns the message box shown, if any.
    std::optional<test::MessageBoxSeen> clickAnswering(QAbstractButton* button,
                                                       const std::optional<QString>& answer,
                                                       QString* offered = nullptr) {
        return test::answeringMessageBox([&] {
            const auto dialog = test::answeringFileDialog([&] { click(button); }, answer);
            ASSERT_TRUE(dialog.has_value()) << "no file dialog opened";
            if (offered) *offered = dialog->offeredName;
        });
    }
    auto load(const std::optional<QString>& file) { return clickAnswering(form.ui.Button1, file); }
    auto save(const std::optional<QString>& file) { return clickAnswering(form.ui.Button3, file); }

    QTemporaryDir folder;
};

struct LoadCase {
    const char* name;
    std::string file;
    std::string joined;
};

class Load : public FileCommands, public testing::WithParamInterface<LoadCase> {};

TEST_P(Load, JoinsTheFilesText) {
    writeBytes(path("page.htm"), GetParam().file);
    EXPECT_FALSE(load(path("page.htm")).has_value());
    EXPECT_EQ(text(), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, Load,
    testing::Values(LoadCase{"CrLf", "<tr>\r\n<td>a</td>\r\n</tr>\r\n", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"LfOnly", "<tr>\n<td>a</td>\n</tr>\n", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"CrOnly", "<tr>\r<td>a</td>\r</tr>\r", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"Empty", "", "\r\n"},
                    LoadCase{"NoBreak", "<td>x</td>", "<td>x</td>\r\n"},
                    LoadCase{"CutAtNul", bytes("ab\r\ncd\0ef\r\n", 11), "abcd\r\n"},
                    LoadCase{"Utf16", bytes("\xFF\xFE<\0t\0", 6), "\xFF\xFE<\r\n"},
                    // Bytes of no UTF-8 character (Big5 here) come through.
                    LoadCase{"Big5Bytes", "\xA4\xA4\xA4\xE5\r\n\xA5\x5C", "\xA4\xA4\xA4\xE5\xA5\x5C\r\n"}),
    caseName<LoadCase>);

TEST_F(FileCommands, LoadThenSaveAtOnceReplacesTheFileWithItsJoinedText) {
    const std::string stray = "\xA4\xA4\xE2\x80\xA9\xC2\xA0\xFF";  // bytes that must not change
    writeBytes(path("page.htm"), "<table>\n  <tr>" + stray + "</tr>\n</table>\n");
    ASSERT_FALSE(load(path("page.htm")).has_value());
    QString offered;
    ASSERT_FALSE(clickAnswering(form.ui.Button3, path("page.htm"), &offered).has_value());
    EXPECT_EQ(offered, path("page.htm"));
    EXPECT_EQ(readBytes(path("page.htm")), "<table>  <tr>" + stray + "</tr></table>\r\n");
}

TEST_F(FileCommands, EachDialogOffersTheNameLastChosenInIt) {
    writeBytes(path("a.htm"), "a");
    ASSERT_FALSE(load(path("a.htm")).has_value());
    ASSERT_FALSE(save(path("b.htm")).has_value());
    EXPECT_EQ(form.OpenDialog1.fileName(), path("a.htm"));  // saving never changes the open dialog
    EXPECT_EQ(form.SaveDialog1.fileName(), path("b.htm"));
    QString offered;
    clickAnswering(form.ui.Button1, std::nullopt, &offered);
    EXPECT_EQ(offered, path("a.htm"));
}

TEST_F(FileCommands, CancellingChangesNothing) {
    writeBytes(path("a.htm"), "a\r\nb");
    ASSERT_FALSE(load(path("a.htm")).has_value());
    form.ui.Memo1->replaceWholeText("typed");
    ASSERT_FALSE(load(std::nullopt).has_value());
    ASSERT_FALSE(save(std::nullopt).has_value());
    EXPECT_EQ(text(), "typed");
    EXPECT_EQ(form.OpenDialog1.fileName(), path("a.htm"));
    EXPECT_EQ(form.SaveDialog1.fileName(), path("a.htm"));
    EXPECT_EQ(readBytes(path("a.htm")), "a\r\nb");
}

TEST_F(FileCommands, SavingAnEmptyBoxWritesNoByte) {
    ASSERT_FALSE(save(path("empty.htm")).has_value());
    EXPECT_TRUE(QFile::exists(path("empty.htm")));
    EXPECT_EQ(readBytes(path("empty.htm")), "");
}

TEST_F(FileCommands, SaveFailuresLeaveTheExistingFileUntouched) {
    form.ui.Memo1->replaceWholeText("new text");
    writeBytes(path("read-only.htm"), "old");
    QFile::setPermissions(path("read-only.htm"), QFile::ReadOwner | QFile::ReadGroup);
    const QString cases[] = {path("read-only.htm"), path("no-such-folder/x.htm")};
    for (const QString& target : cases) {
        const auto box = save(target);
        ASSERT_TRUE(box.has_value()) << target.toStdString();
        EXPECT_EQ(box->text, "Cannot create file " + target + ".");
    }
    EXPECT_EQ(readBytes(path("read-only.htm")), "old");
}

// A load that fails changes nothing: not the text, and not the names the
// dialogs offer, so that saving never offers to replace a file that was
// never loaded.
struct FailedLoadCase {
    const char* name;
    std::function<void(const QString& path)> make;  // the file as the user meets it
    const char* message;                            // %1: the file's full path
};

class FailedLoad : public FileCommands, public testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoad, ChangesNeitherTheTextNorTheOfferedNames) {
    writeBytes(path("before.htm"), "<p>\nbefore</p>");
    ASSERT_FALSE(load(path("before.htm")).has_value());
    form.ui.Memo1->replaceWholeText("typed since");

    GetParam().make(path("page.htm"));
    const auto box = load(path("page.htm"));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, QString::fromUtf8(GetParam().message).arg(path("page.htm")));
    EXPECT_EQ(text(), "typed since");
    EXPECT_EQ(form.OpenDialog1.fileName(), path("before.htm"));
    EXPECT_EQ(form.SaveDialog1.fileName(), path("before.htm"));

    QString offered;
    ASSERT_FALSE(clickAnswering(form.ui.Button3, std::nullopt, &offered).has_value());
    EXPECT_EQ(offered, path("before.htm"));
    EXPECT_EQ(text(), "typed since");
}

// Sparse files: far more than the box takes, yet no room on the disk. The
// size is checked before anything is read, so the load fails at once
// instead of asking for a terabyte of memory.
void sparseFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, FailedLoad,
    testing::Values(FailedLoadCase{"Missing", [](const QString&) {}, "Cannot open file %1."},
                    FailedLoadCase{"OneTebibyte", [](const QString& path) { sparseFile(path, qint64{1} << 40); },
                                   "Text exceeds memo capacity."}),
    caseName<FailedLoadCase>);

TEST(ReadWholeFile, HandsOverTheSizeBeforeReadingAnything) {
    QTemporaryDir folder;
    const QString file = folder.filePath("huge.htm");
    sparseFile(file, qint64{1} << 40);
    std::size_t seen = 0;
    EXPECT_THROW(readWholeFile(file,
                               [&](std::size_t size) {
                                   seen = size;
                                   throw MemoCapacityError();
                               }),
                 MemoCapacityError);
    EXPECT_EQ(seen, std::size_t{1} << 40);

    writeBytes(file, "<b>x</b>");
    EXPECT_EQ(readWholeFile(file, [&](std::size_t size) { seen = size; }), "<b>x</b>");
    EXPECT_EQ(seen, 8u);
}

// Dialogs step into a folder rather than return it, so these are read as a
// dropped or typed name would be.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileAtOnce) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& target : {folder.path(), fifo, QStringLiteral("/dev/zero")}) {
        try {
            readWholeFile(target);
            ADD_FAILURE() << "read " << target.toStdString();
        } catch (const std::exception& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), "Cannot open file " + target);
        }
    }
}

// A full disk must not cost the user the file that was there.
TEST(WriteWholeFile, AFullDiskLeavesTheOldFileAsItWas) {
    QTemporaryDir mountPoint;
    const QByteArray where = mountPoint.path().toLocal8Bit();
    if (geteuid() != 0 || mount("nobr-test", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root and a system that allows it";
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount(at.constData()); }
    } unmount{where};

    const QString file = mountPoint.filePath("page.htm");
    const std::string old = "<p>the old text</p>\r\n";
    writeBytes(file, old);
    writeBytes(mountPoint.filePath("filler"), std::string(40 * 1024, 'f'));

    try {
        writeWholeFile(file, std::string(48 * 1024, 'n'));
        ADD_FAILURE() << "a write past the end of the disk succeeded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files).size(), 2) << "a temporary file was left";
}

}  // namespace
}  // namespace nobr
