/*
 * Reads the game's command line through the shared option table and builds its usage and help
 * texts from the same table. parse_command_line fills CommandLine and adds the one rule the table
 * cannot express; the usage and help functions only format.
 */
#include "program/command_line.h"

CommandLineResult parse_command_line(int argc, const char* const* argv, CommandLine& line,
                                     std::string& error) {
    // argv[0] is the program's name, when the system gave one.
    const int skipped = argc > 0 ? 1 : 0;
    // The table-driven reader sees only the arguments after the program name, and on refusal
    // writes its own message into `error`.
    if (!parse_options(COMMAND_LINE_OPTIONS, argc - skipped, argv + skipped, line, error)) {
        return COMMAND_LINE_WRONG;
    }
    // A watched run brings its own level and is no game to record.
    if (line.watch != nullptr && (line.level != nullptr || line.record != nullptr)) {
        // When both LEVEL and --record come with --watch, only LEVEL is named. "--watch r.run
        // --record x" alone says "--watch takes no --record".
        error = std::string("--watch takes no ") +
                (line.level != nullptr ? COMMAND_LINE_LEVEL : "--record");
        return COMMAND_LINE_WRONG;
    }
    return COMMAND_LINE_RUN;
}

std::string command_line_usage() {
    return options_usage("carblast", COMMAND_LINE_OPTIONS);
}

std::string command_line_help() {
    // The description, the key and controller summary and the exit codes surround the option list
    // that options_help builds from the table.
    return options_help(
        "carblast", COMMAND_LINE_OPTIONS,
        "Drive a car through a walled level and blast holes into the walls.\n",
        "A level file or link dropped onto the window starts the game over with it;\n"
        "a run file or link dropped onto it is watched.\n"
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
        "folder that cannot be used, 64 wrong options. " +
            see_more("carblast(6)"));
}
