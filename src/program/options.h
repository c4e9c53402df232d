// One reader of command lines for the game and its tools. A program lists
// what it takes in one table of OptionRow; the parser, the usage lines and
// the option list of --help are all made from that table, so that what a
// program takes and what it says it takes cannot drift apart.
//
// A row whose name starts with '-' is an option: "--name VALUE" or
// "--name=VALUE" when it has a value_name, else a flag. Any other row is an
// operand: the one argument of its kind ("LEVEL"), or all of them
// ("FILE..."). "--" ends the options, so that a file whose name starts
// with '-' can follow it; a lone "-" is an operand (standard input, for the
// programs that read one). A new option is one more field in the program's
// record and one more row in its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The exit code of arguments a program does not take (EX_USAGE).
inline constexpr int32_t EXIT_USAGE = 64;

enum OptionUse : int32_t {
    OPTION_OPTIONAL,     // may be left out: [--data DIR], [LEVEL]
    OPTION_REQUIRED,     // must be given: FILE, -o FILE
    OPTION_OR_PREVIOUS,  // an alternative to the row before it: at most one of the two is
                         // given, and whether one must be is the first row's use
    OPTION_ALONE,        // a flag that ends the program before it does its work (--help,
                         // --version): it has a usage line of its own, and with it given
                         // nothing else is required
};

// One option or operand of a program whose command line is read into a
// Record. Exactly one of `text`, `flag` and `list` says where it goes: an
// option with a value and a single operand go to `text`, a flag to `flag`,
// operands of any number to `list`. The texts point into argv, which lives
// as long as the process.
template <typename Record>
struct OptionRow {
    const char* name;                  // "--data", "-o"; an operand: "LEVEL"
    const char* alias = nullptr;       // another name taken for it: "-h" for --help
    const char* value_name = nullptr;  // "DIR": the option takes a value
    const char* help = nullptr;        // its text in --help; a '\n' starts a line below
    OptionUse use = OPTION_OPTIONAL;
    const char* Record::*text = nullptr;
    bool Record::*flag = nullptr;
    std::vector<const char*> Record::*list = nullptr;
};

// What the reader and the texts know of a row: everything but where it goes.
struct OptionWords {
    const char* name;
    const char* alias;
    const char* value_name;
    const char* help;
    OptionUse use;
    bool many;  // an operand that may be given any number of times
};

// One argument the reader took: the row it belongs to and its value (for a
// flag, the argument itself).
struct OptionTaken {
    size_t row;
    const char* value;
};

// The texts joined into one at compile time, for a row's help text made of
// the program's words and the platform's (LAST_RUN_SHOWN and the like):
// `.help = JOINED.data()`.
template <size_t... N>
consteval std::array<char, (N + ...) - sizeof...(N) + 1> join_text(const char (&... parts)[N]) {
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    size_t at = 0;
    const auto append = [&](const auto& part) {
        for (size_t k = 0; k + 1 < std::size(part); ++k) {
            joined[at++] = part[k];
        }
    };
    (append(parts), ...);
    return joined;
}

// True when every row of a table says consistently where it goes, as the
// parser relies on: a flag has `flag`, an option with a value and a single
// operand `text`, a list `list` (and is an operand), every row a name and a
// help text, and no table starts with an alternative. Each table is checked
// with static_assert where it is defined.
template <typename Record, size_t N>
constexpr bool option_rows_fit(const std::array<OptionRow<Record>, N>& rows) {
    for (size_t k = 0; k < N; ++k) {
        const OptionRow<Record>& row = rows[k];
        if (row.name == nullptr || row.name[0] == '\0' || row.help == nullptr) {
            return false;
        }
        const bool option = row.name[0] == '-';
        const int32_t places = (row.text != nullptr ? 1 : 0) + (row.flag != nullptr ? 1 : 0) +
                               (row.list != nullptr ? 1 : 0);
        const bool flag = option && row.value_name == nullptr;
        const bool fits = places == 1 && (flag ? row.flag != nullptr : row.flag == nullptr) &&
                          (row.list == nullptr || !option) && (row.use != OPTION_ALONE || flag) &&
                          (row.use != OPTION_OR_PREVIOUS || k > 0);
        if (!fits) {
            return false;
        }
    }
    return true;
}

