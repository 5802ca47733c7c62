// The window reading the real X clipboard, in Xvfb (QT_QPA_PLATFORM=xcb):
// an owner of the test's own (nobr_clipboard_owner) offers the text as a
// program does, or fails the reader as a program may. A clipboard that holds
// text it cannot read shows the usual failure and changes nothing; a text
// too large is refused before it arrives, or stopped as it grows.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fixed_memory.h"
#include "ui/box_state.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The test's own owner of a selection, for as long as it lives.
class Owner {
public:
    explicit Owner(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(NOBR_CLIPBOARD_OWNER));
        process_.setArguments(arguments);
        process_.start();
        while (!output().contains(QLatin1String("ready\n")) && process_.waitForReadyRead(5000)) {
        }
        EXPECT_TRUE(output().contains(QLatin1String("ready\n"))) << "the owner did not take the selection: "
                                                                    << process_.readAllStandardError().toStdString();
        QTest::qWait(50);  // Qt hears that the selection it may have held is another's
    }
    ~Owner() {
        process_.kill();
        process_.waitForFinished();
    }

    // What it said so far, a line at a time.
    QString output() {
        said_ += QString::fromUtf8(process_.readAllStandardOutput());
        return said_;
    }
    int piecesSent() { return int(output().count(QLatin1String("pieces "))); }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
    QString said_;
};

class X11Clipboard : public test::FormTest {
protected:
    X11Clipboard() {
        memo()->replaceWholeText("MARKER\r\n");
        memo()->control().edit(0, 0, "x", EditKind::Typing);  // an edit to undo
        memo()->control().setCaret(2, 4);
    }
    ~X11Clipboard() override {
        // Nothing of a test's is left on the clipboard for the next.
        QApplication::clipboard()->clear();
        QApplication::clipboard()->clear(QClipboard::Selection);
    }

    TMemo* memo() { return form.ui.Memo1; }
    test::BoxState state() { return test::boxState(*memo()); }

    QString file(const char* name, const std::string& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), qsizetype(bytes.size()));
        return path;
    }

    // Runs `command`; the message it shows, if any, read and closed.
    std::optional<QString> messageOf(const std::function<void()>& command) {
        const std::optional<test::MessageBoxSeen> box = test::answeringMessageBox([&] {
            command();
            // A command run inside an event shows its failure after it.
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
        });
        if (!box) return std::nullopt;
        return box->text;
    }

    QTemporaryDir folder;
};

// The ways the box takes the clipboard's text in.
struct Command {
    const char* name;
    bool html;     // reads the HTML
    bool primary;  // reads the primary selection
    std::function<void(X11Clipboard&, TForm1&)> run;
};

void pressMiddle(TMemo* memo) {
    const QPointF at(memo->viewport()->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, memo->viewport()->mapToGlobal(at), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, memo->viewport()->mapToGlobal(at), Qt::MiddleButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &release);
}

const Command kPaste{"Paste", false, false, [](X11Clipboard&, TForm1& form) {
                         QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
                     }};
const Command kHtmlEntry{"HtmlEntry", true, false, [](X11Clipboard&, TForm1& form) {
                             emit form.ui.Memo1->htmlPasteChosen();
                             QApplication::processEvents();
                         }};
const Command kCtrlV{"CtrlV", false, false, [](X11Clipboard&, TForm1& form) {
                         QTest::keyClick(form.ui.Memo1, Qt::Key_V, Qt::ControlModifier);
                     }};
const Command kMiddleButton{"MiddleButton", false, true,
                            [](X11Clipboard&, TForm1& form) { pressMiddle(form.ui.Memo1); }};

// How the owner fails the reader.
struct Failing {
    const char* name;
    QStringList options;
    std::size_t textBytes;  // what it would send: over 64 KiB goes in pieces
};

const Failing kFailings[] = {
    {"RefusesWhatItLists", {QStringLiteral("--refuse"), QStringLiteral("*")}, 100},
    {"QuitsWhenAsked", {QStringLiteral("--quit-when-asked")}, 100},
    {"QuitsHalfWayThroughThePieces", {QStringLiteral("--quit-after"), QStringLiteral("4")}, kMiB},
    // Nothing more for longer than an answer is waited for.
    {"StopsHalfWayThroughThePieces", {QStringLiteral("--stall-after"), QStringLiteral("4")}, kMiB},
};

