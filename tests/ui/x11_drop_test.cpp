// The window taking text dropped from another program, in Xvfb
// (QT_QPA_PLATFORM=xcb): a drag source of the test's own (nobr_drag_source)
// drags and drops over XDND as a program does, or fails the window as a
// program may. The text arrives byte for byte; a text too large is refused
// before it arrives, or stopped as it grows; a source that goes away shows
// the usual failure; either way the box is as it was.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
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

// The test's own drag source, dropping onto `form`'s box at the start of
// its text, for as long as it lives.
class DragSource {
public:
    DragSource(TForm1& form, QStringList arguments) {
        const QWidget* viewport = form.ui.Memo1->viewport();
        const QPoint at = viewport->mapTo(&form, QPoint(2, 2));
        process_.setProgram(QStringLiteral(NOBR_DRAG_SOURCE));
        process_.setArguments(QStringList{QStringLiteral("--window"), QString::number(form.winId()),
                                          QStringLiteral("--at"), QString::number(at.x()), QString::number(at.y())} +
                              arguments);
        process_.start();
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~DragSource() {
        process_.kill();
        process_.waitForFinished();
    }

    // Until the drop is over, as the source hears it, or it is gone.
    void waitForTheEnd() {
        QElapsedTimer waited;
        waited.start();
        while (process_.state() == QProcess::Running && waited.elapsed() < 20000) QTest::qWait(20);
        EXPECT_NE(process_.state(), QProcess::Running) << "the drop never ended";
    }

    // What it said so far, a line at a time.
    QString output() {
        said_ += QString::fromUtf8(process_.readAllStandardOutput());
        return said_;
    }
    int piecesSent() { return int(output().count(QLatin1String("pieces "))); }

private:
    QProcess process_;
    QString said_;
};

class X11Drop : public testing::Test {
protected:
    explicit X11Drop(const CodePage& page = CodePage::utf8()) : form(page) {
        memo()->replaceWholeText("MARKER\r\n");
        memo()->control().edit(0, 0, "x", EditKind::Typing);  // an edit to undo
        memo()->control().setCaret(2, 4);
    }

    TMemo* memo() { return form.ui.Memo1; }
    test::BoxState state() { return test::boxState(*memo()); }

    QString file(const std::string& bytes) {
        const QString path = folder.filePath(QString::number(files_++));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), qsizetype(bytes.size()));
        return path;
    }

    // The source's arguments: its options, then each type with its bytes.
    QStringList offering(QStringList options, const std::vector<std::pair<const char*, std::string>>& types) {
        for (const auto& [type, bytes] : types) options << QString::fromLatin1(type) << file(bytes);
        return options;
    }

    // Lets `source` drop and waits for its end; the message the drop shows, if
    // any, read and closed.
    std::optional<QString> drop(DragSource& source) {
        const std::optional<test::MessageBoxSeen> box = test::answeringMessageBox([&] {
            source.waitForTheEnd();
            // A command run inside an event shows its failure after it.
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
        });
        if (!box) return std::nullopt;
        return box->text;
    }

    test::ShownForm form;
    QTemporaryDir folder;

private:
    int files_ = 0;
};

// What arrives for what the source offers: the first of UTF8_STRING,
// text/plain;charset=utf-8, text/plain and STRING it offers, STRING as
// Latin-1; asked in turn where the source lists no targets, as Qt's drags.
struct ArrivalCase {
    const char* name;
    QStringList options;
    std::vector<std::pair<const char*, std::string>> types;
    std::string inserted;  // what goes in before the box's text
};

class X11DropArrives : public X11Drop, public testing::WithParamInterface<ArrivalCase> {};

std::string numberedRows(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "<tr><td>" + std::to_string(text.size()) + "</td><td>中文</td></tr>";
    return text;
}

