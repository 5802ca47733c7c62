#include "text/edit_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "fixed_memory.h"
#include "text/memo_capacity_error.h"
#include "text/memory_budget.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

struct Edit {
    std::size_t from;
    std::size_t length;
    std::string inserted;
    EditKind kind;
};

// Edits made one after another, and the text after each undo that follows
// until none is left.
struct HistoryCase {
    std::string name;
    std::string before;
    std::vector<Edit> edits;
    std::vector<std::string> afterEachUndo;
};

class UndoSteps : public testing::TestWithParam<HistoryCase> {};

TEST_P(UndoSteps, UndoGoesBackStepByStepAndRedoComesForwardAgain) {
    const HistoryCase& c = GetParam();
    TextBuffer text;
    text.replaceSelection(c.before);
    EditHistory history;
    for (const Edit& edit : c.edits) history.apply(text, edit.from, edit.length, edit.inserted, edit.kind);
    const std::string edited = text.wholeText();

    std::vector<std::string> undone;
    while (history.canUndo()) {
        history.undo(text);
        undone.push_back(text.wholeText());
        ASSERT_LE(undone.size(), c.edits.size()) << "more steps than edits";
    }
    EXPECT_EQ(undone, c.afterEachUndo);

    while (history.canRedo()) history.redo(text);
    EXPECT_EQ(text.wholeText(), edited);
}

constexpr auto Typing = EditKind::Typing;
constexpr auto Deleting = EditKind::Deleting;
constexpr auto Other = EditKind::Other;

INSTANTIATE_TEST_SUITE_P(
    EditHistory, UndoSteps,
    testing::Values(
        HistoryCase{"TypedWordUndoesAtOnce", "", {{0, 0, "h", Typing}, {1, 0, "i", Typing}, {2, 0, "!", Typing}}, {""}},
        HistoryCase{"WordsUndoOneAtATime",
                    "",
                    {{0, 0, "a", Typing}, {1, 0, "b", Typing}, {2, 0, " ", Typing}, {3, 0, "c", Typing},
                     {4, 0, "d", Typing}},
                    {"ab ", ""}},
        HistoryCase{"TypingElsewhereIsAStepOfItsOwn", "", {{0, 0, "a", Typing}, {0, 0, "b", Typing}}, {"a", ""}},
        HistoryCase{"TypingOverASelectionThenOn", "hello", {{0, 5, "a", Typing}, {1, 0, "b", Typing}}, {"hello"}},
        HistoryCase{"TypingNothingOverEverythingThenOn", "hello", {{0, 5, "", Typing}, {0, 0, "b", Typing}},
                    {"hello"}},
        HistoryCase{"BackspacesUndoAtOnce",
                    "abcd",
                    {{3, 1, "", Deleting}, {2, 1, "", Deleting}, {1, 1, "", Deleting}},
                    {"abcd"}},
        HistoryCase{"DeletesUndoAtOnce", "abcd", {{1, 1, "", Deleting}, {1, 1, "", Deleting}}, {"abcd"}},
        HistoryCase{"DeletingThenTypingAreTwoSteps", "abc", {{2, 1, "", Deleting}, {2, 0, "x", Typing}}, {"ab", "abc"}},
        HistoryCase{"PastesAreStepsOfTheirOwn", "", {{0, 0, "xy", Other}, {2, 0, "z", Other}}, {"xy", ""}},
        HistoryCase{"ALineBreakGoesWhole", "a\r\nb", {{1, 2, "", Deleting}}, {"a\r\nb"}},
        HistoryCase{"TypingAfterAPasteIsAStepOfItsOwn", "", {{0, 0, "xy", Other}, {2, 0, "z", Typing}}, {"xy", ""}},
        // What the text takes, not what was asked: held to the text, cut at NUL.
        HistoryCase{"EditsHeldToTheText", "ab", {{5, 9, std::string("c\0d", 3), Other}, {0, 9, "", Deleting}},
                    {"abc", "ab"}}),
    caseName<HistoryCase>);

TEST(EditHistory, UndoAndRedoBringBackTheSelectionAsItWas) {
    TextBuffer text;
    text.replaceSelection("hello world");
    text.select(11, 6);  // "world", selected from its end
    EditHistory history;
    history.apply(text, 6, 5, "there", EditKind::Other);
    EXPECT_EQ(text.wholeText(), "hello there");

    history.undo(text);
    EXPECT_EQ(text.wholeText(), "hello world");
    EXPECT_EQ(text.anchor(), 11u);
    EXPECT_EQ(text.caret(), 6u);

    history.redo(text);
    EXPECT_EQ(text.wholeText(), "hello there");
    EXPECT_EQ(text.anchor(), 11u);
    EXPECT_EQ(text.caret(), 11u);
}

