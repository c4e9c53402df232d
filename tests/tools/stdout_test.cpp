// Every way the game and the tools print to standard output, with standard output on a
// full device: each ends with its exit code for a failed output and says so
// in one sentence, never with success. The same command to /dev/null
// succeeds, so that the failure is the device's. (unlink -o - and replay's
// other outputs named "-" are in output_test.cpp and replay_test.cpp.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct ToolRun {
    int exit_code;       // -1 when the program did not end normally
    std::string errors;  // its standard error
};

// Runs `program` with the shell words `arguments`, standard output sent to
// `stdout_to`.
ToolRun run_tool(const std::string& program, const std::string& arguments, const char* stdout_to) {
    const std::string command =
        "'" + program + "' " + arguments + " 2>&1 >" + std::string(stdout_to);
    ToolRun run{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.errors.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StandardOutput, AFullDeviceIsAFailedOutputForEveryTool) {
    const std::string source = std::string("'") + CARBLAST_SOURCE_DIR + "'";
    const std::string level = std::string("'") + CARBLAST_SOURCE_DIR + "/dat/map/lev1.dat'";
    constexpr const char* FULL = "No space left on device\n";
    const std::string check_stdout = "carblast-check: cannot write to standard output: ";
    const std::string replay_stdout = "carblast-replay: cannot write to standard output: ";
    struct Case {
        const char* program;
        std::string arguments;
        int exit_code;     // with standard output on /dev/full
        std::string says;  // all of standard error, but for the system's words
    };
    const Case cases[] = {
        {CARBLAST_CHECK, "--help", 74, check_stdout},
        {CARBLAST_CHECK, "--version", 74, check_stdout},
        {CARBLAST_CHECK, "numbers " + level, 74,
         "carblast-check numbers: cannot write the numbers: "},
        {CARBLAST_CHECK, "lint --verbose --data " + source, 74,
         "carblast-check lint: cannot write the report: "},
        {CARBLAST_CHECK, "lint --help", 74, check_stdout},
        {CARBLAST_CHECK, "link " + level, 74, "carblast-check link: cannot write the link: "},
        {CARBLAST_CHECK, "link --help", 74, check_stdout},
        {CARBLAST_CHECK, "unlink --help", 74, check_stdout},
        {CARBLAST_REPLAY, "--help", 1, replay_stdout},
        {CARBLAST_REPLAY, "--version", 1, replay_stdout},
        {CARBLAST_REPLAY, "--data " + source, 1, replay_stdout},
#ifdef CARBLAST_GAME
        {CARBLAST_GAME, "--help", 1, "carblast: cannot write to standard output: "},
        {CARBLAST_GAME, "--version", 1, "carblast: cannot write to standard output: "},
#endif
    };
    for (const Case& c : cases) {
        const std::string program = c.program;
        const std::string shown = program.substr(program.rfind('/') + 1) + " " + c.arguments;
        const ToolRun full = run_tool(program, c.arguments, "/dev/full");
        EXPECT_EQ(full.exit_code, c.exit_code) << shown;
        EXPECT_EQ(full.errors, c.says + FULL) << shown;
        const ToolRun null = run_tool(program, c.arguments, "/dev/null");
        EXPECT_EQ(null.exit_code, 0) << shown << ": " << null.errors;
    }
}

}  // namespace