TEST_P(X11DropArrives, ByteForByte) {
    DragSource source(form, offering(GetParam().options, GetParam().types));
    EXPECT_EQ(drop(source), std::nullopt);
    EXPECT_TRUE(source.output().contains(QLatin1String("finished accepted"))) << source.output().toStdString();
    EXPECT_FALSE(source.output().contains(QLatin1String("another time"))) << "asked at a time other than the drop's";
    EXPECT_EQ(memo()->wholeText(), GetParam().inserted + "xMARKER\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    X11Drop, X11DropArrives,
    testing::Values(
        ArrivalCase{"Utf8String", {}, {{"UTF8_STRING", "<td>中文</td>"}}, "<td>中文</td>"},
        ArrivalCase{"LineBreaksAsTheBoxHasThem", {}, {{"UTF8_STRING", "a\nb\r\nc\rd"}}, "a\r\nb\r\nc\r\nd"},
        ArrivalCase{"InPieces", {}, {{"UTF8_STRING", numberedRows(3 * kMiB)}}, numberedRows(3 * kMiB)},
        ArrivalCase{"Utf8StringBeforeTheOthers",
                    {},
                    {{"STRING", "latin"}, {"text/plain", "plain"}, {"UTF8_STRING", "中文"}},
                    "中文"},
        ArrivalCase{"StringIsLatin1", {}, {{"STRING", "caf\xE9"}}, "caf\xC3\xA9"},
        // Qt's drag of text: four types, listed on its window, no targets.
        ArrivalCase{"AsQtDragsText",
                    {QStringLiteral("--no-targets")},
                    {{"text/plain", "plain"}, {"UTF8_STRING", "中文"}, {"STRING", "latin"}, {"TEXT", "text"}},
                    "中文"},
        ArrivalCase{"OnlyStringAndNoTargets", {QStringLiteral("--no-targets")}, {{"STRING", "caf\xE9"}}, "caf\xC3\xA9"},
        ArrivalCase{"Utf8PlainTextAndNoTargets",
                    {QStringLiteral("--no-targets")},
                    {{"text/plain", "plain"}, {"text/plain;charset=utf-8", "中文"}},
                    "中文"}),
    caseName<ArrivalCase>);

// In a Big5 locale the box holds Big5: what Big5 has comes in as its bytes,
// what it has not as a numeric character reference.
class X11DropInBig5 : public X11Drop {
protected:
    X11DropInBig5() : X11Drop(CodePage::fromCharset("BIG5")) {}
};

TEST_F(X11DropInBig5, ArrivesAsTheLocalesBytes) {
    std::string text = "<td>中文\u00A0</td>";
    for (int i = 0; i < 20000; ++i) text += "<td>電話號碼</td>";
    std::string big5 = "<td>\xA4\xA4\xA4\xE5&#160;</td>";
    for (int i = 0; i < 20000; ++i) big5 += "<td>\xB9\x71\xB8\xDC\xB8\xB9\xBD\x58</td>";
    DragSource source(form, offering({}, {{"UTF8_STRING", text}}));
    EXPECT_EQ(drop(source), std::nullopt);
    EXPECT_GE(source.piecesSent(), 2) << "meant to come in pieces";
    EXPECT_EQ(memo()->wholeText(), big5 + "xMARKER\r\n");
}

// A source that announces a text too large for the room is refused before
// it sends a byte; one that announces less than it sends is stopped as the
// text grows past the room.
struct TooLargeCase {
    const char* name;
    std::optional<std::size_t> announced;  // what the source says it sends
    bool refusedBeforeAnyPiece;
};

class X11DropTooLarge : public X11Drop, public testing::WithParamInterface<TooLargeCase> {};

TEST_P(X11DropTooLarge, IsStoppedWithTheUsualMessage) {
    const std::size_t size = 16 * kMiB, room = 2 * kMiB;
    QStringList options{QStringLiteral("--piece"), QString::number(64 << 10)};
    if (GetParam().announced) options << QStringLiteral("--announce") << QString::number(*GetParam().announced);
    DragSource source(form, offering(options, {{"UTF8_STRING", std::string(size, 'z')}}));
    const test::BoxState before = state();
    std::optional<QString> message;
    {
        const test::FixedMemory memory(kMemoryMargin + std::size_t(memoryPeak(MemoryUse::Edit) * double(room)));
        message = drop(source);
    }
    EXPECT_EQ(message, QStringLiteral("Text exceeds memo capacity."));
    EXPECT_EQ(state(), before);
    if (GetParam().refusedBeforeAnyPiece) {
        EXPECT_EQ(source.piecesSent(), 0) << "pieces were asked for a text refused";
    } else {
        // At most a megabyte between checks, as it grows past the room.
        EXPECT_LE(std::size_t(source.piecesSent()) * (64 << 10), size / 2) << "the transfer went on";
        EXPECT_TRUE(source.output().contains(QLatin1String("gone"))) << "the source was not let go";
    }
}

INSTANTIATE_TEST_SUITE_P(X11Drop, X11DropTooLarge,
                         testing::Values(TooLargeCase{"AnnouncedInFull", std::nullopt, true},
                                         TooLargeCase{"AnnouncedTooLittle", 64 << 10, false}),
                         caseName<TooLargeCase>);

// A source that goes away half-way through the text, or refuses each type
// it offered: the drop cannot be read, and says so.
struct UnreadableCase {
    const char* name;
    QStringList options;
    std::size_t textBytes;  // what it would send: over 64 KiB goes in pieces
};

class X11DropUnreadable : public X11Drop, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(X11DropUnreadable, ShowsTheFailureAndChangesNothing) {
    DragSource source(form, offering(GetParam().options, {{"UTF8_STRING", std::string(GetParam().textBytes, 'y')}}));
    const test::BoxState before = state();
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(drop(source), QStringLiteral("Cannot read the dropped text."));
    EXPECT_EQ(state(), before);
    EXPECT_LT(took.elapsed(), 7000) << "waited far longer than a source is waited for";
}

INSTANTIATE_TEST_SUITE_P(
    X11Drop, X11DropUnreadable,
    testing::Values(UnreadableCase{"GoneHalfWay", {QStringLiteral("--quit-after"), QStringLiteral("3")}, kMiB},
                    UnreadableCase{"RefusesWhatItOffers", {QStringLiteral("--refuse-all")}, 100}),
    caseName<UnreadableCase>);

}  // namespace
}  // namespace nobr