TEST(EditHistory, AnUndoneTypingRunRestoresTheCaretFromBeforeItsFirstKey) {
    TextBuffer text;
    text.replaceSelection("ab");
    text.select(1, 1);
    EditHistory history;
    history.apply(text, 1, 0, "x", EditKind::Typing);
    history.apply(text, 2, 0, "y", EditKind::Typing);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "ab");
    EXPECT_EQ(text.caret(), 1u);
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "axyb");
    EXPECT_EQ(text.caret(), 3u);
}

TEST(EditHistory, ANewEditDropsWhatWasUndone) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "a", EditKind::Other);
    history.undo(text);
    ASSERT_TRUE(history.canRedo());
    history.apply(text, 0, 0, "b", EditKind::Other);
    EXPECT_FALSE(history.canRedo());
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "");
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, TypingAfterAnUndoDoesNotJoinTheStepBefore) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "a", EditKind::Typing);
    history.apply(text, 0, 0, "b", EditKind::Typing);  // before it: a step of its own
    history.undo(text);                                 // leaves "a", caret at 0
    history.apply(text, 1, 0, "c", EditKind::Typing);  // where "a" ended
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "a");
}

TEST(EditHistory, TypingDoesNotJoinAcrossAChangeMadeElsewhere) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "a", EditKind::Typing);
    text.replace(0, 1, "q");  // not through the history, as a command's change
    history.apply(text, 1, 0, "b", EditKind::Typing);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "q");
}

TEST(EditHistory, UndoAndRedoSayWhichBytesTheyChanged) {
    TextBuffer text;
    text.replaceSelection("hello world");
    EditHistory history;
    history.apply(text, 6, 5, "the", EditKind::Other);  // "hello the"

    const auto undone = history.undo(text);
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(undone->from, 6u);
    EXPECT_EQ(undone->removed, 3u);   // "the" went
    EXPECT_EQ(undone->inserted, 5u);  // "world" came back

    const auto redone = history.redo(text);
    ASSERT_TRUE(redone.has_value());
    EXPECT_EQ(redone->from, 6u);
    EXPECT_EQ(redone->removed, 5u);
    EXPECT_EQ(redone->inserted, 3u);

    EXPECT_FALSE(history.redo(text).has_value());
    history.clear();
    EXPECT_FALSE(history.undo(text).has_value());
}

TEST(EditHistory, ClearForgetsEveryStep) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "a", EditKind::Other);
    history.apply(text, 1, 0, "b", EditKind::Other);
    history.undo(text);
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    history.undo(text);
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "a");
}

TEST(EditHistory, AnEditTheTextRefusesLeavesNoStep) {
    TextBuffer text(CodePage::utf8(), 4);
    EditHistory history;
    history.apply(text, 0, 0, "abc", EditKind::Other);
    EXPECT_THROW(history.apply(text, 3, 0, "de", EditKind::Typing), MemoCapacityError);
    EXPECT_EQ(text.wholeText(), "abc");
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "");
    EXPECT_FALSE(history.canUndo());
}

TEST(EditHistory, KeepsTheNewestStepsWhenItIsFull) {
    TextBuffer text;
    EditHistory history;
    for (std::size_t i = 0; i <= EditHistory::kMaxSteps; ++i) history.apply(text, i, 0, "x", EditKind::Other);
    while (history.canUndo()) history.undo(text);
    EXPECT_EQ(text.wholeText(), "x") << "the oldest step is the one forgotten";
}

// The history's bytes, with a floor of 10 bytes beside the largest text
// the steps lead to or give back, from "abcd". The edit of 16 bytes that
// several cases begin with makes a text of 20, larger than the floor.
struct ByteBudgetCase {
    std::string name;
    std::vector<Edit> edits;
    std::size_t heldBytes;
    std::vector<std::string> afterEachUndo;
};

class ByteBudget : public testing::TestWithParam<ByteBudgetCase> {};

TEST_P(ByteBudget, KeepsTheNewestStepsThatFit) {
    const ByteBudgetCase& c = GetParam();
    TextBuffer text;
    text.replaceSelection("abcd");
    EditHistory history(10);
    for (const Edit& edit : c.edits) history.apply(text, edit.from, edit.length, edit.inserted, edit.kind);
    EXPECT_EQ(history.heldBytes(), c.heldBytes);
    std::vector<std::string> undone;
    while (history.canUndo()) {
        history.undo(text);
        undone.push_back(text.wholeText());
    }
    EXPECT_EQ(undone, c.afterEachUndo);
}

