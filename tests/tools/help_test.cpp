// Each tool's --help and usage errors, as printed by the built program, hold
// every row of the tool's option table: a tool that printed texts of its own
// beside the table would show here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_options.h"
#include "check_run.h"
#include "replay_options.h"

namespace {

struct Tool {
    const char* program;    // the built program
    std::string arguments;  // the subcommand, before --help
    const char* name;       // as its messages name it
    std::vector<OptionWords> words;
};

// Copies the fixed-size array into a vector, so tables with different row counts fit the one Tool
// type.
template <typename Record, size_t N>
std::vector<OptionWords> words_of(const std::array<OptionRow<Record>, N>& rows) {
    const std::array<OptionWords, N> words = option_words(rows);
    return std::vector<OptionWords>(words.begin(), words.end());
}

std::vector<Tool> tools() {
    return {
        {CARBLAST_CHECK, "numbers", NUMBERS_PROGRAM, words_of(NUMBERS_OPTIONS)},
        {CARBLAST_CHECK, "lint", LINT_PROGRAM, words_of(LINT_OPTIONS)},
        {CARBLAST_CHECK, "link", LINK_PROGRAM, words_of(LINK_OPTIONS)},
        {CARBLAST_CHECK, "unlink", UNLINK_PROGRAM, words_of(UNLINK_OPTIONS)},
        {CARBLAST_REPLAY, "", REPLAY_PROGRAM, words_of(REPLAY_OPTIONS)},
    };
}

TEST(ToolHelp, ListsEveryRowOfTheToolsTable) {
    for (const Tool& tool : tools()) {
        SCOPED_TRACE(tool.name);
        const CheckRun help = run_program(tool.program, tool.arguments + " --help");
        EXPECT_EQ(help.exit_code, 0);
        // rfind with position 0 only matches at the start, so this holds exactly when the help
        // begins with the table's usage text.
        EXPECT_EQ(help.output.rfind(options_usage(tool.name, tool.words), 0), 0U) << help.output;
        for (const OptionWords& row : tool.words) {
            // A row may lack an alias or a value name; those null entries are skipped rather than
            // searched for.
            for (const char* name : {row.name, row.alias, row.value_name}) {
                if (name != nullptr) {
                    EXPECT_NE(help.output.find(name), std::string::npos) << name;
                }
            }
            const std::string text = row.help;
            // Each line of the help text is searched on its own, so the lines need not appear
            // joined as the table holds them. For "a\nb", end is 1, giving "a"; then npos becomes
            // 3, giving "b", and start 4 ends the loop. A trailing newline adds no empty line.
            for (size_t start = 0; start < text.size();) {
                const size_t end = std::min(text.find('\n', start), text.size());
                const std::string line = text.substr(start, end - start);
                EXPECT_NE(help.output.find(line), std::string::npos) << row.name << ": " << line;
                start = end + 1;
            }
        }
    }
}

TEST(ToolHelp, AWrongArgumentIsOneLineAndTheTablesUsage) {
    for (const Tool& tool : tools()) {
        SCOPED_TRACE(tool.name);
        const CheckRun wrong = run_program(tool.program, tool.arguments + " --no-such-option");
        EXPECT_EQ(wrong.exit_code, EXIT_USAGE);
        // Exact equality allows nothing but the one error line followed by the usage.
        EXPECT_EQ(wrong.output, std::string(tool.name) + ": unknown option '--no-such-option'\n" +
                                    options_usage(tool.name, tool.words));
    }
}

}  // namespace
