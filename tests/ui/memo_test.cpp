#include "ui/memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <random>
#include <string>

#include "text/line_break_removal.h"
#include "text/memo_capacity_error.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// The box and the core's buffer, driven alike, must hold the same bytes.
class MemoMatchesCore : public testing::Test {
protected:
    void expectSame(const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(memo.wholeText(), core.wholeText());
        ASSERT_EQ(memo.lineCount(), core.lineCount());
        for (std::size_t i = 0; i < core.lineCount(); ++i) ASSERT_EQ(memo.lineAt(i), core.lineAt(i)) << i;
    }

    TMemo memo;
    TextBuffer core;
};

TEST_F(MemoMatchesCore, UnderEveryOperation) {
    std::mt19937 random(42);
    // Pieces that make interesting texts: breaks of every kind, characters
    // the box treats specially, bytes of no character.
    const std::vector<std::string> pieces = {"<td>", "x", "\r\n", "\r", "\n", "\t", " ", "\xE4\xB8\xAD",
                                             "\xC2\xA0", "\xA4", "\xE2\x80\xA9", "\xE2\x80\xA8", "\xEF\xBF\xBC"};
    auto randomText = [&](bool crLfOnly) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < count; ++i) {
            const std::string& piece = pieces[random() % pieces.size()];
            text += crLfOnly && (piece == "\r" || piece == "\n") ? "\r\n" : piece;
        }
        return text;
    };
    for (int step = 0; step < 400; ++step) {
        switch (random() % 6) {
        case 0: {
            const std::string text = randomText(false);
            memo.replaceWholeText(text);
            core.replaceWholeText(text);
            expectSame("replace whole text");
            break;
        }
        case 1: {
            const std::string line = randomText(true);
            memo.appendLine(line);
            core.appendLine(line);
            expectSame("append line");
            break;
        }
        case 2:
            memo.clear();
            core.clear();
            expectSame("clear");
            break;
        case 3: {
            // Lone CR and LF go in as the characters they are.
            const std::string text = randomText(false);
            memo.selectAll();
            core.selectAll();
            memo.replaceSelection(text);
            core.replaceSelection(text);
            expectSame("replace selection");
            break;
        }
        case 4:
            memo.selectAll();
            core.selectAll();
            ASSERT_EQ(memo.selectedText(), core.selectedText());
            break;
        default:
            removeLineBreaks(memo);
            removeLineBreaks(core);
            expectSame("remove line breaks");
        }
    }
}

// The box takes what the machine has memory for; a text that size is
// refused before anything changes.
TEST(Memo, ATextBeyondTheMemoryAvailableIsRefused) {
    TMemo memo;
    memo.replaceWholeText("kept\r\n");
    EXPECT_THROW(memo.requireRoomFor(std::size_t{1} << 50), MemoCapacityError);
    EXPECT_NO_THROW(memo.requireRoomFor(std::size_t{1} << 20));
    EXPECT_EQ(memo.wholeText(), "kept\r\n");
}

TEST(Memo, LoneCrAndLfInsertedStayCharacters) {
    TMemo memo;
    memo.replaceSelection("a\nb\rc\r\nd");
    EXPECT_EQ(memo.wholeText(), "a\nb\rc\r\nd");
    ASSERT_EQ(memo.lineCount(), 2u);
    EXPECT_EQ(memo.lineAt(0), "a\nb\rc");
}

TEST(Memo, AppendLinePutsTheCaretAfterTheLine) {
    TMemo memo;
    memo.replaceWholeText("a");
    memo.appendLine("xyz");
    EXPECT_EQ(memo.buffer().caret(), 6u);  // "a", break, "xyz"
    EXPECT_EQ(memo.buffer().anchor(), 6u);
}

TEST(Memo, CtrlCCopiesTheSelectedBytesAsTheCopyButtonDoes) {
    TMemo memo;
    memo.replaceWholeText("a\xC2\xA0" "b\r\nc");  // a no-break space: Qt's own copy makes it a space
    memo.selectAll();
    memo.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("a\u00A0b\r\nc"));
}

}  // namespace
}  // namespace nobr
