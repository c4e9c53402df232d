// carblast-check lint: the command line, the files to judge and the report.
#include "lint.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "check_options.h"
#include "data/content_kind.h"
#include "data/data_paths.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "lint_file.h"
#include "platform/files.h"
#include "program/messages.h"

namespace {

constexpr const char* ABOUT =
    "Reads data files as the game does and reports, as file:line:column, what\n"
    "would go wrong silently in the game.\n";

constexpr const char* MORE =
    "Errors change what the game reads; warnings are values that show other than\n"
    "meant, which a level maker may intend. Exit code 0 without errors, 1 with\n"
    "one, 2 when a file cannot be read or holds no data file (a run, a link, a\n"
    "picture: lint says what it holds), 64 for wrong arguments.\n";

struct LintTarget {
    std::string path;
    LintKind kind;
    LintRole role;
    bool guessed;  // judged by its content
};

// The game's five files, each of a kind known by its name.
struct GameFile {
    const char* path;  // as the game opens it
    LintKind kind;
    LintRole role;
};
constexpr GameFile GAME_FILES[] = {
    {LEVEL_FILE, LINT_LEVEL, LINT_ANY_SPRITE},
    {FONT_FILE, LINT_FONT, LINT_ANY_SPRITE},
    {CAR_FILE, LINT_SPRITE, LINT_CAR},
    {WALL_FILE, LINT_SPRITE, LINT_ANY_SPRITE},
    {PROJECTILE_FILE, LINT_SPRITE, LINT_PROJECTILE},
};

// A game path with forward slashes, as the report shows it.
std::string shown_path(const char* path) {
    std::string shown = path;
    for (char& c : shown) {
        if (c == '\\') {
            c = '/';
        }
    }
    return shown;
}

int usage(const std::string& message) {
    return options_wrong(LINT_PROGRAM, LINT_OPTIONS, message);
}

const char* base_name(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

const char* base_name(const std::string& path) {
    return base_name(path.c_str());
}

// A sprite file named like the game's car or projectile is held to their
// needs too, wherever it lies.
LintRole role_by_name(const std::string& path) {
    if (std::strcmp(base_name(path), "car.dat") == 0) {
        return LINT_CAR;
    }
    if (std::strcmp(base_name(path), "proj.dat") == 0) {
        return LINT_PROJECTILE;
    }
    return LINT_ANY_SPRITE;
}

// A file named like one of the game's five has that file's kind.
bool kind_by_name(const std::string& path, LintKind& kind, LintRole& role) {
    for (const GameFile& file : GAME_FILES) {
        if (std::strcmp(base_name(path), base_name(file.path)) == 0) {
            kind = file.kind;
            role = file.role;
            return true;
        }
    }
    return false;
}

bool parse_kind(const char* text, LintKind& kind) {
    if (std::strcmp(text, "level") == 0) {
        kind = LINT_LEVEL;
    } else if (std::strcmp(text, "font") == 0) {
        kind = LINT_FONT;
    } else if (std::strcmp(text, "sprite") == 0) {
        kind = LINT_SPRITE;
    } else {
        return false;
    }
    return true;
}

const char* kind_name(LintKind kind) {
    switch (kind) {
        case LINT_LEVEL:
            return "a level";
        case LINT_FONT:
            return "a font";
        case LINT_SPRITE:
            break;
    }
    return "a sprite";
}

std::string counted(int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// True when the file at path can be opened for reading.
bool opens(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    (void)std::fclose(file);  // opened for reading: its close loses nothing
    return true;
}

// True when dir looks like dat/ itself rather than the folder above it: a
// level maker's easy slip, which would otherwise read as five missing files.
bool pointed_at_dat(const std::string& dir) {
    return !opens(dir + "/dat/map/lev1.dat") && opens(dir + "/map/lev1.dat");
}

// What the command line asked for.
struct LintOptions {
    std::string data_dir;
    bool strict = false;
    bool verbose = false;
    bool kind_given = false;
    LintKind kind = LINT_LEVEL;
    std::vector<std::string> files;
};

// Reads the command line into options. Returns -1 when the run goes on, else
// the exit code to end with (after --help, or a usage error already said).
int parse_lint_options(int argc, char** argv, LintOptions& options) {
    LintCommandLine line;
    std::string error;
    if (!parse_options(LINT_OPTIONS, argc, argv, line, error)) {
        return usage(error);
    }
    if (line.help) {
        std::fputs(options_help(LINT_PROGRAM, LINT_OPTIONS, ABOUT, MORE).c_str(), stdout);
        return CHECK_OK;
    }
    // Without --data: the working folder's dat/, or the installed data.
    options.data_dir =
        line.data != nullptr ? line.data : data_folder_from_program(CARBLAST_DATA_FROM_TOOLS);
    options.strict = line.strict;
    options.verbose = line.verbose;
    options.kind_given = line.kind != nullptr;
    if (options.kind_given && !parse_kind(line.kind, options.kind)) {
        return usage(std::string("--kind takes level, font or sprite: ") + line.kind);
    }
    options.files.assign(line.files.begin(), line.files.end());
    return -1;
}

// The files to check: those named, each of the kind --kind gives or its name
// or content suggests, or else the game's five below --data.
std::vector<LintTarget> lint_targets(const LintOptions& options) {
    std::vector<LintTarget> targets;
    if (options.files.empty()) {
        for (const GameFile& file : GAME_FILES) {
            std::string path = options.data_dir;
            if (!path.empty() && path.back() != '/') {
                path += '/';
            }
            path += shown_path(file.path);
            targets.push_back(LintTarget{path, file.kind, file.role, false});
        }
        return targets;
    }
    for (const std::string& path : options.files) {
        LintTarget target{path, options.kind, LINT_ANY_SPRITE, !options.kind_given};
        if (!options.kind_given && kind_by_name(path, target.kind, target.role)) {
            target.guessed = false;
        } else {
            target.role = role_by_name(path);
        }
        targets.push_back(target);
    }
    return targets;
}

// Prints what the check of one readable file found: its notes, with
// --verbose its kind and counts, then a line a finding.
void report_target(const LintTarget& target, const LintResult& result, bool verbose) {
    if (result.cut_short) {
        std::printf("%s: note: the file is larger than %" PRId64
                    " bytes; the game reads only that much of it, and the rest as its end\n",
                    target.path.c_str(), NUMBER_FILE_LIMIT);
    }
    if (target.guessed && !result.findings.empty()) {
        std::printf(
            "%s: note: judged as %s by its numbers; say --kind level, font or "
            "sprite if it is not\n",
            target.path.c_str(), kind_name(target.kind));
    }
    if (verbose) {
        std::printf("%s: checked as %s: %s\n", target.path.c_str(), kind_name(target.kind),
                    result.errors + result.warnings == 0
                        ? "no findings"
                        : (counted(result.errors, "error", "errors") + " and " +
                           counted(result.warnings, "warning", "warnings"))
                              .c_str());
    }
    for (const LintFinding& finding : result.findings) {
        std::printf("%s:%d:%d: %s: %s\n", target.path.c_str(), finding.line, finding.column,
                    finding.severity == LINT_ERROR ? "error" : "warning", finding.message.c_str());
    }
}

// The path as one word of a command to type: in double quotes when it holds
// more than letters, digits and . _ - / (quotes that both a POSIX shell and
// Windows' command line take for an ordinary name).
std::string command_word(const std::string& path) {
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '/';
        if (!plain) {
            return "\"" + path + "\"";
        }
    }
    return path;
}

// What a file holds, judged before its numbers are read.
enum Holding : int32_t {
    HOLDS_NUMBERS,       // judged by its numbers
    HOLDS_UTF16,         // a data file saved as UTF-16 without a byte order mark: one error
    HOLDS_NO_DATA_FILE,  // a run, a link, a picture...: said on stderr, exit code 2
};

// A run or a link, which the game takes elsewhere, or something carblast
// does not read is no data file: says what it is and what to do with it. A
// data file saved as UTF-16 is one error at its start (with a byte order
// mark, the numbers' judgement names the mark itself). A file that cannot be
// read, or is larger than any run, is left to the numbers' judgement, which
// says why.
Holding judge_holding(const std::string& path) {
    std::string bytes;
    std::string reason;
    if (read_regular_file(path.c_str(), RUN_MAX_FILE_BYTES, bytes, reason) != FILE_READ_OK) {
        return HOLDS_NUMBERS;
    }
    const Content content = judge_content(bytes);
    const std::string word = command_word(path);
    switch (content.kind) {
        case CONTENT_LEVEL:
            return HOLDS_NUMBERS;
        case CONTENT_UTF16:
            if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
                return HOLDS_NUMBERS;
            }
            std::printf("%s:1:1: error: %s\n", path.c_str(), content.sentence);
            return HOLDS_UTF16;
        case CONTENT_RUN:
            say("carblast-check lint: %s: a run, not a data file: watch it with carblast "
                "--watch %s",
                path.c_str(), word.c_str());
            return HOLDS_NO_DATA_FILE;
        case CONTENT_RUN_LINK:
            say("carblast-check lint: %s: a run link, not a data file: watch its run with "
                "carblast --watch %s",
                path.c_str(), word.c_str());
            return HOLDS_NO_DATA_FILE;
        case CONTENT_LEVEL_LINK:
            say("carblast-check lint: %s: a level link, not a data file: carblast-check unlink "
                "--from %s -o level.dat writes its level file",
                path.c_str(), word.c_str());
            return HOLDS_NO_DATA_FILE;
        case CONTENT_FOREIGN:
            break;
    }
    say("carblast-check lint: %s", content_refusal(path, content).c_str());
    return HOLDS_NO_DATA_FILE;
}

}  // namespace