template <typename Record, size_t N>
std::array<OptionWords, N> option_words(const std::array<OptionRow<Record>, N>& rows) {
    std::array<OptionWords, N> words{};
    for (size_t k = 0; k < N; ++k) {
        const OptionRow<Record>& row = rows[k];
        words[k] = OptionWords{row.name, row.alias, row.value_name,
                               row.help, row.use,   row.list != nullptr};
    }
    return words;
}

// Reads the arguments argv[0..argc-1] (the program's name left out) by the
// rows `words`; prints nothing. True with `taken` in the order given;
// false with `error` saying what is wrong, in words for the person who typed
// it: an unknown option, an option given twice, a value missing or given to
// a flag, an operand too many, a required row missing, two alternatives
// given together. Called through parse_options.
bool read_options(std::span<const OptionWords> words, int argc, const char* const* argv,
                  std::vector<OptionTaken>& taken, std::string& error);

// Reads the command line into `record` (reset first) by the table `rows`:
// see read_options. Called by each program's main, or by the subcommand
// that owns the table, once, on the main thread.
template <typename Record, size_t N>
bool parse_options(const std::array<OptionRow<Record>, N>& rows, int argc, const char* const* argv,
                   Record& record, std::string& error) {
    record = Record{};
    const std::array<OptionWords, N> words = option_words(rows);
    std::vector<OptionTaken> taken;
    if (!read_options(words, argc, argv, taken, error)) {
        return false;
    }
    for (const OptionTaken& one : taken) {
        const OptionRow<Record>& row = rows[one.row];
        if (row.flag != nullptr) {
            record.*row.flag = true;
        } else if (row.list != nullptr) {
            // GCC 12 at -O2 follows this branch into records that have no
            // list at all, where it cannot be taken, and warns of a vector
            // outside the record (a false -Warray-bounds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
            (record.*row.list).push_back(one.value);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        } else if (row.text != nullptr) {
            record.*row.text = one.value;
        }
    }
    return true;
}

// `lead` and the program's arguments as a usage line shows them
// ("[--data DIR] [--script FILE | --run RUN] FILE"), wrapped before column
// 80 under the first argument, ending in '\n'. The rows used alone are left
// out. For a list of subcommands, whose lead is the subcommand's name.
std::string options_synopsis(std::string_view lead, std::span<const OptionWords> words);

// "usage: PROGRAM ARGUMENTS...\n" and, when it has rows used alone,
// "       PROGRAM --help | --version\n". Shown with every usage error and at
// the top of --help.
std::string options_usage(std::string_view program, std::span<const OptionWords> words);

// The text of --help: the usage, a blank line, `about` (a paragraph ending
// in '\n'), a blank line, a line for each operand and then each option with
// its help text, and, when `more` is not empty, a blank line and `more`.
std::string options_help(std::string_view program, std::span<const OptionWords> words,
                         std::string_view about, std::string_view more);

// "See PAGE.\n" (a manual page, "carblast-check(1)") where this system's
// install has manual pages, else "See README.txt.\n", the file beside the
// programs that tells the same: the last sentence of a --help.
std::string see_more(std::string_view page);

// Prints "PROGRAM: MESSAGE" and the usage on standard error and returns
// EXIT_USAGE, for a tool to return from main.
int32_t options_wrong(std::string_view program, std::span<const OptionWords> words,
                      std::string_view message);

template <typename Record, size_t N>
std::string options_synopsis(std::string_view lead, const std::array<OptionRow<Record>, N>& rows) {
    return options_synopsis(lead, option_words(rows));
}

template <typename Record, size_t N>
std::string options_usage(std::string_view program, const std::array<OptionRow<Record>, N>& rows) {
    return options_usage(program, option_words(rows));
}

template <typename Record, size_t N>
std::string options_help(std::string_view program, const std::array<OptionRow<Record>, N>& rows,
                         std::string_view about, std::string_view more) {
    return options_help(program, option_words(rows), about, more);
}

template <typename Record, size_t N>
int32_t options_wrong(std::string_view program, const std::array<OptionRow<Record>, N>& rows,
                      std::string_view message) {
    return options_wrong(program, option_words(rows), message);
}