const std::string kSixteen = "0123456789abcdef";

INSTANTIATE_TEST_SUITE_P(
    EditHistory, ByteBudget,
    testing::Values(
        // Replacing the whole text keeps what went out; what came in is
        // the text itself.
        ByteBudgetCase{"AWholeReplacementHoldsWhatItTookOut", {{0, 4, "efgh", Other}}, 4, {"abcd"}},
        // 20 bytes taken out and one put in: the removed text alone fits,
        // the older step goes to make room.
        ByteBudgetCase{"AWholeReplacementOfATextLargerThanTheFloor",
                       {{4, 0, kSixteen, Other}, {0, 20, "q", Typing}},
                       20,
                       {"abcd" + kSixteen}},
        // The typing after it goes on in its step, and the next word's step
        // fits beside it.
        ByteBudgetCase{"TypingAfterAWholeReplacementKeepsIt",
                       {{4, 0, kSixteen, Other}, {0, 20, "q", Typing}, {1, 0, "r", Typing}, {2, 0, " ", Typing},
                        {3, 0, "s", Typing}},
                       21,
                       {"qr ", "abcd" + kSixteen}},
        // Replacing all of it again and again keeps one copy, the newest.
        ByteBudgetCase{"WholeReplacementsDoNotPileUp",
                       {{4, 0, kSixteen, Other}, {0, 20, "ABCDEFGHIJKLMNOPQRST", Other},
                        {0, 20, "abcdefghijklmnopqrst", Other}},
                       20,
                       {"ABCDEFGHIJKLMNOPQRST"}},
        // 8 bytes, then 12 beside a text of 8: the first goes.
        ByteBudgetCase{"TheOldestGoesFirst", {{1, 2, "123456", Other}, {1, 6, "uvwxyz", Other}}, 12, {"a123456d"}},
        // 19 bytes out and 19 in, more than the floor beside the text of
        // 20: the edit is made, and no step of what went before can be
        // undone across it.
        ByteBudgetCase{"AnEditWhoseUndoDoesNotFitClearsTheHistory",
                       {{4, 0, kSixteen, Other}, {0, 19, "ABCDEFGHIJKLMNOPQRS", Other}},
                       0,
                       {}},
        // The budget grows with the text: a text of 20 bytes undoes the
        // deletion of all of it.
        ByteBudgetCase{"ALargerTextHasALargerBudget",
                       {{4, 0, kSixteen, Other}, {0, 20, "", Other}},
                       20,
                       {"abcd" + kSixteen}}),
    caseName<ByteBudgetCase>);

using test::FixedMemory;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(EditHistory, AnEditWhoseUndoDoesNotFitInMemoryIsMadeWithoutIt) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "kept", EditKind::Other);
    history.apply(text, 4, 0, std::string(2 * kMiB, 'a'), EditKind::Other);
    ASSERT_TRUE(history.canUndo());

    const FixedMemory little(kMemoryMargin + kMiB);  // no room for 2 MiB more
    history.apply(text, 4, 2 * kMiB, "", EditKind::Deleting);
    EXPECT_EQ(text.wholeText(), "kept");
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.heldBytes(), 0u);
}

TEST(EditHistory, AnEditThatDoesNotFitInMemoryFailsAndKeepsTheHistory) {
    TextBuffer text;
    text.replaceSelection("<>");
    EditHistory history;
    history.apply(text, 1, 0, "kept", EditKind::Other);
    const FixedMemory little(kMemoryMargin + kMiB);
    EXPECT_THROW(history.apply(text, 5, 0, std::string(2 * kMiB, 'a'), EditKind::Other), MemoCapacityError);
    EXPECT_EQ(text.wholeText(), "<kept>");
    EXPECT_EQ(history.heldBytes(), 4u);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "<>");
}

// Where the box lets its history go for memory, a check on the way through
// an edit may do so: typing that would have gone on with the last step is
// then a step of its own, the first.
TEST(EditHistory, AnEditThatLetsTheHistoryGoKeepsItsOwnStep) {
    TextBuffer text;
    text.replaceSelection("<>");
    EditHistory history;
    history.apply(text, 1, 0, std::string(8 * kMiB, 'a'), EditKind::Other);
    history.apply(text, 1 + 8 * kMiB, 0, "b", EditKind::Typing);
    struct Machine final : MemorySource {
        std::size_t free = kMemoryMargin + 4 * kMiB;  // no room for 2 MiB and its step beside the history
        std::optional<std::size_t> available() const override { return free; }
    } machine;
    const MemorySource* before = setMemorySource(&machine);
    {
        const SpareMemory spare([&] { return history.heldBytes(); },
                                [&] {
                                    machine.free += history.heldBytes();
                                    history.clear();
                                });
        history.apply(text, 2 + 8 * kMiB, 0, std::string(2 * kMiB, 'c'), EditKind::Typing);
    }
    setMemorySource(before);
    EXPECT_EQ(text.byteCount(), 10 * kMiB + 3);
    ASSERT_TRUE(history.canUndo());
    history.undo(text);
    EXPECT_TRUE(text.wholeText() == "<" + std::string(8 * kMiB, 'a') + "b>");
    EXPECT_FALSE(history.canUndo());
}

