#include "text/edit_history.h"

#include <gtest/gtest.h>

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

// The history's bytes, with a floor of 10 bytes for short texts: edits
// replacing the whole of "abcd", each a step of 8 bytes.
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

INSTANTIATE_TEST_SUITE_P(
    EditHistory, ByteBudget,
    testing::Values(
        ByteBudgetCase{"OneStepFits", {{0, 4, "efgh", Other}}, 8, {"abcd"}},
        ByteBudgetCase{"TheOldestGoesFirst", {{0, 4, "efgh", Other}, {0, 4, "ijkl", Other}}, 8, {"efgh"}},
        // The new step fills the budget: the small ones before it go.
        ByteBudgetCase{"SmallOldStepsGoToMakeRoom",
                       {{4, 0, "x", Other}, {5, 0, "y", Other}, {0, 6, "efgh", Other}},
                       10,
                       {"abcdxy"}},
        // 4 + 12 bytes against the 13 of the text: the edit is made, and no
        // step of what went before can be undone across it.
        ByteBudgetCase{"AnEditWhoseUndoDoesNotFitClearsTheHistory",
                       {{4, 0, "x", Other}, {0, 4, "123456789abc", Other}},
                       0,
                       {}},
        // The budget grows with the text: a text of 20 bytes undoes the
        // deletion of all of it.
        ByteBudgetCase{"ALargerTextHasALargerBudget",
                       {{4, 0, "0123456789abcdef", Other}, {0, 20, "", Other}},
                       20,
                       {"abcd0123456789abcdef"}}),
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
    EditHistory history;
    history.apply(text, 0, 0, "kept", EditKind::Other);
    const FixedMemory little(kMemoryMargin + kMiB);
    EXPECT_THROW(history.apply(text, 4, 0, std::string(2 * kMiB, 'a'), EditKind::Other), MemoCapacityError);
    EXPECT_EQ(text.wholeText(), "kept");
    EXPECT_EQ(history.heldBytes(), 4u);
    history.undo(text);
    EXPECT_EQ(text.wholeText(), "");
}

TEST(EditHistory, AnUndoOrRedoThereIsNoMemoryForChangesNothing) {
    TextBuffer text;
    EditHistory history;
    const std::string large(2 * kMiB, 'a');
    history.apply(text, 0, 0, "<p>" + large + "</p>", EditKind::Other);
    history.apply(text, 3, large.size(), "", EditKind::Deleting);  // "<p></p>"
    {
        const FixedMemory little(kMemoryMargin + kMiB);
        EXPECT_THROW(history.undo(text), MemoCapacityError);
        EXPECT_EQ(text.wholeText(), "<p></p>");
        EXPECT_TRUE(history.canUndo());
        EXPECT_FALSE(history.canRedo());
    }
    history.undo(text);  // "<p>aaa…</p>"
    history.undo(text);  // ""
    {
        const FixedMemory little(kMemoryMargin + kMiB);
        EXPECT_THROW(history.redo(text), MemoCapacityError);
        EXPECT_EQ(text.wholeText(), "");
        EXPECT_FALSE(history.canUndo());
        EXPECT_TRUE(history.canRedo());
    }
    history.redo(text);
    EXPECT_EQ(text.wholeText(), "<p>" + large + "</p>");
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
