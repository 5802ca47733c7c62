#pragma once

#include <string>
#include <vector>

#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {

// A text and where its characters begin, its end included.
struct CharactersCase {
    std::string name;
    std::string charset;
    std::string bytes;
    std::vector<std::size_t> boundaries;
};

inline const std::vector<CharactersCase> kCharactersCases = {
    CharactersCase{"Utf8Ascii", "UTF-8", "ab", {0, 1, 2}},
    CharactersCase{"Utf8CrLfIsOne", "UTF-8", "a\r\nb", {0, 1, 3, 4}},
    CharactersCase{"Utf8LoneCrAndLf", "UTF-8", "\r\r\n\n\r", {0, 1, 3, 4, 5}},
    CharactersCase{"Utf8ThreeBytes", "UTF-8", "a\xE4\xB8\xAD" "b", {0, 1, 4, 5}},
    CharactersCase{"Utf8TwoAndFour", "UTF-8", "\xC2\xA0\xF0\x9F\x98\x80", {0, 2, 6}},
    CharactersCase{"Utf8Overlong", "UTF-8", "\xC0\x80\xE0\x80\x80", {0, 1, 2, 3, 4, 5}},
    CharactersCase{"Utf8Surrogate", "UTF-8", "\xED\xA0\x80\xED\x9F\xBF", {0, 1, 2, 3, 6}},
    CharactersCase{"Utf8PastU10FFFF", "UTF-8", "\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", {0, 1, 2, 3, 4, 8}},
    CharactersCase{"Utf8CutSequence", "UTF-8", "\xE4\xB8" "a\xE4\xB8", {0, 1, 2, 3, 4, 5}},
    CharactersCase{"Utf8StrayContinuations", "UTF-8", "\xE4\xB8\xAD\x80\x80\x80\x80",
                   {0, 3, 4, 5, 6, 7}},
    CharactersCase{"Utf8NotALead", "UTF-8", "\xF5\x80\xFF", {0, 1, 2, 3}},
        // 功 is A5 5C: its second byte is a backslash and stays with it.
    CharactersCase{"Big5BackslashSecondByte", "BIG5", "a\xA5\x5C" "b", {0, 1, 3, 4}},
        // No character has CR or LF as its second byte.
    CharactersCase{"Big5LeadBeforeCrLf", "BIG5", "\xA4\r\n\xA4\r", {0, 1, 3, 4, 5}},
    CharactersCase{"Big5LeadBeforeLf", "BIG5", "\xA4\n\xA4\xA4", {0, 1, 2, 4}},
        // A run of bytes that can each lead or follow pairs from its start,
        // and its last lead takes the ASCII letter after it.
    CharactersCase{"Big5RunPairsFromItsStart", "BIG5", "a\xA4\xA4\xA4\xA4\xA4" "b", {0, 1, 3, 5, 7}},
    CharactersCase{"Big5OddRunAtTheEnd", "BIG5", "\xA4\xA4\xA4", {0, 2, 3}},
        // 81 can only lead, so it begins a character whatever came before.
    CharactersCase{"Big5LeadThatCannotFollow", "BIG5", "\xA4\x81\x40\xA4\x7F", {0, 1, 3, 4, 5}},
    CharactersCase{"ShiftJisBackslashSecondByte", "SJIS", "\x83\x5C\x82\xA0", {0, 2, 4}},
        // Half-width katakana are single bytes.
    CharactersCase{"ShiftJisHalfWidthKana", "SJIS", "\xB1\x83\x41\xB1", {0, 1, 3, 4}},
    CharactersCase{"ShiftJisLeadAtTheEnd", "SJIS", "a\x83", {0, 1, 2}},
    // GBK: 中 is D6 D0; 81 5C takes its backslash, 81 7F is no pair.
    CharactersCase{"GbkPairs", "GBK", "a\xD6\xD0\x81\x5C\x81\x7F", {0, 1, 3, 5, 6, 7}},
    // UHC: 가 is B0 A1; its extension has ASCII letters as second bytes.
    CharactersCase{"UhcLetterSecondByte", "EUC-KR", "\xB0\xA1\x81\x41\x81@", {0, 2, 4, 5, 6}},
    CharactersCase{"SingleBytePage", "ISO-8859-1", "\xE4\xB8\r\n\xAD", {0, 1, 2, 4, 5}},
        // GB18030: one, two and four bytes ("A乗B😀C"); a four-byte form
        // holds digits, which are characters of their own anywhere else.
    CharactersCase{"Gb18030OneTwoFour", "GB18030", "\x41\x81\x5C\x42\x94\x39\xFC\x36\x43\r\n",
                   {0, 1, 3, 4, 8, 9, 11}},
    CharactersCase{"Gb18030FourBytesInARun", "GB18030", "\x81\x30\x81\x30\x81\x30\x81\x31" "1",
                   {0, 4, 8, 9}},
    CharactersCase{"Gb18030DigitsAfterALeadAreNoCharacter", "GB18030", "\x81\x30" "A0\x81\x30\x81",
                   {0, 1, 2, 3, 4, 5, 6, 7}},
        // 84 31 A5 30 has the four-byte form but no character: the C library
        // reads none there.
    CharactersCase{"Gb18030UnassignedFourBytes", "GB18030", "\x84\x31\xA5\x30" "a", {0, 1, 2, 3, 4, 5}},
    CharactersCase{"Gb18030LeadBeforeLineBreaks", "GB18030", "\x81\r\n\x81\x30\r\x81\x30\x81\n",
                   {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}},
        // EUC-TW: 8E A2 A1 A1 is a character of CNS plane 2, C4 A1 is 一.
    CharactersCase{"EucTwFourAndTwo", "EUC-TW", "a\x8E\xA2\xA1\xA1\xC4\xA1\xC4" "b", {0, 1, 5, 7, 8, 9}},
    // Cut off, the four-byte form's 8E stands alone; A2 A1 is a character.
    CharactersCase{"EucTwCutFourBytes", "EUC-TW", "\x8E\xA2\xA1" "a", {0, 1, 3, 4}},
        // EUC-JP: 8F B0 A1 (JIS X 0212), 8E B1 (half-width ｱ), A4 A2 (あ).
    CharactersCase{"EucJpThreeTwoTwo", "EUC-JP", "\x8F\xB0\xA1\x8E\xB1\xA4\xA2", {0, 3, 5, 7}},
        // Big5-HKSCS: 88 62 is Ê̄, one character of two code points.
    CharactersCase{"Big5HkscsComposedPair", "BIG5-HKSCS", "\x88\x62\x88\x66" "a", {0, 2, 4, 5}},
        // A charset that shifts between states is read a byte at a time.
    CharactersCase{"Iso2022JpByteAtATime", "ISO-2022-JP", "\x1B$B$\"\x1B(B", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    CharactersCase{"Empty", "UTF-8", "", {0}},
};

// Keys pressed from the start of a text, and the bytes they leave: 'R' is
// Right, 'B' Backspace, 'D' Delete, anything else is typed.
struct KeystrokesCase {
    std::string name;
    std::string charset;
    std::string bytes;
    std::string keys;
    std::string after;
};

// "A乗B😀C" in GB18030: 乗 is 81 5C, whose second byte is a backslash; 😀 is
// 94 39 FC 36. Each key takes or passes a whole character.
inline const std::string kGb18030Line = "\x41\x81\x5C\x42\x94\x39\xFC\x36\x43\r\n";
inline const std::vector<KeystrokesCase> kKeystrokesCases = {
    {"RightRightTypes", "GB18030", kGb18030Line, "RRx", "\x41\x81\x5Cx\x42\x94\x39\xFC\x36\x43\r\n"},
    {"RightRightBackspace", "GB18030", kGb18030Line, "RRB", "\x41\x42\x94\x39\xFC\x36\x43\r\n"},
    {"RightDelete", "GB18030", kGb18030Line, "RD", "\x41\x42\x94\x39\xFC\x36\x43\r\n"},
    {"DeleteFourBytes", "GB18030", kGb18030Line, "RRRD", "\x41\x81\x5C\x42\x43\r\n"},
    {"BackspaceFourBytes", "GB18030", kGb18030Line, "RRRRB", "\x41\x81\x5C\x42\x43\r\n"},
    {"BackspaceTheLineBreak", "GB18030", kGb18030Line, "RRRRRRB", "\x41\x81\x5C\x42\x94\x39\xFC\x36\x43"},
    // 8E A2 A1 A1 is a character of CNS plane 2.
    {"EucTwRightTypes", "EUC-TW", "a\x8E\xA2\xA1\xA1" "b", "RRx", "a\x8E\xA2\xA1\xA1" "xb"},
    {"EucTwDelete", "EUC-TW", "a\x8E\xA2\xA1\xA1" "b", "RD", "ab"},
    {"Big5HkscsDeleteComposedPair", "BIG5-HKSCS", "\x88\x62\x88\x66", "D", "\x88\x66"},
    {"EucJpBackspaceThreeBytes", "EUC-JP", "\x8F\xB0\xA1" "a", "RB", "a"},
};

// What the text box's keys do to the text, in the core's terms.
inline void pressKeys(TextBuffer& text, const std::string& keys) {
    for (const char key : keys) {
        const std::size_t caret = text.caret();
        if (key == 'R') text.select(nextCharacter(text, caret), nextCharacter(text, caret));
        else if (key == 'B') text.replace(previousCharacter(text, caret), caret - previousCharacter(text, caret), "");
        else if (key == 'D') text.replace(caret, nextCharacter(text, caret) - caret, "");
        else text.replace(caret, 0, std::string(1, key));
    }
}

}  // namespace nobr
