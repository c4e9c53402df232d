// Every way the game and the tools print to standard output, with standard
// output on a full device: each ends with its exit code for a failed output
// and says so in one sentence, never with success. The same command to /dev/null
// succeeds, so that the failure is the device's. (unlink -o - and replay's
// other outputs named "-" are in output_test.cpp and replay_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "check_run.h"

namespace {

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
        const CheckRun full = run_program(program, c.arguments, "/dev/full");
        EXPECT_EQ(full.exit_code, c.exit_code) << shown;
        EXPECT_EQ(full.output, c.says + FULL) << shown;
        const CheckRun null = run_program(program, c.arguments, "/dev/null");
        EXPECT_EQ(null.exit_code, 0) << shown << ": " << null.output;
    }
}

}  // namespace
