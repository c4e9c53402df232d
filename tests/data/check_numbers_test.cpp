// carblast-check numbers, run as the program it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/number_list.h"
#include "data_files.h"

namespace {

// Result of one run of the tool. exit_code stays -1 when the tool could not be started or did not
// exit normally; out holds its standard output and err its standard error.
struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

class CheckNumbers : public DataFilesTest {
  protected:
    // Builds a shell command with the tool's path in single quotes and standard error sent to a
    // file in the test's own folder, then reads standard output through a pipe. args is pasted in
    // as it stands, so callers quote their own paths.
    ToolRun run(const std::string& args) {
        const std::string err_path = (folder_ / "stderr.txt").string();
        const std::string command =
            std::string("'") + CARBLAST_CHECK + "' numbers " + args + " 2>'" + err_path + "'";
        ToolRun result{-1, {}, {}};
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot run " << command;
            return result;
        }
        char buffer[4096];
        size_t n = 0;
        // fread gives 0 once the tool has closed its output, so the whole output is gathered
        // before pclose waits for it.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            result.out.append(buffer, n);
        }
        const int status = pclose(pipe);
        // pclose gives a wait status; a tool killed by a signal is not WIFEXITED and counts as -1.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after pclose, so the tool has finished writing its error file.
        std::ifstream err(err_path);
        std::stringstream text;
        text << err.rdbuf();
        result.err = text.str();
        return result;
    }
};

// options go after the quoted file path; out is the exact standard output expected.
struct CheckCase {
    const char* name;
    const char* file;
    const char* options;
    const char* out;
};

TEST_F(CheckNumbers, PrintsWhatTheReaderGives) {
    // Each case traced: "1,2,\n3" prints 1, 2, 0, 3 because the comma before the line break leaves
    // an empty field that reads 0. "--count 4" on "1,2" prints two zeros read past the end.
    // "--unsigned" prints -2 as 4294967294, which is 2^32 - 2.
    const CheckCase cases[] = {
        {"while_bytes_remain", "1,2,\n3", "", "1\n2\n0\n3\n"},
        {"trailing_comma_adds_nothing_at_the_end", "1,2,", "", "1\n2\n"},
        {"empty_file", "", "", ""},
        {"count_reads_past_the_end", "1,2", "--count 4", "1\n2\n0\n0\n"},
        {"count_stops_early", "1,2,3", "--count 2", "1\n2\n"},
        {"count_zero", "1", "--count 0", ""},
        {"unsigned", "&HFFFFFFFF,-1,5", "--unsigned", "4294967295\n4294967295\n5\n"},
        {"both_options", "-2", "--unsigned --count 2", "4294967294\n0\n"},
        {"signed", "&HFFFFFFFF", "", "-1\n"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_file("numbers.dat", c.file);
        const ToolRun result = run("'" + path + "' " + c.options);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CheckNumbers, FileThatCannotBeOpenedIsNamedAndExitsWith2) {
    // Neither a missing file nor a folder can be opened; both must exit 2 and name the path on
    // standard error.
    for (const std::string& path : {missing_file(), folder_.string()}) {
        const ToolRun result = run("'" + path + "'");
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
    }
}

TEST_F(CheckNumbers, NoRegularFileIsRefusedAtOnceAndNamed) {
    const std::string fifo = (folder_ / "fifo.dat").string();
    // The FIFO has no writer, so the tool must refuse it rather than block waiting to open or read
    // it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder_.string()}) {
        SCOPED_TRACE(path);
        const ToolRun result = run("'" + path + "'");
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(path + ": cannot open: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    }
}

// A sparse file one byte over the limit: one field of NULs that never ends.
TEST_F(CheckNumbers, AFileOverTheSizeLimitIsReadUpToItAndSaysSo) {
    const std::string path = write_file("huge.dat", "");
    std::filesystem::resize_file(path, static_cast<uintmax_t>(NUMBER_FILE_LIMIT) + 1);
    const ToolRun result = run("'" + path + "'");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "0\n");
    // The tool still exits 0 and prints what it read, but standard error names the limit as a byte
    // count.
    EXPECT_NE(result.err.find("larger than 67108864 bytes"), std::string::npos) << result.err;
}

TEST_F(CheckNumbers, WrongArgumentsAreRefused) {
    const std::string path = write_file("numbers.dat", "1");
    // Each argument list is wrong in one way: nothing at all, --count with no number, a negative
    // count, a count with trailing text, the unknown --signed, and two files. Each must exit 64
    // and print a usage line.
    for (const std::string& args : {std::string(), "'" + path + "' --count",
                                    "'" + path + "' --count -1", "'" + path + "' --count 2x",
                                    "'" + path + "' --signed", "'" + path + "' '" + path + "'"}) {
        SCOPED_TRACE(args);
        const ToolRun result = run(args);
        EXPECT_EQ(result.exit_code, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage"), std::string::npos);
    }
}

}  // namespace
