// The game's command line: what each form asks for, and what is wrong.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Parsed {
    CommandLineResult result;
    CommandLine line;
    std::string error;
};

// A fixed argv, as main gets it: g++ 12 sees a null pointer that is not
// there when a vector is grown in front under ThreadSanitizer.
Parsed parse(const std::vector<const char*>& args) {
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
    return s == nullptr ? "(none)" : s;
}

TEST(CommandLine, TakesEachForm) {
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
    EXPECT_EQ(text(parse({"--record=-"}).line.record), "-");
}

TEST(CommandLine, TakesTheRunToWatch) {
    const Parsed p = parse({"--data", "d", "--watch", "friend.run"});
    ASSERT_EQ(p.result, COMMAND_LINE_RUN) << p.error;
    EXPECT_EQ(text(p.line.watch), "friend.run");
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
              "       carblast --help | --version\n");
    const std::string help = command_line_help();
    EXPECT_EQ(help.rfind(command_line_usage(), 0), 0U);
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
        EXPECT_NE(help.find(option.help), std::string::npos) << option.name;
    }
    EXPECT_NE(help.find("Esc"), std::string::npos);
}

}  // namespace
