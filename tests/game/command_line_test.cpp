// The command lines: the one reader every program's table goes through, on a
// table of its own with every kind of row, and the game's table.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Gathers what parse_command_line returns and the two outputs it fills by reference.
struct Parsed {
    CommandLineResult result;
    CommandLine line;
    std::string error;
};

// A fixed argv, as main gets it: g++ 12 sees a null pointer that is not
// there when a vector is grown in front under ThreadSanitizer.
Parsed parse(const std::vector<const char*>& args) {
    // Slot 0 holds the program name as argv[0] would. The rest start null, so argv[argc] is null
    // as in main, and at() throws if a case gives more than seven arguments.
    std::array<const char*, 8> argv{"carblast"};
    size_t argc = 1;
    for (const char* arg : args) {
        argv.at(argc++) = arg;
    }
    Parsed p{};
    p.result = parse_command_line(static_cast<int>(argc), argv.data(), p.line, p.error);
    return p;
}

std::string text(const char* s) {
    // Maps null to "(none)", so fields that may be unset can be compared without reading through a
    // null pointer.
    return s == nullptr ? "(none)" : s;
}

// The lines of a row's help text, each of which --help shows whole.
std::vector<std::string> lines_of(const std::string& help) {
    std::vector<std::string> lines;
    // The loop runs while start <= size, so "a\nb" gives "a" and "b", a trailing newline adds an
    // empty last line, and an empty help gives one empty line; npos from find is capped to the
    // size.
    for (size_t start = 0; start <= help.size();) {
        const size_t end = std::min(help.find('\n', start), help.size());
        lines.push_back(help.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(CommandLine, TakesEachForm) {
    // data, level and the other fields stay null when not given, while "--data=" sets an empty
    // text, which is not null. A lone "-" is an operand, everything after "--" is an operand, and
    // a LEVEL is taken as it stands, whatever characters it holds.
    const struct {
        std::vector<const char*> args;
        const char* data;
        const char* level;
        bool help;
        bool version;
    } cases[] = {
        {{}, nullptr, nullptr, false, false},
        {{"friend.dat"}, nullptr, "friend.dat", false, false},
        {{"--data", "/usr/share/carblast", "friend.dat"},
         "/usr/share/carblast",
         "friend.dat",
         false,
         false},
        {{"friend.dat", "--data", "d"}, "d", "friend.dat", false, false},
        {{"--data=d"}, "d", nullptr, false, false},
        {{"--data="}, "", nullptr, false, false},
        {{"-"}, nullptr, "-", false, false},
        {{"--", "--data"}, nullptr, "--data", false, false},
        {{"-h"}, nullptr, nullptr, true, false},
        {{"--help", "--version"}, nullptr, nullptr, true, true},
        {{"https://example.org/carblast.html#level=abc"},
         nullptr,
         "https://example.org/carblast.html#level=abc",
         false,
         false},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        const std::string where = c.args.empty() ? "no arguments" : c.args[0];
        // ASSERT ends the test at the first case that fails to parse, since the fields of a failed
        // parse are not checked.
        ASSERT_EQ(p.result, COMMAND_LINE_RUN) << where << ": " << p.error;
        EXPECT_EQ(text(p.line.data), text(c.data)) << where;
        EXPECT_EQ(text(p.line.level), text(c.level)) << where;
        EXPECT_EQ(p.line.help, c.help) << where;
        EXPECT_EQ(p.line.version, c.version) << where;
    }
}

TEST(CommandLine, TakesTheFileARunIsRecordedTo) {
    const Parsed p = parse({"--record", "game.run", "friend.dat"});
    ASSERT_EQ(p.result, COMMAND_LINE_RUN) << p.error;
    EXPECT_EQ(text(p.line.record), "game.run");
    EXPECT_EQ(text(p.line.level), "friend.dat");
    // In the value form "-" is the file name as it stands, not an operand.
    EXPECT_EQ(text(parse({"--record=-"}).line.record), "-");
}

TEST(CommandLine, TakesTheRunToWatch) {
    const Parsed p = parse({"--data", "d", "--watch", "friend.run"});
    ASSERT_EQ(p.result, COMMAND_LINE_RUN) << p.error;
    EXPECT_EQ(text(p.line.watch), "friend.run");
    // With --watch no LEVEL is given, so level stays null.
    EXPECT_EQ(p.line.level, nullptr);
}

TEST(CommandLine, SaysWhatIsWrong) {
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "a.dat"}, "unknown option '-x'"},
        {{"--data"}, "--data needs DIR"},
        {{"--data", "a", "--data", "b"}, "--data is given twice"},
        {{"--help=yes"}, "--help takes no value"},
        {{"a.dat", "b.dat"}, "one LEVEL only: 'b.dat'"},
        {{"--record"}, "--record needs FILE"},
        {{"--watch"}, "--watch needs RUN"},
        {{"--watch", "a.run", "a.dat"}, "--watch takes no LEVEL"},
        {{"a.dat", "--watch=a.run"}, "--watch takes no LEVEL"},
        {{"--record", "b.run", "--watch", "a.run"}, "--watch takes no --record"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.result, COMMAND_LINE_WRONG) << c.args[0];
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(CommandLine, UsageAndHelpComeFromTheTable) {
    EXPECT_EQ(command_line_usage(),
              "usage: carblast [--data DIR] [--record FILE] [--watch RUN] [LEVEL]\n"
              "       carblast --levels | --help | --version\n");
    const std::string help = command_line_help();
    // rfind at position 0 matches only a prefix, so this checks that the help starts with the
    // usage.
    EXPECT_EQ(help.rfind(command_line_usage(), 0), 0U);
    for (const OptionRow<CommandLine>& option : COMMAND_LINE_OPTIONS) {
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
        // Each line of a row's help is searched for alone, because the help indents the lines
        // after the first.
        for (const std::string& line : lines_of(option.help)) {
            EXPECT_NE(help.find(line), std::string::npos) << option.name << ": " << line;
        }
    }
    // Esc appears in the help though no row names it, so the game's help adds text beyond the
    // table.
    EXPECT_NE(help.find("Esc"), std::string::npos);
}

TEST(CommandLine, NoArgumentsAtAllIsTheGameUntold) {
    // With argc 0 the parser must read nothing from argv, whose only entry is the closing null.
    const std::array<const char*, 1> argv{nullptr};  // argc 0: not even the program's name
    CommandLine line;
    std::string error;
    EXPECT_EQ(parse_command_line(0, argv.data(), line, error), COMMAND_LINE_RUN);
    EXPECT_EQ(line.level, nullptr);
}

// A table with a required operand or its alternative, a required option with
// an alias, an option with a value, a flag, a list and a flag used alone.
struct Sample {
    // Each text field stays null unless its row is given; notes collects every NOTE operand in
    // order.
    const char* link = nullptr;
    const char* from = nullptr;
    const char* output = nullptr;
    const char* count = nullptr;
    bool quiet = false;
    std::vector<const char*> notes;
    bool help = false;
};

// The order counts: an OPTION_OR_PREVIOUS row pairs with the row before it, so --from must follow
// LINK.
constexpr std::array SAMPLE_OPTIONS{
    OptionRow<Sample>{
        .name = "LINK", .help = "the link", .use = OPTION_REQUIRED, .text = &Sample::link},
    OptionRow<Sample>{.name = "--from",
                      .value_name = "LINKFILE",
                      .help = "read the link from LINKFILE",
                      .use = OPTION_OR_PREVIOUS,
                      .text = &Sample::from},
    OptionRow<Sample>{.name = "-o",
                      .alias = "--output",
                      .value_name = "FILE",
                      .help = "where it goes",
                      .use = OPTION_REQUIRED,
                      .text = &Sample::output},
    OptionRow<Sample>{
        .name = "--count", .value_name = "N", .help = "how many,\nat most", .text = &Sample::count},
    OptionRow<Sample>{.name = "--quiet", .alias = "-q", .help = "say less", .flag = &Sample::quiet},
    OptionRow<Sample>{.name = "NOTE", .help = "notes", .list = &Sample::notes},
    OptionRow<Sample>{
        .name = "--help", .help = "this text", .use = OPTION_ALONE, .flag = &Sample::help},
};
// option_rows_fit is checked at compile time, so a table that breaks its rules fails the build.
static_assert(option_rows_fit(SAMPLE_OPTIONS));

// What a Sample holds, in one line: the fields given, in the table's order.
std::string shown(const Sample& sample) {
    std::string out;
    // A null value adds nothing, but an empty text still adds "name=", which is how the cases tell
    // an empty LINK from a missing one.
    const auto add = [&out](const char* name, const char* value) {
        if (value != nullptr) {
            out += std::string(out.empty() ? "" : " ") + name + "=" + value;
        }
    };
    add("link", sample.link);
    add("from", sample.from);
    add("output", sample.output);
    add("count", sample.count);
    add("quiet", sample.quiet ? "yes" : nullptr);
    for (const char* note : sample.notes) {
        add("note", note);
    }
    add("help", sample.help ? "yes" : nullptr);
    return out;
}

TEST(Options, TakeEachKindOfRowInEachForm) {
    const struct {
        std::vector<const char*> args;
        const char* holds;  // shown(), or the error
    } cases[] = {
        {{"a", "-o", "out"}, "link=a output=out"},
        {{"--from", "f", "--output=out"}, "from=f output=out"},
        // A lone "-" is an operand, and a value may be one too.
        {{"-o", "-", "-"}, "link=- output=-"},
        // "--" ends the options; a second one is an operand.
        {{"-o", "out", "--", "-x", "--"}, "link=-x output=out note=--"},
        // A value is the next argument whatever it looks like.
        {{"--count", "-1", "a", "-o", "out"}, "link=a output=out count=-1"},
        {{"--count=a=b", "a", "-o", "out"}, "link=a output=out count=a=b"},
        {{"--count=", "a", "-o", "out"}, "link=a output=out count="},
        {{"", "-o", "out"}, "link= output=out"},
        {{"a", "n1", "-q", "n2", "-o", "out", "n3"},
         "link=a output=out quiet=yes note=n1 note=n2 note=n3"},
        // With a row used alone, nothing is required.
        {{"--help"}, "help=yes"},
        {{"a", "--from", "f", "--help"}, "link=a from=f help=yes"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x=1", "a"}, "unknown option '-x'"},
        {{"-"}, "no -o FILE given"},
        {{"-o", "a", "--output", "b", "l"}, "-o is given twice"},
        {{"-q", "--quiet", "l", "-o", "out"}, "--quiet is given twice"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"l", "--help=no"}, "--help takes no value"},
        {{"l", "-o"}, "-o needs FILE"},
        {{"l", "--count"}, "--count needs N"},
        {{"-o", "out"}, "no LINK or --from LINKFILE given"},
        {{"l", "--from", "f", "-o", "out"}, "LINK and --from cannot be given together"},
        {{"--from", "f", "l", "-o", "out"}, "LINK and --from cannot be given together"},
    };
    for (const auto& c : cases) {
        Sample sample;
        // Both the old list entry and the old error text must be gone after the parse, whether it
        // succeeds or fails.
        sample.notes.push_back("left from before");  // a record is read afresh
        std::string error = "left from before";
        const bool ok = parse_options(SAMPLE_OPTIONS, static_cast<int>(c.args.size()),
                                      c.args.data(), sample, error);
        const std::string where = c.args.empty() ? "no arguments" : c.args[0];
        EXPECT_EQ(ok ? shown(sample) : error, c.holds) << where;
        // Success must leave the error empty, and a failure must set one.
        EXPECT_EQ(ok, error.empty()) << where << ": " << error;
    }
}

TEST(Options, AnOperandNoRowTakesIsRefusedByName) {
    struct Two {
        const char* file = nullptr;
        bool help = false;
    };
    constexpr std::array one_file{
        OptionRow<Two>{.name = "FILE", .help = "a file", .text = &Two::file},
        OptionRow<Two>{.name = "--help", .help = "this", .use = OPTION_ALONE, .flag = &Two::help},
    };
    constexpr std::array no_operand{
        OptionRow<Two>{.name = "--help", .help = "this", .use = OPTION_ALONE, .flag = &Two::help},
    };
    const std::array<const char*, 2> args{"a.dat", "b.dat"};
    Two two;
    std::string error;
    // With one FILE row, the second operand is refused by the row's name.
    EXPECT_FALSE(parse_options(one_file, 2, args.data(), two, error));
    EXPECT_EQ(error, "one FILE only: 'b.dat'");
    // argc 1 passes only "a.dat"; with no operand row, it is an unknown argument.
    EXPECT_FALSE(parse_options(no_operand, 1, args.data(), two, error));
    EXPECT_EQ(error, "unknown argument 'a.dat'");
}

TEST(Options, UsageAndHelpComeFromTheTable) {
    // OR_PREVIOUS rows join the row before them in braces, required rows stand bare, optional ones
    // go in brackets, a list takes "..." and an ALONE row gets a usage line of its own.
    EXPECT_EQ(options_usage("sample", SAMPLE_OPTIONS),
              "usage: sample {LINK | --from LINKFILE} -o FILE [--count N] [--quiet] [NOTE...]\n"
              "       sample --help\n");
    // Operands come first, then options in table order. A short form is shown before its long
    // alias whichever one is the name, and the help text starts after a 20-character column.
    EXPECT_EQ(options_help("sample", SAMPLE_OPTIONS, "About it.\n", "More.\n"),
              options_usage("sample", SAMPLE_OPTIONS) +
                  "\n"
                  "About it.\n"
                  "\n"
                  "  LINK              the link\n"
                  "  NOTE...           notes\n"
                  "  --from LINKFILE   read the link from LINKFILE\n"
                  "  -o, --output FILE where it goes\n"
                  "  --count N         how many,\n"
                  "                    at most\n"
                  "  -q, --quiet       say less\n"
                  "  --help            this text\n"
                  "\n"
                  "More.\n");
}

// Names too long for the help column push the text to the next line; usage
// lines wrap before column 80 between whole arguments, under the first.
TEST(Options, LongTextsWrapWhole) {
    const std::vector<OptionWords> words{
        {"--a-rather-long-name", nullptr, "VALUE", "its help", OPTION_OPTIONAL, false},
        {"--second-long-name", nullptr, "VALUE", "x", OPTION_OPTIONAL, false},
        {"--third-long-name", nullptr, "VALUE", "x", OPTION_REQUIRED, false},
        {"--fourth", nullptr, nullptr, "x", OPTION_OPTIONAL, false},
        {"--fifth", nullptr, nullptr, "x", OPTION_OR_PREVIOUS, false},
        {"FILE", nullptr, nullptr, "x", OPTION_OPTIONAL, true},
    };
    // Worked: the first line reaches 72 characters after "[--second-long-name VALUE]", and adding
    // " --third-long-name VALUE" would reach 96, so it wraps under the 17-character "usage:
    // a-program " prefix.
    EXPECT_EQ(options_usage("a-program", words),
              "usage: a-program [--a-rather-long-name VALUE] [--second-long-name VALUE]\n"
              "                 --third-long-name VALUE [--fourth | --fifth] [FILE...]\n");
    const std::string help = options_help("a-program", words, "", "");
    // "  --a-rather-long-name VALUE" is 28 characters, wider than the 20-character column, so its
    // help starts on the next line, indented by 20.
    EXPECT_NE(help.find("\n  --a-rather-long-name VALUE\n                    its help\n"),
              std::string::npos)
        << help;
}

// Checked when the table is built, as each program's table is.
TEST(Options, RowsWhosePlaceDoesNotFitTheirKindAreRefused) {
    struct One {
        const char* text = nullptr;
        bool flag = false;
    };
    // A text field needs a value name and a flag must not have one; every row needs help text, an
    // alternative cannot be the first row, and a row used alone cannot take a value.
    constexpr std::array flag_with_text{
        OptionRow<One>{.name = "--flag", .help = "x", .text = &One::text}};
    constexpr std::array value_with_flag{
        OptionRow<One>{.name = "--value", .value_name = "V", .help = "x", .flag = &One::flag}};
    constexpr std::array no_help{
        OptionRow<One>{.name = "--value", .value_name = "V", .text = &One::text}};
    constexpr std::array alternative_first{OptionRow<One>{.name = "--value",
                                                          .value_name = "V",
                                                          .help = "x",
                                                          .use = OPTION_OR_PREVIOUS,
                                                          .text = &One::text}};
    constexpr std::array alone_value{OptionRow<One>{.name = "--value",
                                                    .value_name = "V",
                                                    .help = "x",
                                                    .use = OPTION_ALONE,
                                                    .text = &One::text}};
    static_assert(!option_rows_fit(flag_with_text));
    static_assert(!option_rows_fit(value_with_flag));
    static_assert(!option_rows_fit(no_help));
    static_assert(!option_rows_fit(alternative_first));
    static_assert(!option_rows_fit(alone_value));
}

}  // namespace
