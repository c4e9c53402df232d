// Running the built game and tools as a level maker runs them, for the
// tools' tests. CARBLAST_CHECK is carblast-check's path, defined by the build.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct CheckRun {
    int exit_code;       // -1 when the program did not end normally
    std::string output;  // standard output and standard error
};

// Runs `program` with the arguments, as a shell word list. Its standard
// output goes where `stdout_to` names (a shell redirection target) when that
// is not empty; its standard error always comes back in `output`.
inline CheckRun run_program(const std::string& program, const std::string& arguments,
                            const std::string& stdout_to = "") {
    const std::string command =
        "'" + program + "' " + arguments + " 2>&1" + (stdout_to.empty() ? "" : " >" + stdout_to);
    CheckRun run{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline CheckRun run_check(const std::string& arguments, const std::string& stdout_to = "") {
    return run_program(CARBLAST_CHECK, arguments, stdout_to);
}
