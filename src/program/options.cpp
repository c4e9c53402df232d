/*
 * Reads a command line against a table of OptionWords rows and builds the usage and --help texts
 * from that same table. read_options walks argv once, sending each argument to take_option or
 * take_operand; they share a `given` vector, indexed like the rows, that marks which rows have
 * been seen. groups_given then checks the groups of alternatives, unless a row used alone was
 * given. options_synopsis, options_usage and options_help split the rows into the same groups
 * through group_end, so the parser and the texts always agree on what goes together.
 */
#include "program/options.h"
#include "data/printable_text.h"
#include "platform/program.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Where the help texts of --help's option list start, and the width that
// usage lines are kept within.
constexpr size_t HELP_COLUMN = 20;
constexpr size_t LINE_WIDTH = 79;

bool is_option(const OptionWords& row) {
    return row.name[0] == '-';
}

// The row's form on a usage line: "--data DIR", "LEVEL", "FILE...".
std::string usage_form(const OptionWords& row) {
    std::string form = row.name;
    if (row.value_name != nullptr) {
        form += std::string(" ") + row.value_name;
    }
    if (row.many) {
        form += "...";
    }
    return form;
}

// The rows from `first` up to the next row that is no alternative of it.
size_t group_end(std::span<const OptionWords> words, size_t first) {
    // Example: rows A (OPTIONAL), B (OR_PREVIOUS), C (OPTIONAL) give group_end(words, 0) == 2 and
    // group_end(words, 2) == 3.
    size_t end = first + 1;
    while (end < words.size() && words[end].use == OPTION_OR_PREVIOUS) {
        ++end;
    }
    return end;
}

bool is_named(const OptionWords& row, std::string_view name) {
    return name == row.name || (row.alias != nullptr && name == row.alias);
}

// One option and, for one that takes a value, its value: from "=VALUE" or
// from the next argument (k moves past it).
bool take_option(std::span<const OptionWords> words, int argc, const char* const* argv, int& k,
                 std::vector<bool>& given, std::vector<OptionTaken>& taken, std::string& error) {
    const std::string_view arg = argv[k];
    // With no '=', equals is npos and substr keeps the whole argument, so "--data" and "--data=x"
    // both look up the name "--data".
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    size_t row = 0;
    // Only option rows are searched, so an operand row's name such as "LEVEL" never matches a
    // typed option.
    while (row < words.size() && !(is_option(words[row]) && is_named(words[row], name))) {
        ++row;
    }
    if (row == words.size()) {
        error = "unknown option '" + std::string(name) + "'";
        return false;
    }
    const OptionWords& option = words[row];
    // The row is marked given before its value is checked; any error below ends the whole read, so
    // the mark never counts.
    if (given[row]) {
        error = std::string(option.name) + " is given twice";
        return false;
    }
    given[row] = true;
    if (option.value_name == nullptr) {
        if (equals != std::string_view::npos) {
            error = std::string(option.name) + " takes no value";
            return false;
        }
        taken.push_back(OptionTaken{row, argv[k]});
        return true;
    }
    if (equals != std::string_view::npos) {
        // The value points into argv just past '='; "--data=" gives an empty value, not a missing
        // one.
        taken.push_back(OptionTaken{row, argv[k] + equals + 1});
    } else if (k + 1 < argc) {
        // The next argument is taken as the value even when it starts with '-': "--data --help"
        // gives --data the value "--help".
        taken.push_back(OptionTaken{row, argv[++k]});
    } else {
        error = std::string(option.name) + " needs " + option.value_name;
        return false;
    }
    return true;
}

// An operand goes to the first operand row that takes any number, or else
// to the first single one still free.
bool take_operand(std::span<const OptionWords> words, const char* arg, std::vector<bool>& given,
                  std::vector<OptionTaken>& taken, std::string& error) {
    // Keeps the last single operand row that was already given, only to name it in the error when
    // no row is free.
    const OptionWords* single = nullptr;
    for (size_t row = 0; row < words.size(); ++row) {
        if (is_option(words[row])) {
            continue;
        }
        // A many row takes every operand that reaches it and is marked given each time, so
        // groups_given sees it as given.
        if (words[row].many || !given[row]) {
            given[row] = true;
            taken.push_back(OptionTaken{row, arg});
            return true;
        }
        single = &words[row];
    }
    // Example: a second level "b" after "a" gives "one LEVEL only: 'b'"; a table with no operand
    // rows gives "unknown argument 'b'".
    error = single != nullptr ? "one " + std::string(single->name) + " only: '" + arg + "'"
                              : "unknown argument '" + std::string(arg) + "'";
    return false;
}

// Every group of alternatives holds at most one given row, and a required
// group one.
bool groups_given(std::span<const OptionWords> words, const std::vector<bool>& given,
                  std::string& error) {
    for (size_t first = 0; first < words.size();) {
        const size_t end = group_end(words, first);
        const OptionWords* chosen = nullptr;
        std::string forms;
        for (size_t row = first; row < end; ++row) {
            // The forms of every row are gathered, given or not, so the message for a missing
            // required group can list all of its alternatives.
            forms += (row == first ? "" : " or ") + usage_form(words[row]);
            if (!given[row]) {
                continue;
            }
            if (chosen != nullptr) {
                error = std::string(chosen->name) + " and " + words[row].name +
                        " cannot be given together";
                return false;
            }
            chosen = &words[row];
        }
        // Whether a group is required is read only from its first row, as OR_PREVIOUS rows carry
        // no use of their own.
        if (chosen == nullptr && words[first].use == OPTION_REQUIRED) {
            error = "no " + forms + " given";
            return false;
        }
        first = end;
    }
    return true;
}

