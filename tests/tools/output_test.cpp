// carblast-check unlink's output, as a level maker names it: what is not an
// ordinary file is written through and stays what it is, an ordinary file is
// replaced whole and keeps its mode, and every failure says why. Also links
// too long for a command line, read from a file or standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "data/data_files.h"
#include "data/link_codec.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class UnlinkOutputTest : public DataFilesTest {
  protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        level_ = read_file(fs::path(CARBLAST_SOURCE_DIR) / "dat/map/lev1.dat");
        std::string payload;
        ASSERT_TRUE(link_encode(level_, payload));
        link_ = "'#level=" + payload + "'";
    }

    // The names in the fixture's folder, sorted: temporaries would show here.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string at(const char* name) const { return "'" + (folder_ / name).string() + "'"; }

    std::string level_;
    std::string link_;  // quoted for the shell
};

// Device nodes of our own (copies of /dev/null and /dev/full), a FIFO with a
// reader, and links to them: each takes the level and stays what it was.
TEST_F(UnlinkOutputTest, WhatIsNoOrdinaryFileIsWrittenThroughAndKept) {
    if (mknod((folder_ / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
        mknod((folder_ / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
    }
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("null", folder_ / "to-null");
    fs::create_symlink("/proc/self/fd/1", folder_ / "to-stdout");
    const std::vector<std::string> before = names();

    struct Case {
        const char* output;
        int exit_code;
        const char* says;  // in the output, which is also the tool's stdout
    };
    for (const Case& c : {Case{"null", 0, ""}, Case{"to-null", 0, ""},
                          Case{"full", 74, "full: cannot write the level: No space left on device"},
                          Case{"to-stdout", 0, "8,8,8,8,8"}}) {
        const CheckRun run = run_check("unlink " + link_ + " -o " + at(c.output));
        EXPECT_EQ(run.exit_code, c.exit_code) << c.output << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.output << ": " << run.output;
    }
    // The reader is there before the tool opens the FIFO (the level fits in
    // its buffer), so nothing waits even if the FIFO were replaced.
    const int reader = open((folder_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const CheckRun fifo = run_check("unlink " + link_ + " -o " + at("fifo"));
    std::string through_fifo;
    std::array<char, 4096> chunk{};
    for (ssize_t got = 0; (got = read(reader, chunk.data(), chunk.size())) > 0;) {
        through_fifo.append(chunk.data(), static_cast<size_t>(got));
    }
    close(reader);
    EXPECT_EQ(fifo.exit_code, 0) << fifo.output;
    EXPECT_TRUE(through_fifo == level_);

    EXPECT_EQ(names(), before) << "nothing made, nothing left behind";
    EXPECT_TRUE(fs::is_character_file(folder_ / "null"));
    EXPECT_TRUE(fs::is_character_file(folder_ / "full"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder_ / "fifo")));
    EXPECT_TRUE(fs::is_symlink(folder_ / "to-null"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "to-stdout"));
}

// An ordinary file is replaced whole through a fresh name: a link planted
// where a fixed temporary name would be is left alone, and the mode stays.
TEST_F(UnlinkOutputTest, AnOrdinaryFileIsReplacedWholeAndKeepsItsMode) {
    const std::string out = write_file("lev.dat", "old");
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    write_file("victim.txt", "victim");
    fs::create_symlink("victim.txt", folder_ / "lev.dat.unlink-tmp");
    const std::vector<std::string> before = names();
    const CheckRun run = run_check("unlink " + link_ + " -o " + at("lev.dat"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(read_file(out) == level_);
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(folder_ / "victim.txt"), "victim");
    EXPECT_EQ(names(), before);

    // A link to an ordinary file stays a link; the file it names is replaced.
    fs::create_symlink("lev.dat", folder_ / "to-lev.dat");
    write_file("lev.dat", "old");
    ASSERT_EQ(run_check("unlink " + link_ + " -o " + at("to-lev.dat")).exit_code, 0);
    EXPECT_TRUE(fs::is_symlink(folder_ / "to-lev.dat"));
    EXPECT_TRUE(read_file(out) == level_);
}

// A read-only file is replaced too (the person named it as the output) and
// the new one is read-only as well; the Windows build does the same with
// its read-only attribute.
TEST_F(UnlinkOutputTest, AReadOnlyFileIsReplacedAndStaysReadOnly) {
    const std::string out = write_file("lev.dat", "old");
    ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    const CheckRun run = run_check("unlink " + link_ + " -o " + at("lev.dat"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(read_file(out) == level_);
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Standard output named by a path is written where it stands: a log opened
// for appending keeps what it held and gets the level after it. (/dev/stdout
// itself is reached through a link of the fixture's own, so that a tool that
// renames over what it is given could only replace that link.)
TEST_F(UnlinkOutputTest, StandardOutputByNameIsAppendedToNotReplaced) {
    fs::create_symlink("/dev/stdout", folder_ / "to-dev-stdout");
    for (const std::string& name :
         {at("to-dev-stdout"), std::string("/dev/fd/1"), std::string("/proc/self/fd/1")}) {
        const std::string log = write_file("run.log", "before\n");
        const CheckRun run = run_check("unlink " + link_ + " -o " + name + " >> '" + log + "'");
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.output;
        EXPECT_TRUE(read_file(log) == "before\n" + level_) << name;
        EXPECT_TRUE(fs::is_symlink(folder_ / "to-dev-stdout"));
    }
}

TEST_F(UnlinkOutputTest, EveryFailureSaysWhatAndWhy) {
    write_file("link.txt", link_.substr(1, link_.size() - 2));
    write_file("lev.dat", level_);
    struct Case {
        std::string arguments;
        int exit_code;
        const char* says;
        std::string stdout_to = "";
    };
    const Case cases[] = {
        {"unlink " + link_ + " -o -", 74, "-: cannot write the level: No space left on device",
         "/dev/full"},
        {"link " + at("lev.dat"), 74, "cannot write the link: No space left on device",
         "/dev/full"},
        {"--help", 74, "cannot write to standard output: No space left on device", "/dev/full"},
        {"unlink " + link_ + " -o " + at("none/lev.dat"), 74,
         "lev.dat: cannot write the level: no such folder"},
        {"unlink " + link_ + " -o " + at(""), 74, "cannot write the level: a folder, not a file"},
        {"unlink --from " + at("link.txt") + " -o " + at("link.txt"), 64,
         "-o names the file the link is read from"},
    };
    for (const Case& c : cases) {
        const CheckRun run = run_check(c.arguments, c.stdout_to);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << ": " << run.output;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"lev.dat", "link.txt"}));
}

// A level file of exactly the limit makes a link longer than one command
// line argument may be (128 KiB); unlink takes it from a file or standard
// input. One byte more is refused by link.
TEST_F(UnlinkOutputTest, ALinkOfTheLargestLevelIsReadFromAFileOrStandardInput) {
    std::mt19937 random(23);
    std::string largest(LINK_MAX_BYTES, '\0');
    for (char& c : largest) {
        c = static_cast<char>(random() & 0xFF);  // incompressible: the longest link
    }
    const std::string level = write_file("largest.dat", largest);
    const CheckRun made = run_check("link '" + level + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output.substr(0, 200);
    ASSERT_GT(made.output.size(), size_t{1} << 20);
    const std::string link = write_file("largest.link", made.output);
    for (const std::string& from : {"--from '" + link + "'", "- < '" + link + "'"}) {
        const std::string back = (folder_ / "back.dat").string();
        const CheckRun read = run_check("unlink " + from + " -o '" + back + "'");
        ASSERT_EQ(read.exit_code, 0) << from << ": " << read.output;
        EXPECT_TRUE(read_file(back) == largest) << from;
        fs::remove(back);
    }
    const CheckRun over = run_check("link '" + write_file("over.dat", largest + "x") + "'");
    EXPECT_EQ(over.exit_code, 2);
    EXPECT_NE(over.output.find("larger than 1 MiB"), std::string::npos) << over.output;
}

}  // namespace
