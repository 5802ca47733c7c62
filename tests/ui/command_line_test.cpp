/*
 * Tests readCommandLine. Each table case builds an argv with the program's name first and reads it
 * with UTF-8 as the code page. It then checks the request, the file named and, when a window
 * opens, how many leading arguments are left to Qt. Two further tests check that a refusal quotes
 * the option as it was typed, and that a name read as Big5 comes back as the same bytes.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.h"

namespace nobr {
namespace {

using Request = CommandLine::Request;

// One row of the table: the arguments typed and what reading them must give.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's name
    Request request;
    // Empty when no file is named, as for every request other than OpenWindow in the table.
    std::optional<std::string> file;
    // Counted from argv[0], so the program's name is included: {"--", "-page.htm"} leaves only
    // "nobr", giving 1, and {"-style", "fusion", "--", "-platform"} gives 3.
    int qtArgumentCount;  // -1: all of them
};

class ReadsTheCommandLine : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadsTheCommandLine, AsAUserMeansIt) {
    const ArgumentsCase& c = GetParam();
    std::vector<const char*> argv{"nobr"};
    // The pointers point into c.arguments, which lives as long as GetParam's case, so argv stays
    // valid for the call.
    for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
    const int argc = static_cast<int>(argv.size());

    const CommandLine line = readCommandLine(argc, argv.data(), CodePage::utf8());
    // On failure the misuse text is printed, showing why the line was refused.
    EXPECT_EQ(line.request, c.request) << line.misuse.toStdString();
    EXPECT_EQ(line.file, c.file);
    // Only an opened window hands arguments to Qt, so the count is compared for OpenWindow alone.
    if (c.request == Request::OpenWindow) {
        // A stored -1 becomes argc, here 1 plus the number of arguments.
        EXPECT_EQ(line.qtArgumentCount, c.qtArgumentCount < 0 ? argc : c.qtArgumentCount);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsTheCommandLine,
    testing::Values(
        ArgumentsCase{"Nothing", {}, Request::OpenWindow, std::nullopt, -1},
        ArgumentsCase{"AFile", {"page.htm"}, Request::OpenWindow, "page.htm", -1},
        ArgumentsCase{"OnlyTheFirstFile", {"page.htm", "other.htm"}, Request::OpenWindow, "page.htm", -1},
        // A name is its bytes: Big5 中文 under UTF-8, a lone lead byte.
        ArgumentsCase{"AFileNamedInBig5", {"\xa4\xa4\xa4\xe5.html"}, Request::OpenWindow, "\xa4\xa4\xa4\xe5.html", -1},
        ArgumentsCase{"AFileWithAStrayByte", {"a\xff\xa4.htm"}, Request::OpenWindow, "a\xff\xa4.htm", -1},
        // Qt's options and their values are Qt's, never the file.
        ArgumentsCase{"QtOptionsWithValues",
                      {"-style", "fusion", "-display", ":1", "page.htm"},
                      Request::OpenWindow,
                      "page.htm",
                      -1},
        ArgumentsCase{"QtOptionsWithTwoDashesAndEquals",
                      {"--platform", "xcb", "--style=fusion", "page.htm", "-qwindowtitle", "x"},
                      Request::OpenWindow,
                      "page.htm",
                      -1},
        ArgumentsCase{"QtFlags", {"-reverse", "page.htm", "-nograb"}, Request::OpenWindow, "page.htm", -1},
        // After "--" everything is a name, and none of it is Qt's.
        ArgumentsCase{"ADashedFileAfterTheEnd", {"--", "-page.htm"}, Request::OpenWindow, "-page.htm", 1},
        ArgumentsCase{"HelpAfterTheEndIsAFile", {"--", "--help"}, Request::OpenWindow, "--help", 1},
        ArgumentsCase{"TheEndTwice", {"--", "--"}, Request::OpenWindow, "--", 1},
        ArgumentsCase{"QtOptionsBeforeTheEnd",
                      {"-style", "fusion", "--", "-platform"},
                      Request::OpenWindow,
                      "-platform",
                      3},
        ArgumentsCase{"Help", {"--help"}, Request::Help, std::nullopt, -1},
        ArgumentsCase{"ShortHelp", {"-h"}, Request::Help, std::nullopt, -1},
        ArgumentsCase{"HelpBesideAFile", {"page.htm", "-platform", "xcb", "-h"}, Request::Help, std::nullopt, -1},
        ArgumentsCase{"Version", {"--version"}, Request::Version, std::nullopt, -1},
        ArgumentsCase{"AnUnknownOption", {"--frobnicate", "page.htm"}, Request::Misuse, std::nullopt, -1},
        ArgumentsCase{"AnUnknownShortOption", {"-x"}, Request::Misuse, std::nullopt, -1},
        ArgumentsCase{"AValueNotTaken", {"--version=2"}, Request::Misuse, std::nullopt, -1},
        ArgumentsCase{"AValueMissing", {"page.htm", "-style"}, Request::Misuse, std::nullopt, -1}),
    caseName<ArgumentsCase>);

// The refusal names the option as it was typed.
TEST(CommandLine, AMisuseNamesTheOptionAsTyped) {
    // Each option follows a file name, so a file given first does not stop the refusal; "--colour"
    // is an unknown option that the table does not cover.
    for (const char* option : {"--frobnicate", "-x", "--colour"}) {
        const char* argv[] = {"nobr", "page.htm", option};
        const CommandLine line = readCommandLine(3, argv, CodePage::utf8());
        ASSERT_EQ(line.request, Request::Misuse) << option;
        // The option goes into the message as Latin-1, so it must appear there with the same
        // characters as typed.
        EXPECT_TRUE(line.misuse.contains(QString::fromLatin1(option))) << line.misuse.toStdString();
    }
}

// In a Big5 locale a name is read as Big5, and comes out as the same bytes,
// even one whose second byte is a backslash (功 is A5 5C).
TEST(CommandLine, AFileNameComesOutAsItsBytesInABig5Locale) {
    // The "--" makes the dashed name a file rather than an option.
    const char* argv[] = {"nobr", "--", "-\xa5\x5c\xa4.htm"};
    const CommandLine line = readCommandLine(3, argv, CodePage::fromCharset("BIG5"));
    // Reading through the Big5 code page must not split or change the 0xA5 0x5C pair or the lone
    // 0xA4 that follows it.
    EXPECT_EQ(line.file, std::optional<std::string>("-\xa5\x5c\xa4.htm"));
}

}  // namespace
}  // namespace nobr
