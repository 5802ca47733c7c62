// Run under the locale NOBR_LOCALE_CHARSET names the charset of (see
// with-locale): a file's name is the bytes that name it whatever the locale,
// from the command line to the save; the locale decides only how a name is
// shown and how a typed one is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "case_name.h"
#include "text/code_page.h"
#include "ui/Unit1.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

const CodePage& localeCharset() {
    static const CodePage page = systemCodePage();
    return page;
}

bool inBig5() { return localeCharset().charset() == "BIG5"; }

// Each name in the folder, with what its file holds.
using FolderContent = std::map<std::string, std::string>;

class FileNames : public testing::Test {
protected:
    FileNames() : form(localeCharset()) {}
    // QTemporaryDir reads names as UTF-8 and so cannot remove these.
    ~FileNames() override {
        for (const auto& item : std::filesystem::directory_iterator(folderName())) std::filesystem::remove(item.path());
    }

    std::string folderName() const { return folder.path().toStdString(); }
    std::string inFolder(const std::string& name) const { return folderName() + '/' + name; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(inFolder(name), std::ios::binary) << content;
    }

    FolderContent content() const {
        FolderContent seen;
        for (const auto& item : std::filesystem::directory_iterator(folderName())) {
            std::ifstream in(item.path(), std::ios::binary);
            seen[item.path().filename().native()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return seen;
    }

    // As the program opens the file named on the command line: as an event
    // of its own, once the window is up, so a failure shows the usual box.
    void openFromCommandLine(const std::string& argument) {
        QMetaObject::invokeMethod(&form, [this, argument] { form.openFile(argument); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    std::optional<test::MessageBoxSeen> saveAsOffered(QString* offered) {
        return test::answeringMessageBox([&] {
            const auto dialog = test::acceptingOfferedFile([&] { form.Button3Click(form.ui.Button3); });
            ASSERT_TRUE(dialog.has_value()) << "no file dialog opened";
            *offered = dialog->offeredName;
        });
    }

    std::optional<test::MessageBoxSeen> answering(QAbstractButton* button, const QString& typed) {
        return test::answeringMessageBox([&] {
            const auto dialog = test::answeringFileDialog([&] { QTest::mouseClick(button, Qt::LeftButton); }, typed);
            ASSERT_TRUE(dialog.has_value()) << "no file dialog opened";
        });
    }

    QTemporaryDir folder;
    test::ShownForm form;
};

TEST_F(FileNames, RunInTheLocaleTheTestWasStartedFor) {
    EXPECT_EQ(localeCharset().charset(), qEnvironmentVariable("NOBR_LOCALE_CHARSET").toStdString());
}

struct NameCase {
    const char* name;
    std::string bytes;
    QString shownInUtf8;
    QString shownInBig5;
};

void PrintTo(const NameCase& name, std::ostream* out) { *out << name.name; }

class NameAsBytes : public FileNames, public testing::WithParamInterface<NameCase> {
protected:
    QString shown() const { return inBig5() ? GetParam().shownInBig5 : GetParam().shownInUtf8; }
};

// "Open With" in a file manager, or a shell in the file's folder, gives the
// name's own bytes; the file is saved back under those bytes, not under a
// name Qt made of them.
TEST_P(NameAsBytes, LoadsFromTheCommandLineAndSavesBackUnderTheSameBytes) {
    write(GetParam().bytes, "<tr>\n<td>a</td>\n</tr>\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folderName());
    const auto failure = test::answeringMessageBox([&] { openFromCommandLine(GetParam().bytes); });
    std::filesystem::current_path(previous);
    ASSERT_FALSE(failure.has_value()) << failure->text.toStdString();
    ASSERT_EQ(form.ui.Memo1->wholeText(), "<tr><td>a</td></tr>\r\n");
    EXPECT_EQ(form.SaveDialog1.fileName(), inFolder(GetParam().bytes));

    QString offered;
    const auto box = saveAsOffered(&offered);
    EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    EXPECT_EQ(offered, folder.path() + u'/' + shown());
    EXPECT_EQ(content(), (FolderContent{{GetParam().bytes, "<tr><td>a</td></tr>\r\n"}}));
}

TEST_P(NameAsBytes, AFailureShowsTheNameReadInTheLocale) {
    form.ui.Memo1->replaceWholeText("kept");
    const auto box = test::answeringMessageBox([&] { openFromCommandLine(inFolder(GetParam().bytes)); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Cannot open file " + folder.path() + u'/' + shown() + u'.');
    EXPECT_EQ(form.ui.Memo1->wholeText(), "kept");
    EXPECT_TRUE(content().empty());
}

INSTANTIATE_TEST_SUITE_P(
    FileNames, NameAsBytes,
    testing::Values(
        // 中文.html in Big5, as archives made on older Windows systems hold it.
        NameCase{"Big5", "\xA4\xA4\xA4\xE5.html", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.html"),
                 QStringLiteral("中文.html")},
        NameCase{"NoCharset", "inv\xFFname.htm", QStringLiteral("inv\uFFFDname.htm"),
                 QStringLiteral("inv\uFFFDname.htm")}),
    caseName<NameCase>);

// 測試.html as the locale writes it: what other programs of the session
// show as that name.
std::string typedNameInLocale() {
    return inBig5() ? "\xB4\xFA\xB8\xD5.html" : "\xE6\xB8\xAC\xE8\xA9\xA6.html";
}

TEST_F(FileNames, ANameTypedInTheSaveDialogIsWrittenInTheLocalesCharset) {
    form.ui.Memo1->replaceWholeText("<p>x</p>");
    const auto box = answering(form.ui.Button3, folder.path() + QStringLiteral("/測試.html"));
    EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    EXPECT_EQ(content(), (FolderContent{{typedNameInLocale(), "<p>x</p>"}}));
    EXPECT_EQ(form.SaveDialog1.fileName(), inFolder(typedNameInLocale()));
}

// Two files whose names both read 中文.html, one in each charset: typing the
// name opens the one the locale writes it as, never the other.
TEST_F(FileNames, ANameTypedInTheOpenDialogOpensTheFileTheLocaleNames) {
    write("\xA4\xA4\xA4\xE5.html", "Big5 name");
    write("\xE4\xB8\xAD\xE6\x96\x87.html", "UTF-8 name");
    const auto box = answering(form.ui.Button1, folder.path() + QStringLiteral("/中文.html"));
    EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    EXPECT_EQ(form.ui.Memo1->wholeText(), inBig5() ? "Big5 name\r\n" : "UTF-8 name\r\n");
}

}  // namespace
}  // namespace nobr