// `text` after `line`, at HELP_COLUMN; a '\n' in it starts a line there.
void add_help_text(std::string& help, std::string line, std::string_view text) {
    // The names need at least one blank before the help column: "  --data DIR" (12 characters) is
    // padded to 20, while names of 20 or more go on a line of their own and the text starts on the
    // next line.
    if (line.size() + 1 > HELP_COLUMN) {
        help += line + "\n";
        line.clear();
    }
    line.resize(HELP_COLUMN, ' ');
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        help += line;
        // On the last piece end is npos, and substr clamps the count to what is left, so the rest
        // of the text is taken.
        help += text.substr(start, end - start);
        help += '\n';
        if (end == std::string_view::npos) {
            return;
        }
        line.assign(HELP_COLUMN, ' ');
        start = end + 1;
    }
}

// "  -h, --help" or "  --data DIR": the shorter name first, as is usual.
std::string help_names(const OptionWords& row) {
    std::string names = "  ";
    std::string_view first = row.name;
    std::string_view second = row.alias != nullptr ? row.alias : "";
    // Example: name "--help" with alias "-h" gives "  -h, --help".
    if (!second.empty() && second.size() < first.size()) {
        std::swap(first, second);
    }
    names += first;
    if (!second.empty()) {
        names += ", ";
        names += second;
    }
    if (row.value_name != nullptr) {
        names += std::string(" ") + row.value_name;
    }
    if (row.many) {
        names += "...";
    }
    return names;
}

}  // namespace

bool read_options(std::span<const OptionWords> words, int argc, const char* const* argv,
                  std::vector<OptionTaken>& taken, std::string& error) {
    taken.clear();
    error.clear();
    std::vector<bool> given(words.size(), false);
    bool options_over = false;
    for (int k = 0; k < argc; ++k) {
        const char* arg = argv[k];
        bool ok = true;
        if (!options_over && std::strcmp(arg, "--") == 0) {
            options_over = true;
        } else if (!options_over && arg[0] == '-' && arg[1] != '\0') {
            ok = take_option(words, argc, argv, k, given, taken, error);
        } else {
            ok = take_operand(words, arg, given, taken, error);
        }
        if (!ok) {
            return false;
        }
    }
    // Checked only after every argument was read, so an unknown option next to --help is still
    // reported.
    for (size_t row = 0; row < words.size(); ++row) {
        if (words[row].use == OPTION_ALONE && given[row]) {
            return true;  // --help says what is required; nothing is
        }
    }
    return groups_given(words, given, error);
}

std::string options_synopsis(std::string_view lead, std::span<const OptionWords> words) {
    std::string text(lead);
    size_t line_start = 0;
    for (size_t first = 0; first < words.size();) {
        const size_t end = group_end(words, first);
        const OptionUse use = words[first].use;
        if (use == OPTION_ALONE) {
            first = end;
            continue;
        }
        std::string forms;
        for (size_t row = first; row < end; ++row) {
            forms += (row == first ? "" : " | ") + usage_form(words[row]);
        }
        const bool required = use == OPTION_REQUIRED;
        // An optional group shows as "[a | b]", a required group of alternatives as "{a | b}", and
        // a single required row bare.
        const std::string word = !required         ? "[" + forms + "]"
                                 : end - first > 1 ? "{" + forms + "}"
                                                   : forms;
        // The second test wraps only when the line already holds a word after its lead, so a word
        // wider than the line stays on its own line instead of leaving the line empty.
        if (text.size() - line_start + 1 + word.size() > LINE_WIDTH &&
            text.size() > line_start + lead.size()) {
            text += "\n";
            line_start = text.size();
            // Continuation lines are indented by the lead's width, which puts them under the first
            // argument.
            text.append(lead.size(), ' ');
        }
        text += " " + word;
        first = end;
    }
    return text + "\n";
}

std::string options_usage(std::string_view program, std::span<const OptionWords> words) {
    std::string usage = options_synopsis("usage: " + std::string(program), words);
    std::string alone;
    for (const OptionWords& row : words) {
        if (row.use == OPTION_ALONE) {
            alone += (alone.empty() ? "" : " | ") + std::string(row.name);
        }
    }
    if (!alone.empty()) {
        // Seven blanks, the width of "usage: ", align the second program name under the first.
        usage += "       " + std::string(program) + " " + alone + "\n";
    }
    return usage;
}

std::string options_help(std::string_view program, std::span<const OptionWords> words,
                         std::string_view about, std::string_view more) {
    std::string help = options_usage(program, words);
    help += "\n";
    help += about;
    help += "\n";
    // Two passes over the rows: every operand first, then every option, each in table order.
    for (const bool options : {false, true}) {
        for (const OptionWords& row : words) {
            if (is_option(row) == options) {
                add_help_text(help, help_names(row), row.help);
            }
        }
    }
    if (!more.empty()) {
        help += "\n";
        help += more;
    }
    return help;
}

std::string see_more(std::string_view page) {
    return MANUAL_PAGES ? "See " + std::string(page) + ".\n" : std::string("See README.txt.\n");
}

int32_t options_wrong(std::string_view program, std::span<const OptionWords> words,
                      std::string_view message) {
    // The message quotes what was typed: shown by the printable rule.
    std::fprintf(stderr, "%.*s: %s\n%s", static_cast<int>(program.size()), program.data(),
                 printable_name(message).c_str(), options_usage(program, words).c_str());
    return EXIT_USAGE;
}