// Steps that copy their bytes: putting two megabytes back needs room for
// them. (A step that replaced the whole text copies nothing.)
TEST(EditHistory, AnUndoOrRedoThereIsNoMemoryForChangesNothing) {
    TextBuffer text;
    text.replaceSelection("<>");
    EditHistory history;
    const std::string large(2 * kMiB, 'a');
    history.apply(text, 1, 0, "p>" + large + "</p", EditKind::Other);
    history.apply(text, 3, large.size(), "", EditKind::Deleting);  // "<p></p>"
    {
        const FixedMemory little(kMemoryMargin + kMiB);
        EXPECT_THROW(history.undo(text), MemoCapacityError);
        EXPECT_EQ(text.wholeText(), "<p></p>");
        EXPECT_TRUE(history.canUndo());
        EXPECT_FALSE(history.canRedo());
    }
    history.undo(text);  // "<p>aaa…</p>"
    history.undo(text);  // "<>"
    {
        const FixedMemory little(kMemoryMargin + kMiB);
        EXPECT_THROW(history.redo(text), MemoCapacityError);
        EXPECT_EQ(text.wholeText(), "<>");
        EXPECT_FALSE(history.canUndo());
        EXPECT_TRUE(history.canRedo());
    }
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "<p>" + large + "</p>");
}

// ---- Steps that replace the whole text

// Text of `size` bytes or a little more, in lines.
std::string lines(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "<tr><td>" + std::to_string(text.size()) + "</td></tr>\r\n";
    return text;
}

// The text replaced by one key comes back, lines and selection and all, and
// goes again, with no memory to spare for a copy: it is kept as the buffer
// held it and exchanged with the buffer's.
TEST(EditHistory, AReplacedTextComesBackWithoutACopy) {
    TextBuffer text;
    const std::string large = lines(2 * kMiB);
    text.replaceSelection(large);
    text.select(large.size(), 0);
    EditHistory history;
    const FixedMemory little(kMemoryMargin + kMiB);
    history.apply(text, 0, large.size(), "q", EditKind::Typing);
    EXPECT_EQ(text.wholeText(), "q");
    EXPECT_EQ(history.heldBytes(), large.size()) << "the step holds more than the text it took out";

    const auto undone = history.undo(text);
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(undone->from, 0u);
    EXPECT_EQ(undone->removed, 1u);
    EXPECT_EQ(undone->inserted, large.size());
    EXPECT_TRUE(text.wholeText() == large);
    EXPECT_EQ(text.anchor(), large.size());
    EXPECT_EQ(text.caret(), 0u);
    EXPECT_EQ(text.lineCount(), text.lineTotal() - 1);
    EXPECT_EQ(text.lineAt(1), "<tr><td>21</td></tr>");
    EXPECT_EQ(text.lineOf(large.size()), text.lineTotal() - 1);
    EXPECT_EQ(history.heldBytes(), 1u) << "undone, the step holds the text it put in";

    history.redo(text);
    EXPECT_EQ(text.wholeText(), "q");
    EXPECT_EQ(text.caret(), 1u);
    EXPECT_EQ(history.heldBytes(), large.size());
    history.undo(text);
    EXPECT_TRUE(text.wholeText() == large);
}

// As in Qt's text boxes, Ctrl+A and a word typed undo at once, and the
// selection comes back as it was.
TEST(EditHistory, AWordTypedOverEverythingUndoesAtOnce) {
    TextBuffer text;
    text.replaceSelection("hello world");
    text.select(0, 11);
    EditHistory history;
    history.apply(text, 0, 11, "a", EditKind::Typing);
    history.apply(text, 1, 0, "b", EditKind::Typing);
    history.apply(text, 2, 0, "c", EditKind::Typing);
    EXPECT_EQ(text.wholeText(), "abc");
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "hello world");
    EXPECT_EQ(text.anchor(), 0u);
    EXPECT_EQ(text.caret(), 11u);
    EXPECT_FALSE(history.canUndo());
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "abc");
    EXPECT_EQ(text.caret(), 3u);
    EXPECT_FALSE(history.canRedo());
}