using FailureCase = std::tuple<Command, Failing>;

class UnreadableClipboard : public X11Clipboard, public testing::WithParamInterface<FailureCase> {};

TEST_P(UnreadableClipboard, ShowsTheFailureAndChangesNothing) {
    const auto& [command, failing] = GetParam();
    const char* type = command.html ? "text/html" : "UTF8_STRING";
    QStringList arguments = failing.options;
    arguments.replaceInStrings(QStringLiteral("*"), QString::fromLatin1(type));
    if (command.primary) arguments << QStringLiteral("--selection") << QStringLiteral("PRIMARY");
    arguments << QString::fromLatin1(type) << file("text", std::string(failing.textBytes, 'y'));
    Owner owner(arguments);

    const test::BoxState before = state();
    QElapsedTimer took;
    took.start();
    const std::optional<QString> message = messageOf([&] { command.run(*this, form); });
    ASSERT_TRUE(message.has_value()) << "no message";
    EXPECT_EQ(*message, QStringLiteral("Cannot read the clipboard."));
    EXPECT_EQ(state(), before);
    EXPECT_LT(took.elapsed(), 7000) << "waited far longer than an owner is waited for";
}

INSTANTIATE_TEST_SUITE_P(X11Clipboard, UnreadableClipboard,
                         testing::Combine(testing::Values(kPaste, kHtmlEntry, kCtrlV, kMiddleButton),
                                          testing::ValuesIn(kFailings)),
                         [](const auto& tested) {
                             return std::string(std::get<0>(tested.param).name) + "_" + std::get<1>(tested.param).name;
                         });

// The table's owner quit while the box's menu was open: the HTML the entry
// was chosen for is gone, which is a failure; the paste command takes an
// empty clipboard, as it always has, as no text.
TEST_F(X11Clipboard, HtmlGoneByTheTimeTheEntryIsChosenIsAFailure) {
    const test::BoxState before = state();
    {
        Owner owner({QStringLiteral("text/html"), file("table", "<td>a</td>")});
    }
    EXPECT_EQ(messageOf([&] { kHtmlEntry.run(*this, form); }), QStringLiteral("Cannot read the clipboard."));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(messageOf([&] { kPaste.run(*this, form); }), std::nullopt);
    EXPECT_EQ(memo()->wholeText(), "\r\n");
}

// Slowly but steadily, longer in all than Qt waits for an answer: every
// byte arrives.
TEST_F(X11Clipboard, ASlowButSteadyOwnerIsReadToTheEnd) {
    std::string text;
    while (text.size() < 4 * kMiB) text += "<tr><td>" + std::to_string(text.size()) + "</td></tr>\n";
    Owner owner({QStringLiteral("--piece"), QString::number(256 << 10), QStringLiteral("--delay"),
                 QStringLiteral("400"), QStringLiteral("UTF8_STRING"), file("slow", text)});
    EXPECT_EQ(messageOf([&] { kPaste.run(*this, form); }), std::nullopt);
    std::erase(text, '\n');
    EXPECT_EQ(memo()->wholeText(), text + "\r\n");
    EXPECT_GE(owner.piecesSent(), 16);
}

// What each target is written in: STRING is Latin-1, the others UTF-8.
struct TargetCase {
    const char* name;
    QStringList offered;  // type, bytes, …
    std::vector<std::string> bytes;
    std::string pasted;
};

class X11Targets : public X11Clipboard, public testing::WithParamInterface<TargetCase> {};

TEST_P(X11Targets, EachIsReadAsWhatItIs) {
    QStringList arguments;
    for (std::size_t i = 0; i < GetParam().bytes.size(); ++i)
        arguments << GetParam().offered[qsizetype(i)] << file(("t" + std::to_string(i)).c_str(), GetParam().bytes[i]);
    Owner owner(arguments);
    EXPECT_EQ(messageOf([&] { kPaste.run(*this, form); }), std::nullopt);
    EXPECT_EQ(memo()->wholeText(), GetParam().pasted);
}

