// The core's tables of characters and keys, run in a real locale built for
// the test: the code page comes from the locale, as it does in the program,
// and where the core learns a charset from the C library, its lengths are
// checked against the C library's own mbrlen for that locale.
//   locale_characters_test CHARSET   (run through with-locale)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <string>

#include "text/character_cases.h"
#include "text/characters.h"
#include "text/code_page.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

std::string expectedCharset;

// "Shift_JIS", "SHIFT-JIS" and "SJIS" are one charset to the tables.
std::string canonical(std::string name) {
    std::erase_if(name, [](char c) { return c == '-' || c == '_'; });
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name == "SHIFTJIS" ? "SJIS" : name;
}

bool isTheLocales(const std::string& charset) { return canonical(charset) == canonical(expectedCharset); }

TEST(LocaleCharacters, TheCodePageIsTheLocales) {
    EXPECT_EQ(canonical(systemCodePage().charset()), canonical(expectedCharset));
}

TEST(LocaleCharacters, StepThroughEveryCaseOfTheLocalesCharset) {
    std::size_t run = 0;
    for (const CharactersCase& c : kCharactersCases) {
        if (!isTheLocales(c.charset)) continue;
        ++run;
        TextBuffer text(systemCodePage());
        text.replaceSelection(c.bytes);
        std::vector<std::size_t> walked{0};
        for (std::size_t at = 0; at < text.byteCount();) walked.push_back(at = nextCharacter(text, at));
        EXPECT_EQ(walked, c.boundaries) << c.name;
        for (std::size_t i = 1; i < c.boundaries.size(); ++i)
            EXPECT_EQ(previousCharacter(text, c.boundaries[i]), c.boundaries[i - 1]) << c.name << " at " << i;
    }
    EXPECT_GT(run, 0u) << "no case for " << expectedCharset;
}

TEST(LocaleCharacters, KeysTakeWholeCharacters) {
    for (const KeystrokesCase& c : kKeystrokesCases) {
        if (!isTheLocales(c.charset)) continue;
        TextBuffer text(systemCodePage());
        text.replaceWholeText(c.bytes);
        text.select(0, 0);
        pressKeys(text, c.keys);
        EXPECT_EQ(text.wholeText(), c.after) << c.name;
    }
}

// The C library's answer for the character at `at`, a fresh state for each:
// the bytes it reads as one character, else one byte of its own.
std::size_t mbrlenLength(const std::string& bytes, std::size_t at) {
    std::mbstate_t state{};
    const std::size_t length = std::mbrlen(bytes.data() + at, bytes.size() - at, &state);
    if (length == 0 || length > bytes.size() - at) return 1;  // NUL, no character, or cut off
    if (bytes.substr(at + 1, length - 1).find_first_of("\r\n") != std::string::npos) return 1;
    return length;
}

TEST(LocaleCharacters, LearntLengthsAreTheCLibrarysOwn) {
    const CodePage page = systemCodePage();
    if (page.isUtf8() || page.isDoubleByte()) GTEST_SKIP() << "a charset with tables of the core's own";
    for (const CharactersCase& c : kCharactersCases) {
        if (!isTheLocales(c.charset)) continue;
        // Every offset, not only the boundaries: the C library is asked
        // wherever the core may be asked.
        for (std::size_t at = 0; at < c.bytes.size(); ++at)
            EXPECT_EQ(page.characterLength(c.bytes, at), mbrlenLength(c.bytes, at)) << c.name << " at " << at;
    }
}

}  // namespace
}  // namespace nobr

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CHARSET (under that charset's locale)\n", argv[0]);
        return 2;
    }
    nobr::expectedCharset = argv[1];
    return RUN_ALL_TESTS();
}
