// The file services on this system, the same cases on Linux and (cross-built,
// under Wine) on Windows: reading a named file, whether a name is taken, and
// outputs that replace a file only when whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/output_file.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("carblast-files-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(folder_));
    }
    void TearDown() override {
        std::error_code ignored;
        if (!was_.empty()) {
            fs::current_path(was_, ignored);
        }
        fs::remove_all(folder_, ignored);
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    std::string contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Every name in the folder: a temporary file left behind shows here.
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
    fs::path was_;  // the working folder, when a test enters another one
};

TEST_F(Files, ReadsARegularFileAndRefusesTheRest) {
    write("level.dat", "1,2,3\r\n");
    write("big.dat", std::string(101, 'x'));
    fs::create_directory(folder_ / "sub");
    const struct {
        std::string path;
        FileReadStatus status;
        std::string reason;
    } cases[] = {
        {path("level.dat"), FILE_READ_OK, ""},
        {path("missing.dat"), FILE_READ_MISSING, "no such file"},
        {path("missing/level.dat"), FILE_READ_MISSING, "no such file"},
        {path("sub"), FILE_READ_NOT_REGULAR, "a folder, not a file"},
        {NULL_DEVICE, FILE_READ_NOT_REGULAR, "not a regular file"},
        {path("big.dat"), FILE_READ_TOO_LARGE, "larger than 100 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = "old";
        std::string reason;
        EXPECT_EQ(read_regular_file(c.path.c_str(), 100, bytes, reason), c.status);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(bytes, c.status == FILE_READ_OK ? "1,2,3\r\n" : "");
    }
}

// Where a program given no data folder finds the data: the working folder's
// dat/ first (a file called dat is no data); else the folder named relative
// to the program's own, by its names alone, when it holds a dat folder, and
// a ".." above the root stays at the root; else nowhere.
TEST_F(Files, DataIsFoundInTheWorkingFolderOrFromTheProgram) {
    const std::string program = program_folder();
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(fs::is_directory(program)) << program;
    if (fs::path(program).root_name() != folder_.root_name()) {
        GTEST_SKIP() << "the program and the temporary folder are on different drives";
    }
    // Up to the root, and two more, then down to the installed folder.
    std::string relative = "../../";
    for (const fs::path& name : fs::path(program).relative_path()) {
        relative += name.empty() ? "" : "../";
    }
    const fs::path installed = folder_ / "installed";
    relative += installed.relative_path().generic_string();
    const fs::path work = folder_ / "work";
    fs::create_directories(installed);
    fs::create_directories(work);
    was_ = fs::current_path();
    fs::current_path(work);

    EXPECT_EQ(data_folder_from_program(relative.c_str()), "") << "no dat/ there yet";
    fs::create_directory(installed / "dat");
    EXPECT_EQ(data_folder_from_program(relative.c_str()), installed.string()) << relative;
    std::ofstream(work / "dat") << "1,";
    EXPECT_EQ(data_folder_from_program(relative.c_str()), installed.string()) << "dat, a file";
    fs::remove(work / "dat");
    fs::create_directory(work / "dat");
    EXPECT_EQ(data_folder_from_program(relative.c_str()), "") << "the working folder's own";
}

TEST_F(Files, ANameIsTakenByAnythingThatHasIt) {
    write("level.dat", "1");
    fs::create_directory(folder_ / "sub");
    EXPECT_TRUE(name_is_taken(path("level.dat").c_str()));
    EXPECT_TRUE(name_is_taken(path("sub").c_str()));
    EXPECT_FALSE(name_is_taken(path("missing.dat").c_str()));
    EXPECT_FALSE(name_is_taken(path("missing/level.dat").c_str()));
    // A level link's payload is far longer than any file name.
    EXPECT_FALSE(name_is_taken(std::string(5000, 'A').c_str()));
}

TEST_F(Files, AnOutputReplacesAFileOnlyWhenWhole) {
    std::string error;
    // A new file, then the same name replaced.
    ASSERT_TRUE(write_output(path("out.dat"), "first", error)) << error;
    EXPECT_EQ(contents("out.dat"), "first");
    ASSERT_TRUE(write_output(path("out.dat"), "second\n", error)) << error;
    EXPECT_EQ(contents("out.dat"), "second\n");
    EXPECT_EQ(entries(), 1U);

    // Abandoned half-way: the old file as it was, and no temporary file.
    OutputFile out;
    ASSERT_TRUE(output_open(out, path("out.dat"), error)) << error;
    EXPECT_TRUE(output_write(out, "half"));
    output_abandon(out);
    EXPECT_EQ(contents("out.dat"), "second\n");
    EXPECT_EQ(entries(), 1U);

    // A device is written through, never replaced.
    EXPECT_TRUE(write_output(NULL_DEVICE, "gone", error)) << error;

    // What cannot be an output says why, and nothing is made.
    fs::create_directory(folder_ / "sub");
    EXPECT_FALSE(write_output(path("missing/out.dat"), "x", error));
    EXPECT_EQ(error, "no such folder");
    EXPECT_FALSE(write_output(path("sub"), "x", error));
    EXPECT_EQ(error, "a folder, not a file");
    EXPECT_EQ(entries(), 2U);
}

TEST_F(Files, OutputsThatWouldLoseSomethingClash) {
    const std::string input = write("in.dat", "1");
    EXPECT_TRUE(output_clashes(input, input, true));
    EXPECT_FALSE(output_clashes(path("new.dat"), input, true));
    EXPECT_TRUE(output_clashes(path("new.dat"), path("new.dat"), false));
    EXPECT_FALSE(output_clashes(path("a.dat"), path("b.dat"), false));
    EXPECT_FALSE(output_clashes(NULL_DEVICE, NULL_DEVICE, false));
}

}  // namespace
