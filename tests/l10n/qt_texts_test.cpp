// Run under a Traditional Chinese locale (see with-locale): Qt's own texts in
// the window speak the desktop's language, the program's own texts stay as
// they are.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <ostream>

#include "case_name.h"
#include "text/code_page.h"
#include "ui/Unit1.h"
#include "ui/application.h"

// Lets gtest print a QString in failure messages as its quoted text rather than as raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace nobr {
namespace {

// "儲存(&S)" and "&Save" both read as the word alone.
QString withoutAccessKey(QString caption) {
    // Static so the pattern is built once; the trailing "(&S)" has to go before the loose '&' is
    // dropped, or "儲存(S)" would be left and the pattern would no longer match.
    static const QRegularExpression trailingKey(QStringLiteral("\\(&.\\)$"));
    return caption.remove(trailingKey).remove(u'&');
}

struct DialogSeen {
    QStringList buttons;  // captions without their access-key marks
    // The text of every QLabel in the dialog, which is where the failure box's message is found.
    QStringList labels;
};

// Runs `command` as the window runs a click, queued through the application;
// the first dialog it opens is read and closed (cancelled).
std::optional<DialogSeen> closingFirstDialog(TForm1& form, const std::function<void(TForm1&)>& command) {
    std::optional<DialogSeen> seen;
    QTimer watch;
    // A dialog's exec runs its own event loop inside the queued command, so the dialog is found by
    // polling on a timer that fires within that loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Only the first dialog is read and closed; a later one would stay open, and the wait
        // below would end with "the dialog did not close".
        if (!dialog || seen) return;
        seen.emplace();
        // Only visible buttons count, so hidden buttons in the box cannot satisfy a caption check.
        for (const auto* box : dialog->findChildren<QDialogButtonBox*>())
            for (const auto* button : box->buttons())
                if (button->isVisible()) seen->buttons << withoutAccessKey(button->text());
        for (const auto* label : dialog->findChildren<QLabel*>()) seen->labels << label->text();
        // Rejecting cancels the dialog, so no file is chosen or written, and its exec returns.
        dialog->done(QDialog::Rejected);
    });
    watch.start(20);
    // Queued so the command starts from the event loop that qWaitFor spins, as a click's handler
    // would.
    QMetaObject::invokeMethod(&form, [&form, command] { command(form); }, Qt::QueuedConnection);
    // Succeeds only once the dialog has been read and no modal widget remains, waiting up to ten
    // seconds.
    if (!QTest::qWaitFor([&] { return seen.has_value() && !QApplication::activeModalWidget(); }, 10000))
        ADD_FAILURE() << (seen ? "the dialog did not close" : "no dialog opened");
    return seen;
}

struct DialogCase {
    std::string name;
    std::function<void(TForm1&)> command;
    QStringList buttons;  // captions the dialog must show, among others
};

void PrintTo(const DialogCase& dialogCase, std::ostream* out) { *out << dialogCase.name; }

class QtTextsInChinese : public testing::TestWithParam<DialogCase> {
protected:
    TForm1 form{systemCodePage()};
};

TEST_P(QtTextsInChinese, DialogButtonsReadChinese) {
    form.show();
    const auto seen = closingFirstDialog(form, GetParam().command);
    ASSERT_TRUE(seen) << "no dialog opened";
    for (const QString& caption : GetParam().buttons)
        EXPECT_TRUE(seen->buttons.contains(caption)) << caption.toStdString() << " not among "
                                                     << seen->buttons.join(u", ").toStdString();
}

// The failure cases rely on no file existing at this path in the temporary folder.
const QString missingFile = QDir::temp().absoluteFilePath(QStringLiteral("nobr-no-such-file.htm"));

INSTANTIATE_TEST_SUITE_P(
    Window, QtTextsInChinese,
    testing::Values(DialogCase{"OpenDialog", [](TForm1& form) { form.Button1Click(form.ui.Button1); },
                               {QStringLiteral("開啟"), QStringLiteral("取消")}},
                    DialogCase{"SaveDialog", [](TForm1& form) { form.Button3Click(form.ui.Button3); },
                               {QStringLiteral("儲存"), QStringLiteral("取消")}},
                    DialogCase{"FailureBox", [](TForm1& form) { form.openFile(missingFile.toStdString()); },
                               {QStringLiteral("確定")}}),
    caseName<DialogCase>);

TEST(ProgramTexts, FailureMessageAndCaptionsStayAsTheProgramWritesThem) {
    TForm1 form{systemCodePage()};
    form.show();
    const auto seen = closingFirstDialog(form, [](TForm1& window) { window.openFile(missingFile.toStdString()); });
    ASSERT_TRUE(seen) << "no failure box";
    // The message must appear verbatim, with the path as Qt gives it and not translated.
    EXPECT_TRUE(seen->labels.contains(QStringLiteral("Cannot open file ") + missingFile + u'.'))
        << seen->labels.join(u" | ").toStdString();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("去掉Httml換行(Quorvane討論區專用的工具程式)"));
    EXPECT_EQ(form.ui.Button1->text(), QStringLiteral("讀入Html檔"));
    EXPECT_EQ(form.ui.Button3->text(), QStringLiteral("Html存檔"));
}

}  // namespace
}  // namespace nobr

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Without a platform set, the offscreen one lets the tests run with no display; a platform set
    // from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    nobr::TApplication app(argc, argv);  // what loads Qt's translations
    return RUN_ALL_TESTS();
}