int check_lint(int argc, char** argv) {
    LintOptions options;
    const int parsed = parse_lint_options(argc, argv, options);
    if (parsed >= 0) {
        return parsed;
    }
    if (options.files.empty() && !options.data_dir.empty() && pointed_at_dat(options.data_dir)) {
        say("carblast-check lint: %s holds map/lev1.dat itself: --data names the "
            "folder that holds dat/, so say --data %s/..",
            options.data_dir.c_str(), options.data_dir.c_str());
        return CHECK_CANNOT_OPEN;
    }

    bool unreadable = false;  // or no data file at all
    int32_t errors = 0;
    int32_t warnings = 0;
    std::vector<LintTarget> targets = lint_targets(options);
    for (LintTarget& target : targets) {
        const Holding holding = judge_holding(target.path);
        if (holding != HOLDS_NUMBERS) {
            unreadable = unreadable || holding == HOLDS_NO_DATA_FILE;
            errors += holding == HOLDS_UTF16 ? 1 : 0;
            continue;
        }
        const LintResult result =
            lint_path(target.path.c_str(), target.guessed, target.kind, target.role);
        if (!result.readable) {
            say("carblast-check lint: %s: cannot open: %s", target.path.c_str(),
                result.reason.c_str());
            unreadable = true;
            continue;
        }
        report_target(target, result, options.verbose);
        errors += result.errors;
        warnings += result.warnings;
    }
    if (errors + warnings > 0) {
        std::printf("carblast-check lint: %s and %s%s\n",
                    counted(errors, "error", "errors").c_str(),
                    counted(warnings, "warning", "warnings").c_str(),
                    options.strict && warnings > 0 ? " (--strict counts warnings as errors)" : "");
    } else if (!unreadable && !targets.empty()) {
        // One line, so that all being well does not look like nothing done.
        std::printf("carblast-check lint: %s checked, no findings\n",
                    counted(static_cast<int32_t>(targets.size()), "file", "files").c_str());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        say("carblast-check lint: cannot write the report: %s", std::strerror(errno));
        return CHECK_OUTPUT_FAILED;
    }
    if (unreadable) {
        return CHECK_CANNOT_OPEN;
    }
    return errors > 0 || (options.strict && warnings > 0) ? LINT_FOUND_ERRORS : CHECK_OK;
}