// Typing goes on with the step only at the end of what it put in.
TEST(EditHistory, TypingElsewhereAfterAReplacementIsAStepOfItsOwn) {
    TextBuffer text;
    text.replaceSelection("hello");
    EditHistory history;
    history.apply(text, 0, 5, "ab", EditKind::Typing);
    history.apply(text, 1, 0, "x", EditKind::Typing);  // "axb"
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "ab");
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "hello");
}

// A command's text in place of the whole text is one step: the text and
// the selection from before come back; on an empty text it holds nothing.
TEST(EditHistory, ACommandsTextIsOneStep) {
    TextBuffer text;
    EditHistory history;
    history.takeText(text, "first\r\n");
    EXPECT_EQ(history.heldBytes(), 0u);
    history.apply(text, 7, 0, "typed", EditKind::Typing);
    text.select(9, 8);
    history.takeText(text, std::string("joined\r\n\0cut", 12));
    EXPECT_EQ(text.wholeText(), "joined\r\n");
    EXPECT_EQ(text.caret(), 8u);
    EXPECT_EQ(history.heldBytes(), 12u + 5u);

    history.undo(text);
    EXPECT_EQ(text.wholeText(), "first\r\ntyped");
    EXPECT_EQ(text.anchor(), 9u);
    EXPECT_EQ(text.caret(), 8u);
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "joined\r\n");
    EXPECT_EQ(text.caret(), 8u);
    history.undo(text);
    history.undo(text);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "");
    EXPECT_FALSE(history.canUndo());
}

// A command that leaves the text as it was, a join of a joined text, makes
// no step: Ctrl+Z would seem to do nothing. The caret goes to the end.
TEST(EditHistory, ACommandThatChangesNothingMakesNoStep) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "<td>a</td>", EditKind::Other);
    history.takeText(text, "<td>a</td>\r\n");
    text.select(1, 2);
    const std::uint64_t revision = text.revision();
    history.takeText(text, std::string("<td>a</td>\r\n\0more", 17));
    EXPECT_EQ(text.revision(), revision);
    EXPECT_EQ(text.anchor(), 12u);
    EXPECT_EQ(text.caret(), 12u);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "<td>a</td>");
    history.takeText(text, "<td>a</td>");
    EXPECT_TRUE(history.canRedo()) << "a command that changed nothing dropped what was undone";
}

// Typing right after a command is a step of its own.
TEST(EditHistory, TypingAfterACommandIsAStepOfItsOwn) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "a", EditKind::Typing);
    history.takeText(text, "b");
    history.apply(text, 1, 0, "c", EditKind::Typing);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "b");
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "a");
}

// A text the buffer refuses leaves the history as it was.
TEST(EditHistory, ACommandsTextTheBufferRefusesLeavesNoStep) {
    TextBuffer text(CodePage::utf8(), 4);
    EditHistory history;
    history.apply(text, 0, 0, "abc", EditKind::Other);
    EXPECT_THROW(history.takeText(text, "too long"), MemoCapacityError);
    EXPECT_EQ(text.wholeText(), "abc");
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "");
    EXPECT_FALSE(history.canUndo());
}

// A selection moved elsewhere is two edits, taken out and put in, and one
// step of undo and redo; the steps around it stay steps of their own.
TEST(EditHistory, JoinedEditsUndoAndRedoAsOneStep) {
    TextBuffer text;
    EditHistory history;
    history.apply(text, 0, 0, "abc DEF ghi", EditKind::Other);
    text.select(4, 8);
    history.apply(text, 4, 4, "", EditKind::Other);
    history.apply(text, 7, 0, "DEF ", EditKind::Other);
    history.joinLastToPrevious();
    EXPECT_EQ(text.wholeText(), "abc ghiDEF ");
    const auto undoStep = [&] {
        do history.undo(text);
        while (history.undoGoesOn());
    };
    const auto redoStep = [&] {
        do history.redo(text);
        while (history.redoGoesOn());
    };
    undoStep();
    EXPECT_EQ(text.wholeText(), "abc DEF ghi");
    EXPECT_EQ(text.anchor(), 4u);
    EXPECT_EQ(text.caret(), 8u);
    redoStep();
    EXPECT_EQ(text.wholeText(), "abc ghiDEF ");
    undoStep();
    undoStep();
    EXPECT_EQ(text.wholeText(), "");
    EXPECT_FALSE(history.canUndo());
    redoStep();
    EXPECT_EQ(text.wholeText(), "abc DEF ghi") << "the edit before the move is a step of its own";
}

}  // namespace
}  // namespace nobr
