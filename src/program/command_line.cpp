#include "program/command_line.h"

#include <cstring>
#include <string_view>

namespace {

const CommandLineOption* find_option(std::string_view name) {
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        if (name == option.name || (option.short_name != nullptr && name == option.short_name)) {
            return &option;
        }
    }
    return nullptr;
}

bool given(const CommandLine& line, const CommandLineOption& option) {
    return option.text != nullptr ? line.*option.text != nullptr : line.*option.flag;
}

// One option and, for one that takes a value, its value: from "=VALUE" or
// from the next argument (k moves past it).
bool take_option(int argc, const char* const* argv, int& k, CommandLine& line, std::string& error) {
    const std::string_view arg = argv[k];
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const CommandLineOption* option = find_option(name);
    if (option == nullptr) {
        error = "unknown option '" + std::string(name) + "'";
        return false;
    }
    if (given(line, *option)) {
        error = std::string(option->name) + " is given twice";
        return false;
    }
    if (option->text == nullptr) {
        if (equals != std::string_view::npos) {
            error = std::string(option->name) + " takes no value";
            return false;
        }
        line.*option->flag = true;
        return true;
    }
    if (equals != std::string_view::npos) {
        line.*option->text = argv[k] + equals + 1;
    } else if (k + 1 < argc) {
        line.*option->text = argv[++k];
    } else {
        error = std::string(option->name) + " needs " + option->value_name;
        return false;
    }
    return true;
}

bool take_level(const char* arg, CommandLine& line, std::string& error) {
    if (line.level != nullptr) {
        error = std::string("one ") + COMMAND_LINE_LEVEL + " only: '" + arg + "'";
        return false;
    }
    line.level = arg;
    return true;
}

}  // namespace

CommandLineResult parse_command_line(int argc, const char* const* argv, CommandLine& line,
                                     std::string& error) {
    line = CommandLine{};
    error.clear();
    bool options_over = false;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        bool ok = true;
        if (!options_over && std::strcmp(arg, "--") == 0) {
            options_over = true;
        } else if (!options_over && arg[0] == '-' && arg[1] != '\0') {
            ok = take_option(argc, argv, k, line, error);
        } else {
            ok = take_level(arg, line, error);
        }
        if (!ok) {
            return COMMAND_LINE_WRONG;
        }
    }
    // A watched run brings its own level and is no game to record.
    if (line.watch != nullptr && (line.level != nullptr || line.record != nullptr)) {
        error = std::string("--watch takes no ") +
                (line.level != nullptr ? COMMAND_LINE_LEVEL : "--record");
        return COMMAND_LINE_WRONG;
    }
    return COMMAND_LINE_RUN;
}

std::string command_line_usage() {
    std::string usage = "usage: carblast";
    std::string alone;  // the flags that end the program: --help, --version
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        if (option.text != nullptr) {
            usage += std::string(" [") + option.name + " " + option.value_name + "]";
        } else {
            alone += std::string(alone.empty() ? "" : " | ") + option.name;
        }
    }
    usage += std::string(" [") + COMMAND_LINE_LEVEL + "]\n";
    usage += "       carblast " + alone + "\n";
    return usage;
}

std::string command_line_help() {
    std::string help = command_line_usage();
    help +=
        "\nDrive a car through a walled level and blast holes into the walls.\n"
        "\n"
        "  LEVEL             a level file, or a level link (the whole address, its\n"
        "                    #level= part, or the text after #level=) to play\n"
        "                    instead of the shipped level\n";
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        std::string left;
        if (option.short_name != nullptr) {
            left += option.short_name;
            left += ", ";
        }
        left += option.name;
        if (option.value_name != nullptr) {
            left += std::string(" ") + option.value_name;
        }
        left.resize(left.size() < 18 ? 18 : left.size() + 1, ' ');
        help += "  " + left + option.help + "\n";
    }
    help +=
        "\nA level file or link dropped onto the window starts the game over with it.\n"
        "\n"
        "  Up, Down (keypad 8, 2)      drive forwards, backwards\n"
        "  Left, Right (keypad 4, 6)   turn a quarter turn\n"
        "  releasing Ctrl              fire\n"
        "  Alt+Enter, F11              full screen and back\n"
        "  Esc                         quit\n"
        "\n"
        "Watching a run: Space pauses and goes on, Right or . steps a frame while\n"
        "paused, - and + or 1 to 5 set the speed (x1/2, x1, x2, x4, x8), R or Home\n"
        "starts it over, Esc quits; the title shows the frame.\n"
        "\n"
        "A game controller plays too: D-pad or left stick to drive and turn, A, B,\n"
        "X, Y or a shoulder button to fire (on release), Start or Back to quit.\n"
        "\n"
        "Exit codes: 0 after Esc, 1 no window could be opened, 2 a level or data\n"
        "folder that cannot be used, 64 wrong options. See carblast(6).\n";
    return help;
}