INSTANTIATE_TEST_SUITE_P(
    X11Clipboard, X11Targets,
    testing::Values(TargetCase{"StringIsLatin1", {QStringLiteral("STRING")}, {"caf\xE9\n\xDF"},
                               "caf\xC3\xA9\xC3\x9F\r\n"},
                    TargetCase{"StringInPieces", {QStringLiteral("STRING")}, {std::string(200000, '\xE9')},
                               [] {
                                   std::string utf8;
                                   for (int i = 0; i < 200000; ++i) utf8 += "\xC3\xA9";
                                   return utf8 + "\r\n";
                               }()},
                    TargetCase{"PlainTextIsUtf8", {QStringLiteral("text/plain")}, {"\xE4\xB8\xAD\n"},
                               "\xE4\xB8\xAD\r\n"},
                    TargetCase{"Utf8StringBeforeString",
                               {QStringLiteral("STRING"), QStringLiteral("UTF8_STRING")},
                               {"latin", "\xE4\xB8\xAD"},
                               "\xE4\xB8\xAD\r\n"},
                    TargetCase{"AnEmptyTextIsNoFailure", {QStringLiteral("UTF8_STRING")}, {""}, "\r\n"}),
    caseName<TargetCase>);

// HTML that does not say what it is written in and is no UTF-8 is kept as
// its bytes: Big5's 品 (AB 7E) stays AB 7E, never a replacement character.
TEST_F(X11Clipboard, UndeclaredHtmlThatIsNoUtf8KeepsItsBytes) {
    Owner owner({QStringLiteral("text/html"), file("big5", "<td>\xAB\x7E</td>\n"), QStringLiteral("UTF8_STRING"),
                 file("plain", "x")});
    EXPECT_EQ(messageOf([&] { kHtmlEntry.run(*this, form); }), std::nullopt);
    EXPECT_EQ(memo()->wholeText(), "<td>\xAB\x7E</td>\r\n");
}

// An owner that announces a text too large for the room is refused before
// it sends a byte; one that announces less than it sends is stopped as the
// text grows past the room. Either way the box is as it was.
struct TooLargeCase {
    const char* name;
    std::optional<std::size_t> announced;  // what the owner says it sends
    bool refusedBeforeAnyPiece;
};

class X11TooLarge : public X11Clipboard, public testing::WithParamInterface<TooLargeCase> {};

TEST_P(X11TooLarge, IsStoppedWithTheUsualMessage) {
    const std::size_t size = 16 * kMiB, room = 2 * kMiB;
    QStringList arguments{QStringLiteral("--piece"), QString::number(64 << 10)};
    if (GetParam().announced) arguments << QStringLiteral("--announce") << QString::number(*GetParam().announced);
    Owner owner(arguments << QStringLiteral("UTF8_STRING") << file("large", std::string(size, 'z')));
    const test::BoxState before = state();
    std::optional<QString> message;
    {
        const test::FixedMemory memory(kMemoryMargin + std::size_t(memoryPeak(MemoryUse::Paste) * double(room)));
        message = messageOf([&] { kPaste.run(*this, form); });
    }
    EXPECT_EQ(message, QStringLiteral("Text exceeds memo capacity."));
    EXPECT_EQ(state(), before);
    QTest::qWait(300);  // what the owner sends meanwhile
    if (GetParam().refusedBeforeAnyPiece) {
        EXPECT_EQ(owner.piecesSent(), 0) << "pieces were asked for a text refused";
    } else {
        // At most a megabyte between checks, as it grows past the room.
        EXPECT_LE(std::size_t(owner.piecesSent()) * (64 << 10), size / 2) << "the transfer went on";
        EXPECT_TRUE(owner.output().contains(QLatin1String("gone"))) << "the owner was not let go";
    }
}

INSTANTIATE_TEST_SUITE_P(X11Clipboard, X11TooLarge,
                         testing::Values(TooLargeCase{"AnnouncedInFull", std::nullopt, true},
                                         TooLargeCase{"AnnouncedTooLittle", 64 << 10, false}),
                         caseName<TooLargeCase>);

}  // namespace
}  // namespace nobr
