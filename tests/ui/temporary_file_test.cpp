#include "ui/temporary_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"

namespace nobr {
namespace {

using Kind = TemporaryFile::Kind;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeText(int fd, std::string_view text) { return ::write(fd, text.data(), text.size()) == ssize_t(text.size()); }

// The name a save leaves where it cannot help it, as the README describes
// it: ".nobr-" and six letters or digits.
bool isOwnName(const std::string& name) {
    if (name.size() != 12 || !name.starts_with(".nobr-")) return false;
    return std::all_of(name.begin() + 6, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

struct KindCase {
    const char* name;
    Kind kind;
};

void PrintTo(const KindCase& kind, std::ostream* out) { *out << kind.name; }

class EitherKind : public testing::TestWithParam<KindCase> {
protected:
    std::string folder() const { return dir.path().toStdString(); }
    QTemporaryDir dir;
};

const auto kKinds = testing::Values(KindCase{"Unnamed", Kind::UnnamedWherePossible}, KindCase{"Named", Kind::Named});

// The temporary name never grows with the target's: a name of 255 bytes,
// the most a folder takes, is replaced as a short one is, new or not.
TEST_P(EitherKind, TakesAnyNameTheFolderTakes) {
    std::string chinese;
    for (int i = 0; i < 85; ++i) chinese += "\xE4\xB8\xAD";
    for (const std::string& name : {std::string(255, 'x'), chinese}) {
        for (const bool existing : {false, true}) {
            if (existing) std::ofstream(folder() + "/" + name) << "old";
            {
                TemporaryFile file(folder(), GetParam().kind);
                ASSERT_TRUE(file.isOpen());
                ASSERT_TRUE(writeText(file.descriptor(), "new"));
                EXPECT_TRUE(file.replace(name)) << name.size() << " bytes, existing " << existing;
            }
            EXPECT_EQ(contentOf(folder() + "/" + name), "new");
            EXPECT_EQ(namesIn(folder()), std::vector<std::string>{name});
            std::filesystem::remove(folder() + "/" + name);
        }
    }
}

TEST_P(EitherKind, AFileThatNeverTookItsPlaceLeavesNothing) {
    std::ofstream(folder() + "/page.htm") << "old";
    {
        TemporaryFile file(folder(), GetParam().kind);
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(writeText(file.descriptor(), "half of the new text"));
    }
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"page.htm"});
    EXPECT_EQ(contentOf(folder() + "/page.htm"), "old");
}

INSTANTIATE_TEST_SUITE_P(TemporaryFile, EitherKind, kKinds, caseName<KindCase>);

TEST(TemporaryFile, HasNoNameWhereTheFileSystemAllows) {
    QTemporaryDir dir;
    TemporaryFile file(dir.path().toStdString());
    ASSERT_TRUE(file.isOpen());
    if (!file.name().empty()) GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_TRUE(namesIn(dir.path().toStdString()).empty());
}

TEST(TemporaryFile, ANamedOneHasAShortNameOfItsOwn) {
    QTemporaryDir dir;
    TemporaryFile file(dir.path().toStdString(), Kind::Named);
    ASSERT_TRUE(file.isOpen());
    EXPECT_TRUE(isOwnName(file.name())) << file.name();
    EXPECT_EQ(namesIn(dir.path().toStdString()), std::vector<std::string>{file.name()});
}

TEST(TemporaryFile, NoFolderNoFile) {
    EXPECT_FALSE(TemporaryFile("/nonexistent-folder-of-nobr").isOpen());
    EXPECT_FALSE(TemporaryFile("/nonexistent-folder-of-nobr", Kind::Named).isOpen());
}

// Once the file is gone or in place, the signals do again what they did.
TEST(TemporaryFile, LeavesTheSignalsAsTheyWere) {
    QTemporaryDir dir;
    const auto handlers = [] {
        std::vector<void (*)(int)> now;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction action {};
            sigaction(signal, nullptr, &action);
            now.push_back(action.sa_handler);
        }
        return now;
    };
    const auto before = handlers();
    for (const bool placed : {false, true}) {
        {
            TemporaryFile file(dir.path().toStdString(), Kind::Named);
            ASSERT_TRUE(file.isOpen());
            EXPECT_NE(handlers().front(), before.front()) << "nothing would remove the file on SIGTERM";
            if (placed) {
                ASSERT_TRUE(file.replace("page.htm"));
            }
        }
        EXPECT_EQ(handlers(), before) << (placed ? "placed" : "dropped");
    }
}

// A program saving, ended by a signal: a child process that has written
// part of its text into a temporary file beside the old one.
struct SignalCase {
    const char* name;
    Kind kind;
    int signal;
    bool leavesOwnName;  // what only an uncatchable end leaves of a named file
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

// The child's save: its PID, and whether its file has a name.
struct ChildSave {
    pid_t pid = -1;
    bool named = false;
};

// Starts the child, which waits once its file is half written.
ChildSave saveInChild(const std::string& folder, Kind kind, bool ignoreHangUp) {
    int ready[2];
    if (pipe(ready) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // As a program starts from a desktop, whatever ran the tests.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        if (ignoreHangUp) std::signal(SIGHUP, SIG_IGN);
        TemporaryFile file(folder, kind);
        const bool written = file.isOpen() && writeText(file.descriptor(), std::string(1 << 20, 'n'));
        writeText(ready[1], !written ? "x" : file.name().empty() ? "u" : "n");
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 'x';
    if (child > 0 && read(ready[0], &answer, 1) != 1) answer = 'x';
    close(ready[0]);
    if (answer == 'x' && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {};
    }
    return {child, answer == 'n'};
}

// How the child ended; it is killed after ten seconds.
int endOf(pid_t child) {
    int status = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(10'000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the child did not end";
    return status;
}

TEST_P(EndedBySignal, RemovesTheFileAndEndsAsTheSignalAsks) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/page.htm") << "old";
    const ChildSave child = saveInChild(folder, GetParam().kind, false);
    ASSERT_GT(child.pid, 0) << "the child could not start its save";
    const bool unnamedAsAsked = GetParam().kind == Kind::Named || !child.named;
    kill(child.pid, GetParam().signal);
    const int status = endOf(child.pid);
    if (!unnamedAsAsked) GTEST_SKIP() << "this file system has no unnamed files";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << "status " << status;

    EXPECT_EQ(contentOf(folder + "/page.htm"), "old");
    std::vector<std::string> left = namesIn(folder);
    std::erase(left, "page.htm");
    if (GetParam().leavesOwnName) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(isOwnName(left.front())) << left.front();
    } else {
        EXPECT_EQ(left, std::vector<std::string>{}) << "a temporary file was left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    TemporaryFile, EndedBySignal,
    testing::Values(SignalCase{"NamedTerm", Kind::Named, SIGTERM, false},
                    SignalCase{"NamedInterrupt", Kind::Named, SIGINT, false},
                    SignalCase{"NamedHangUp", Kind::Named, SIGHUP, false},
                    SignalCase{"NamedKill", Kind::Named, SIGKILL, true},
                    SignalCase{"UnnamedTerm", Kind::UnnamedWherePossible, SIGTERM, false},
                    SignalCase{"UnnamedKill", Kind::UnnamedWherePossible, SIGKILL, false}),
    caseName<SignalCase>);

// A signal the program ignores (SIGHUP under nohup) goes on being ignored:
// the save goes on, and the file is there for the next signal to remove.
TEST(TemporaryFile, AnIgnoredSignalStaysIgnored) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const pid_t child = saveInChild(folder, Kind::Named, true).pid;
    ASSERT_GT(child, 0) << "the child could not start its save";
    // Caught, SIGHUP would end the child before SIGTERM is even sent.
    kill(child, SIGHUP);
    kill(child, SIGTERM);
    const int status = endOf(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_TRUE(namesIn(folder).empty());
}

}  // namespace
}  // namespace nobr
