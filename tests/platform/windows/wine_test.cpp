// The Windows build, run under Wine from this Linux test: the game from the
// zip's contents played in a private X server, the Windows tools against the
// Linux ones on a table of inputs, and the installer's silent install and
// uninstall. CARBLAST_WINDOWS_BUILD names the windows preset's build folder
// (make test-windows sets it); without it every test here is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/level_map.h"
#include "game_screen.h"
#include "program/command_line.h"
#include "program/level_collection.h"
#include "x_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string WINE_RUN = CARBLAST_SOURCE_DIR "/scripts/wine-run";
const std::string NAME = "carblast-" CARBLAST_VERSION "-windows-x64";
const std::string UNINSTALL_KEY =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\carblast";

// Wine starts a program in a moment once warm, but a cold one or a busy
// machine takes longer than the Linux game.
constexpr int32_t WINE_TIMEOUT_MS = 60'000;

std::string windows_build() {
    const char* dir = std::getenv("CARBLAST_WINDOWS_BUILD");
    return dir == nullptr ? std::string() : std::string(dir);
}

std::string without_cr(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// A program run to its end in `cwd`: its exit code (-1 when it did not end)
// and its output (stdout and stderr).
struct Ran {
    int exit_code = -1;
    std::string output;
};

// (Run to its end here, not spawned: a spawned child is the session's to end
// at the test's end, and one of this function's own would be gone by then.)
Ran run_in(xh::Session& session, const std::vector<std::string>& argv, const std::string& cwd) {
    Ran ran;
    xh::run(session, argv, ran.output, ran.exit_code, WINE_TIMEOUT_MS, cwd);
    return ran;
}

class Wine : public ::testing::Test {
  protected:
    void SetUp() override {
        build = windows_build();
        if (build.empty()) {
            GTEST_SKIP() << "CARBLAST_WINDOWS_BUILD is not set (make test-windows sets it)";
        }
        std::string error;
        ASSERT_TRUE(xh::start_xvfb(session, 1280, 1024, error)) << error;
        dir = xh::make_temp_dir(session, "wine");
        ASSERT_FALSE(dir.empty());
        // Wine ended and started again on this test's display, its services
        // up before the first program (from a cold Wine each program takes
        // seconds to start): a Wine desktop left from a run with no display
        // would refuse every window the game asks for.
        std::string output;
        int code = -1;
        ASSERT_TRUE(xh::run(session, {WINE_RUN, "--fresh"}, output, code, WINE_TIMEOUT_MS));
        ASSERT_EQ(code, 0) << output;
        // Wine's desktop on this display, which every window of the game
        // needs: its process's windows are there once it is.
        if (!xh::wait_window_class(session, "^explorer\\.exe$", WINE_TIMEOUT_MS)) {
            std::string processes;
            xh::run(session, {"/bin/sh", "-c", "ps -eo pid,etimes,args | grep -i 'wine\\|exe'"},
                    processes, code);
            std::ifstream log(prefix() + "/wineboot.log");
            std::stringstream said;
            said << log.rdbuf();
            FAIL() << "no Wine desktop on " << session.display << "\n"
                   << processes << "Wine's start said:\n"
                   << said.str();
        }
    }

    void TearDown() override { xh::end_session(session); }

    // The Wine prefix the tests run in (scripts/wine-run --prefix).
    std::string prefix() {
        std::string output;
        int code = -1;
        EXPECT_TRUE(xh::run(session, {WINE_RUN, "--prefix"}, output, code));
        EXPECT_EQ(code, 0) << output;
        return output.substr(0, output.find('\n'));
    }

    // The zip's contents below dir; the folder of the programs.
    std::string unzip() {
        std::string output;
        int code = -1;
        const std::string zip = build + "/" + NAME + ".zip";
        EXPECT_TRUE(
            xh::run(session, {"/usr/bin/unzip", "-q", zip, "-d", dir + "/unzipped"}, output, code));
        EXPECT_EQ(code, 0) << output;
        return dir + "/unzipped/" + NAME;
    }

    // Plays the game that `argv` starts: the level shows cell for cell, Up
    // moves the car, a shot released at a wall changes the score (unless
    // `drive` is false), and Esc ends it with exit code 0.
    void play(const std::vector<std::string>& argv, const std::string& cwd,
              const std::string& level_file, bool drive = true) {
        load_level_map(level_file.c_str());
        ASSERT_TRUE(xh::spawn(session, game, argv, cwd));
        window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS, &game);
        ASSERT_NE(window, 0U) << (xh::running(game) ? "no window yet; " : "the game ended; ")
                              << xh::output_of(game);
        ASSERT_TRUE(xh::focus(session, window));

        std::optional<StatusLine> status = settled_status(WINE_TIMEOUT_MS);
        ASSERT_TRUE(status) << xh::output_of(game);
        // The level as the file says, apart from the status line, the car
        // and the score.
        int32_t wrong = 0;
        for (int32_t y = 1; y < MAP_H; ++y) {
            for (int32_t x = 0; x < MAP_W; ++x) {
                const bool car =
                    x >= status->x && x < status->x + 5 && y >= status->y && y < status->y + 5;
                const bool score = x >= 60 && y >= 5 && y < 10;
                if (!car && !score &&
                    !(cell_colour(last_image, x, y) == colour(level_cell(level_map, x, y)))) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "cells that differ from the level file";
        if (drive) {
            drive_and_shoot(status);
        }
        ASSERT_TRUE(xh::xdotool(session, {"keydown", "Escape"}));
        ASSERT_TRUE(xh::wait_exit(game, WINE_TIMEOUT_MS)) << xh::output_of(game);
        xh::xdotool(session, {"keyup", "Escape"});
        EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0)
            << "status " << game.status << "\n"
            << xh::output_of(game);
    }

    // Up moves the car east, and a shot released at the wall ahead changes
    // the score.
    void drive_and_shoot(std::optional<StatusLine> status) {
        // Turn to face east, then Up drives the car: the status line follows.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (status && status->direction != 3 && Clock::now() < deadline) {
            status = hold_until("Right", [](const StatusLine& s) { return s.direction == 3; });
        }
        ASSERT_TRUE(status && status->direction == 3);
        const int32_t start_x = status->x;
        const std::string before_up = status->text;
        status = hold_until("Up", [start_x](const StatusLine& s) { return s.x >= start_x + 3; });
        ASSERT_TRUE(status) << "from " << before_up;
        EXPECT_GE(status->x, start_x + 3);

        // Releasing Ctrl fires east into the wall ahead: the score changes.
        const xh::Image before = last_image;
        ASSERT_TRUE(xh::tap(session, "Control_L"));
        bool changed = false;
        const Clock::time_point shot_deadline = Clock::now() + std::chrono::seconds(15);
        while (!changed && Clock::now() < shot_deadline && xh::running(game)) {
            last_image = xh::screenshot(session, window);
            for (int32_t x = 60; x < 80 && !changed && last_image.width == 640; ++x) {
                for (int32_t y = 5; y < 10 && !changed; ++y) {
                    changed = !(cell_colour(last_image, x, y) == cell_colour(before, x, y));
                }
            }
        }
        EXPECT_TRUE(changed) << "the score did not change after a shot at a wall";
    }

    template <typename Wanted>
    std::optional<StatusLine> wait_status(Wanted wanted, int32_t timeout_ms, int32_t rows = 0) {
        return wait_status_in(session, window, game, last_image, wanted, timeout_ms, rows);
    }

    std::optional<StatusLine> settled_status(int32_t timeout_ms = xh::STEP_TIMEOUT_MS) {
        return wait_status(status_settled(), timeout_ms);
    }

    template <typename Done>
    std::optional<StatusLine> hold_until(const std::string& key, Done done) {
        if (!xh::xdotool(session, {"keydown", key})) {
            return std::nullopt;
        }
        const std::optional<StatusLine> reached = wait_status(done, WINE_TIMEOUT_MS, 8);
        xh::xdotool(session, {"keyup", key});
        return reached ? settled_status() : std::nullopt;
    }

    std::string build;
    xh::Session session;
    std::string dir;
    xh::Child game;
    xh::Child watcher;  // a second game in one test, the session's to end like the first
    std::list<xh::Child> children;  // more of them, each in a place that stays
    Window window = 0;
    xh::Image last_image;
};

// The files named %LOCALAPPDATA%\carblast\last.run in the test's Wine
// prefix: one per user folder, found rather than guessed from the user's name.
std::vector<fs::path> last_runs_in(const std::string& prefix) {
    std::vector<fs::path> runs;
    std::error_code error;
    for (const fs::directory_entry& user :
         fs::directory_iterator(prefix + "/drive_c/users", error)) {
        const fs::path run = user.path() / "AppData" / "Local" / "carblast" / "last.run";
        if (fs::exists(run, error)) {
            runs.push_back(run);
        }
    }
    return runs;
}

// The bytes of a file, "" when it cannot be read.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Unzipped and started from another folder (as a double-click on the exe
// in a file manager, or a command prompt elsewhere): the game finds its
// data beside itself and plays. The game Esc ended is kept as the last run
// under %LOCALAPPDATA%, and the Linux replay plays it to its end line.
TEST_F(Wine, GameFromTheZipPlaysAndEndsWithEsc) {
    const std::string programs = unzip();
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    const std::string wine_prefix = prefix();
    for (const fs::path& old : last_runs_in(wine_prefix)) {
        fs::remove(old);
    }
    play({WINE_RUN, programs + "/carblast.exe"}, elsewhere, programs + "/dat/map/lev1.dat");

    const std::vector<fs::path> runs = last_runs_in(wine_prefix);
    ASSERT_EQ(runs.size(), 1U) << "no last.run under the prefix's LOCALAPPDATA";
    const Ran replay =
        run_in(session, {CARBLAST_REPLAY, "--data", programs, "--run", runs[0].string()}, dir);
    EXPECT_EQ(replay.exit_code, 0) << replay.output;
    // It keeps the level played, which the game found beside itself.
    std::ifstream run(runs[0]);
    std::string magic;
    std::string level;
    std::getline(run, magic);
    std::getline(run, level);
    EXPECT_EQ(level, "level " + std::to_string(fs::file_size(programs + "/dat/map/lev1.dat")));
}

// A level file named on the command line plays, from the folder the game is
// started in (by a name that is not ASCII: the command line is UTF-8), while
// the rest of the data still comes from beside the exe.
TEST_F(Wine, LevelOnTheCommandLinePlays) {
    const std::string programs = unzip();
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    const std::string name = "niv\xc3\xa5 \xe2\x80\x94 wall.dat";  // "nivå — wall.dat"
    {
        std::ofstream level(elsewhere + "/" + name, std::ios::binary);
        for (int32_t y = 0; y < MAP_H; ++y) {
            for (int32_t x = 0; x < MAP_W; ++x) {
                const bool border = x == 0 || y == 0 || x == MAP_W - 1 || y == MAP_H - 1;
                level << (x > 0 ? "," : "") << (border ? 8 : x == 20 ? 4 : 1);
            }
            level << "\r\n";
        }
    }
    play({WINE_RUN, programs + "/carblast.exe", name}, elsewhere, elsewhere + "/" + name);
}

// A level of the collection by its short name, from a folder without data:
// the game finds the collection beside itself and plays that level.
TEST_F(Wine, CollectionLevelByItsNamePlays) {
    const std::string programs = unzip();
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    play({WINE_RUN, programs + "/carblast.exe", "maze"}, elsewhere, programs + "/levels/maze.dat",
         false);
}

// The tools from the zip, started in a folder without data, read the data
// beside them, as the game does: the replay tool draws a run as the Linux
// one draws it from that data, and has no file to say it could not read;
// lint finds nothing in those files.
TEST_F(Wine, ToolsFindTheDataBesideThem) {
    const std::string programs = unzip();
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    fs::copy_file(CARBLAST_SOURCE_DIR "/tools/screenshot.run", elsewhere + "/friend.run");
    const Ran windows_run = run_in(session,
                                   {WINE_RUN, programs + "/carblast-replay.exe", "--run",
                                    "friend.run", "--png", "windows.png"},
                                   elsewhere);
    EXPECT_EQ(windows_run.exit_code, 0) << windows_run.output;
    EXPECT_EQ(windows_run.output.find("carblast-replay:"), std::string::npos) << windows_run.output;
    const Ran linux_run = run_in(
        session, {CARBLAST_REPLAY, "--data", programs, "--run", "friend.run", "--png", "linux.png"},
        elsewhere);
    EXPECT_EQ(linux_run.exit_code, 0) << linux_run.output;
    const Ran same = run_in(session, {"/usr/bin/cmp", "linux.png", "windows.png"}, elsewhere);
    EXPECT_EQ(same.exit_code, 0) << same.output;
    const Ran lint =
        run_in(session, {WINE_RUN, programs + "/carblast-check.exe", "lint"}, elsewhere);
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
    EXPECT_EQ(lint.output, "carblast-check lint: 5 files checked, no findings\r\n");
}

// The game is a GUI program, yet what it says before a window opens reaches
// the console or pipe it was started from, with its exit codes: --help, and
// the one sentence for a LEVEL it cannot use.
TEST_F(Wine, GameSpeaksToTheConsoleItWasStartedFrom) {
    const std::string programs = unzip();
    const Ran help = run_in(session, {WINE_RUN, programs + "/carblast.exe", "--help"}, dir);
    EXPECT_EQ(help.exit_code, 0);
    // The Linux help, but for the words of Windows: where the data and the
    // last run are, and README.txt in place of a manual page.
    std::string windows_help = command_line_help();
    for (const auto& [linux_words, windows_words] :
         std::vector<std::pair<std::string, std::string>>{
             {"dat/ (default: the current folder)",
              "dat\\ (default: the current folder,\n                    else the program's own "
              "folder)"},
             {"~/.local/state/carblast/last.run", "%LOCALAPPDATA%\\carblast\\last.run"},
             {"See carblast(6).", "See README.txt."}}) {
        const size_t at = windows_help.find(linux_words);
        ASSERT_NE(at, std::string::npos) << linux_words;
        windows_help.replace(at, linux_words.size(), windows_words);
    }
    EXPECT_EQ(without_cr(help.output), windows_help);
    const Ran usage = run_in(session, {WINE_RUN, programs + "/carblast.exe", "--bogus"}, dir);
    EXPECT_EQ(usage.exit_code, EXIT_USAGE);
    EXPECT_NE(without_cr(usage.output).find(command_line_usage()), std::string::npos)
        << usage.output;
    const Ran missing = run_in(session, {WINE_RUN, programs + "/carblast.exe", "missing.dat"}, dir);
    EXPECT_EQ(missing.exit_code, EXIT_BAD_LEVEL);
    EXPECT_EQ(without_cr(missing.output), "carblast: missing.dat: no such file\n");
    // The collection beside the exe, listed as on Linux.
    LevelCollection collection;
    std::string sentence;
    std::ifstream manifest(CARBLAST_SOURCE_DIR "/levels/levels.txt", std::ios::binary);
    std::stringstream text;
    text << manifest.rdbuf();
    const std::string bytes = text.str();
    ASSERT_TRUE(read_level_collection(bytes, COLLECTION_MANIFEST, collection, sentence))
        << sentence;
    const Ran levels = run_in(session, {WINE_RUN, programs + "/carblast.exe", "--levels"}, dir);
    EXPECT_EQ(levels.exit_code, 0);
    EXPECT_EQ(without_cr(levels.output), collection_listing(collection));
}

// What the zip gives a Windows user speaks of Windows: the tools' help
// points at README.txt rather than at manual pages and names no /dev/stdout,
// and every text file has Windows line ends, for Notepad.
TEST_F(Wine, TheZipSpeaksOfWindows) {
    const std::string programs = unzip();
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"carblast-check.exe", "--help"},
                                               {"carblast-check.exe", "link", "--help"},
                                               {"carblast-check.exe", "unlink", "--help"},
                                               {"carblast-check.exe", "numbers", "--help"},
                                               {"carblast-check.exe", "levels", "--help"},
                                               {"carblast-replay.exe", "--help"}}) {
        std::vector<std::string> argv{WINE_RUN, programs + "/" + args[0]};
        argv.insert(argv.end(), args.begin() + 1, args.end());
        const Ran help = run_in(session, argv, dir);
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(help.exit_code, 0) << help.output;
        EXPECT_EQ(help.output.find("/dev/"), std::string::npos) << help.output;
        EXPECT_EQ(help.output.find("(1)"), std::string::npos) << help.output;
        EXPECT_NE(help.output.find("See README.txt.\r\n"), std::string::npos) << help.output;
    }
    for (const char* text : {"README.txt", "LICENSE.txt", "licences/SDL2.txt", "licences/zlib.txt",
                             "licences/libpng.txt", "licences/giflib.txt"}) {
        const std::string bytes = file_bytes(programs + "/" + text);
        size_t bare = 0;
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) {
                ++bare;
            }
        }
        EXPECT_FALSE(bytes.empty()) << text;
        EXPECT_EQ(bare, 0U) << text << ": lines that end in a bare line feed";
    }
    // README.txt tells where the last run is kept and how to watch one.
    const std::string readme = file_bytes(programs + "/README.txt");
    for (const char* words : {"%LOCALAPPDATA%\\carblast\\last.run", "--record", "--watch"}) {
        EXPECT_NE(readme.find(words), std::string::npos) << words;
    }
}

// The installer: /S installs the files, the Start-menu entry and the
// uninstaller; the installed game plays; the uninstaller's /S removes it
// all.
TEST_F(Wine, InstallerInstallsAGameThatPlaysAndUninstallsAll) {
    const std::string wine_prefix = prefix();
    const std::string installed = wine_prefix + "/drive_c/Program Files/carblast";
    const std::string shortcut =
        wine_prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/carblast.lnk";
    ASSERT_FALSE(fs::exists(installed)) << "a carblast is installed in the test's Wine already";

    const Ran install = run_in(
        session, {WINE_RUN, build + "/carblast-" CARBLAST_VERSION "-setup-x64.exe", "/S"}, dir);
    ASSERT_EQ(install.exit_code, 0) << install.output;
    for (const char* file : {"carblast.exe", "carblast-check.exe", "carblast-replay.exe",
                             "SDL2.dll", "README.txt", "LICENSE.txt", "licences/SDL2.txt",
                             "dat/map/lev1.dat", "dat/font.dat", "uninstall.exe"}) {
        EXPECT_TRUE(fs::is_regular_file(installed + "/" + file)) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(shortcut));
    const std::vector<std::string> query{WINE_RUN, "reg", "query", UNINSTALL_KEY};
    const Ran entry = run_in(session, query, dir);
    EXPECT_EQ(entry.exit_code, 0) << "no entry among installed programs: " << entry.output;

    // Started from a folder of no data, the installed game finds its own.
    play({WINE_RUN, installed + "/carblast.exe"}, dir, installed + "/dat/map/lev1.dat");

    const Ran uninstall = run_in(session, {WINE_RUN, installed + "/uninstall.exe", "/S"}, dir);
    EXPECT_EQ(uninstall.exit_code, 0) << uninstall.output;
    // The uninstaller copies itself away and finishes in the background,
    // the registry key its last step: everything is looked at every 100 ms
    // until all is gone, so that nothing of it is still at work when the
    // next test starts.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    Ran key;
    const auto all_gone = [&] {
        key = run_in(session, query, dir);
        return !fs::exists(installed) && !fs::exists(shortcut) && key.exit_code == 1;
    };
    while (!all_gone() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(fs::exists(installed)) << "the uninstaller left files behind";
    EXPECT_FALSE(fs::exists(shortcut));
    // (reg query's exit code for a key that is not there is 1.)
    EXPECT_EQ(key.exit_code, 1) << "the uninstaller left its registry key: " << key.output;
    if (fs::exists(installed)) {
        std::error_code ignored;
        fs::remove_all(installed, ignored);
    }
}

// The Windows tools say exactly what the Linux ones say, and end with the
// same codes, for a table of inputs: findings, numbers, links, replays and
// their errors, a run made on Linux. Windows's console line ends (CRLF) are
// one difference; the other is README.txt where Linux has manual pages.
TEST_F(Wine, ToolsGiveTheLinuxOutputAndExitCodes) {
    const std::string programs = unzip();
    const std::string work = dir + "/work";
    fs::create_directory(work);
    ASSERT_TRUE(xh::copy_tree(session, CARBLAST_SOURCE_DIR "/dat", work + "/dat"));
    std::ofstream(work + "/bad.dat") << "1,2,,3\n\n4,5x,6,\n";
    std::ofstream(work + "/drive.script") << "0 press Up\n500 release Up\n600 press Ctrl\n"
                                          << "700 release Ctrl\n2000 end\n";
    std::ofstream(work + "/broken.script") << "0 press Up\n10 jump\n";
    fs::create_directory(work + "/folder.dat");
    // A run made on Linux, received on Windows.
    fs::copy_file(CARBLAST_SOURCE_DIR "/tools/screenshot.run", work + "/friend.run");
    struct Case {
        std::string tool;  // check or replay
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"check", {"--version"}},
        {"check", {"frobnicate"}},
        {"check", {"lint", "--strict", "--data", "."}},
        {"check", {"lint", "--verbose", "--kind", "level", "bad.dat"}},
        {"check", {"lint", "--kind", "level", "missing.dat"}},
        {"check", {"lint", "--kind", "level", "folder.dat"}},
        {"check", {"numbers", "bad.dat"}},
        {"check", {"numbers", "dat/sprites/car.dat", "--count", "7"}},
        {"check", {"link", "dat/map/lev1.dat", "--base", "https://example.org/play"}},
        {"check", {"unlink", "#level=not-a-link", "-o", "out.dat"}},
        {"replay", {"--data", ".", "--script", "drive.script"}},
        {"replay", {"--data", ".", "--script", "broken.script"}},
        {"replay", {"--data", ".", "--run", "friend.run"}},
        {"replay", {"--data", "nowhere"}},
        {"replay", {"--bogus"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> on_linux{c.tool == "check" ? CARBLAST_CHECK : CARBLAST_REPLAY};
        std::vector<std::string> on_windows{WINE_RUN, programs + "/carblast-" + c.tool + ".exe"};
        std::string shown = "carblast-" + c.tool;
        for (const std::string& arg : c.args) {
            on_linux.push_back(arg);
            on_windows.push_back(arg);
            shown += " " + arg;
        }
        SCOPED_TRACE(shown);
        const Ran linux_run = run_in(session, on_linux, work);
        const Ran windows_run = run_in(session, on_windows, work);
        EXPECT_NE(linux_run.exit_code, -1);
        EXPECT_EQ(windows_run.exit_code, linux_run.exit_code);
        std::string expected = linux_run.output;
        for (const std::string page : {"See carblast-check(1).", "See carblast-replay(1)."}) {
            for (size_t at = expected.find(page); at != std::string::npos;
                 at = expected.find(page)) {
                expected.replace(at, page.size(), "See README.txt.");
            }
        }
        EXPECT_EQ(without_cr(windows_run.output), expected);
    }
    // The replay's files, written through the output layer on each system,
    // are the same bytes.
    for (const char* system : {"linux", "windows"}) {
        std::vector<std::string> argv{CARBLAST_REPLAY};
        if (std::string(system) == "windows") {
            argv = {WINE_RUN, programs + "/carblast-replay.exe"};
        }
        for (const std::string arg : {"--data", ".", "--script", "drive.script", "--png"}) {
            argv.push_back(arg);
        }
        argv.push_back(std::string(system) + ".png");
        argv.push_back("--level-out");
        argv.push_back(std::string(system) + ".dat");
        const Ran ran = run_in(session, argv, work);
        EXPECT_EQ(ran.exit_code, 0) << system << ": " << ran.output;
    }
    for (const char* suffix : {".png", ".dat"}) {
        const Ran same = run_in(
            session,
            {"/usr/bin/cmp", std::string("linux") + suffix, std::string("windows") + suffix}, work);
        EXPECT_EQ(same.exit_code, 0) << same.output;
    }

    // A link made on Windows, unlinked on Windows, is the level again.
    const Ran link = run_in(
        session, {WINE_RUN, programs + "/carblast-check.exe", "link", "dat/map/lev1.dat"}, work);
    ASSERT_EQ(link.exit_code, 0) << link.output;
    const Ran unlink = run_in(
        session,
        {WINE_RUN, programs + "/carblast-check.exe", "unlink",
         without_cr(link.output).substr(0, link.output.find_first_of("\r\n")), "-o", "back.dat"},
        work);
    ASSERT_EQ(unlink.exit_code, 0) << unlink.output;
    const Ran same = run_in(session, {"/usr/bin/cmp", "dat/map/lev1.dat", "back.dat"}, work);
    EXPECT_EQ(same.exit_code, 0) << same.output;
}

// In a Windows account whose name is not ASCII (C:\users\Zoë\...), every
// output the tools and the game write, named in a folder that is not ASCII
// by a name that is not ASCII either, arrives under the name typed; a
// sentence about one names it as typed, and so does the title of a watched
// run.
TEST_F(Wine, NonAsciiPathsAreWrittenAndShownAsTyped) {
    const std::string programs = unzip();
    const std::string work = dir + "/Zo\xc3\xab";     // "Zoë"
    const std::string folder = "Zo\xc3\xab's files";  // "Zoë's files"
    const std::string o = "\xc3\xb6";                 // "ö"
    ASSERT_TRUE(fs::create_directories(work + "/" + folder));
    ASSERT_TRUE(xh::copy_tree(session, CARBLAST_SOURCE_DIR "/dat", work + "/dat"));
    std::ofstream(work + "/drive.script") << "0 press Up\n500 release Up\n1000 end\n";
    const Ran link = run_in(session, {CARBLAST_CHECK, "link", "dat/map/lev1.dat"}, work);
    ASSERT_EQ(link.exit_code, 0) << link.output;
    const std::string level_link = link.output.substr(0, link.output.find('\n'));

    struct Case {
        std::vector<std::string> args;  // the output's name last
        std::string starts;             // what the file begins with
    };
    const std::vector<std::string> replay{"carblast-replay.exe", "--data", ".", "--script",
                                          "drive.script"};
    const auto with = [](std::vector<std::string> args, const std::string& option) {
        args.push_back(option);
        return args;
    };
    const std::vector<Case> cases = {
        {with(replay, "--png"), "\x89PNG"},
        {with(replay, "--start-png"), "\x89PNG"},
        {with(replay, "--gif"), "GIF89a"},
        {with(replay, "--trace"), "{"},
        {with(replay, "--level-out"), file_bytes(work + "/dat/map/lev1.dat").substr(0, 20)},
        {with(replay, "--record"), "carblast run 1"},
        {{"carblast-check.exe", "unlink", level_link, "-o"},
         file_bytes(work + "/dat/map/lev1.dat")},
    };
    int32_t k = 0;
    for (const Case& c : cases) {
        const std::string name = "out " + o + " " + std::to_string(k++) + ".x";
        std::vector<std::string> argv{WINE_RUN, programs + "/" + c.args[0]};
        argv.insert(argv.end(), c.args.begin() + 1, c.args.end());
        argv.push_back(folder + "\\" + name);
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Ran ran = run_in(session, argv, work);
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        const std::string written = file_bytes(work + "/" + folder + "/" + name);
        EXPECT_EQ(written.substr(0, c.starts.size()), c.starts)
            << "not written under its name: " << ran.output;
    }
    // A sentence about such a name shows it as typed.
    const std::string nowhere = folder + "\\nowhere\\a " + o + ".png";
    const Ran refused = run_in(session,
                               {WINE_RUN, programs + "/carblast-replay.exe", "--data", ".",
                                "--script", "drive.script", "--png", nowhere},
                               work);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(
        without_cr(refused.output)
            .find("carblast-replay: " + nowhere + ": cannot write the picture: no such folder"),
        std::string::npos)
        << refused.output;

    // The game keeps its run under the name --record gives, and a watched
    // run's title names it as typed.
    const std::string recorded = "game " + o + ".run";
    ASSERT_TRUE(xh::spawn(
        session, game, {WINE_RUN, programs + "/carblast.exe", "--record", folder + "\\" + recorded},
        work));
    window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS, &game);
    ASSERT_NE(window, 0U) << xh::output_of(game);
    ASSERT_TRUE(xh::focus(session, window));
    ASSERT_TRUE(settled_status(WINE_TIMEOUT_MS)) << xh::output_of(game);
    ASSERT_TRUE(xh::tap(session, "Escape"));
    ASSERT_TRUE(xh::wait_exit(game, WINE_TIMEOUT_MS)) << xh::output_of(game);
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << xh::output_of(game);
    EXPECT_EQ(file_bytes(work + "/" + folder + "/" + recorded).substr(0, 14), "carblast run 1")
        << xh::output_of(game);

    // Watched with --watch, and given as the level, as a run dropped onto
    // carblast.exe in Explorer is.
    for (const bool with_watch : {true, false}) {
        SCOPED_TRACE(with_watch ? "--watch" : "as the level");
        std::vector<std::string> args{WINE_RUN, programs + "/carblast.exe"};
        if (with_watch) {
            args.emplace_back("--watch");
        }
        args.push_back(folder + "\\" + recorded);
        watcher = xh::Child{};
        ASSERT_TRUE(xh::spawn(session, watcher, args, work));
        window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS, &watcher);
        ASSERT_NE(window, 0U) << xh::output_of(watcher);
        std::string title;
        EXPECT_TRUE(xh::wait_property(
            session, window, "_NET_WM_NAME",
            [&](const std::string& t) {
                return t.find("watching " + recorded + " \xe2\x80\x94") != std::string::npos;
            },
            WINE_TIMEOUT_MS, &title))
            << title;
        ASSERT_TRUE(xh::focus(session, window));
        ASSERT_TRUE(xh::tap(session, "Escape"));
        ASSERT_TRUE(xh::wait_exit(watcher, WINE_TIMEOUT_MS)) << xh::output_of(watcher);
    }
}

// A name Windows keeps for a device, in any case, with any extension, as
// the last part of a longer path, is refused with a sentence: the device
// would take the bytes and keep none. The bare name is the device, written
// through as /dev/null is on Linux; a name that only begins like one is a
// file. A read-only file is replaced and stays read-only, as on Linux,
// where a replaced file keeps its mode.
TEST_F(Wine, DeviceNamesAreRefusedAndReadOnlyStays) {
    const std::string programs = unzip();
    const std::string work = dir + "/work";
    fs::create_directories(work + "/pics");
    ASSERT_TRUE(xh::copy_tree(session, CARBLAST_SOURCE_DIR "/dat", work + "/dat"));
    const std::string level = file_bytes(work + "/dat/map/lev1.dat");
    const Ran link = run_in(session, {CARBLAST_CHECK, "link", "dat/map/lev1.dat"}, work);
    ASSERT_EQ(link.exit_code, 0) << link.output;
    const std::string level_link = link.output.substr(0, link.output.find('\n'));
    const std::string check = programs + "/carblast-check.exe";
    const std::string replay = programs + "/carblast-replay.exe";
    std::ofstream(work + "/end.script") << "100 end\n";
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work)) {
            names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    struct Case {
        std::vector<std::string> argv;
        std::string said;
        int exit_code = 74;  // unlink's for an output it cannot write; the replay's is 1
    };
    const std::string refused = ": a name Windows keeps for a device";
    const std::vector<Case> cases = {
        {{WINE_RUN, check, "unlink", level_link, "-o", "aux.png"},
         "carblast-check unlink: aux.png: cannot write the level" + refused},
        {{WINE_RUN, check, "unlink", level_link, "-o", "nul.txt"}, "nul.txt: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "pics\\con"}, "pics\\con: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "Com1.GIF"}, "Com1.GIF: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "lpt9.tar.gz"}, "lpt9.tar.gz: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "PRN .dat"}, "PRN .dat: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "pics\\aux.dat"}, "pics\\aux.dat: "},
        {{WINE_RUN, check, "unlink", level_link, "-o", "nowhere\\conout$"}, "nowhere\\conout$: "},
        {{WINE_RUN, replay, "--data", ".", "--script", "end.script", "--gif", "com\xc2\xb9.gif"},
         "carblast-replay: com\xc2\xb9.gif: cannot write the GIF" + refused,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        const Ran ran = run_in(session, c.argv, work);
        EXPECT_EQ(ran.exit_code, c.exit_code) << ran.output;
        EXPECT_NE(without_cr(ran.output).find(c.said), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find(refused), std::string::npos) << ran.output;
    }
    EXPECT_EQ(listing(), before) << "something was written";

    // The bare name is the device: it takes the level and nothing is made.
    const Ran discarded =
        run_in(session, {WINE_RUN, check, "unlink", level_link, "-o", "NUL"}, work);
    EXPECT_EQ(discarded.exit_code, 0) << discarded.output;
    EXPECT_EQ(listing(), before) << "something was written";

    // Names that only begin like a device's are files.
    for (const std::string name : {"auxiliary.dat", "com10.dat", "nul_.dat", "con-tent.dat"}) {
        const Ran ran = run_in(session, {WINE_RUN, check, "unlink", level_link, "-o", name}, work);
        EXPECT_EQ(ran.exit_code, 0) << name << ": " << ran.output;
        EXPECT_EQ(file_bytes(work + "/" + name), level) << name;
    }

    // Read-only (Wine's attribute is the file's lack of write permission).
    std::ofstream(work + "/kept.dat") << "old";
    fs::permissions(work + "/kept.dat",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Ran replaced =
        run_in(session, {WINE_RUN, check, "unlink", level_link, "-o", "kept.dat"}, work);
    EXPECT_EQ(replaced.exit_code, 0) << replaced.output;
    EXPECT_EQ(file_bytes(work + "/kept.dat"), level);
    EXPECT_EQ(fs::status(work + "/kept.dat").permissions() & fs::perms::owner_write,
              fs::perms::none)
        << "no longer read-only";
}

// Started with no console and no standard error (as from Explorer, a
// shortcut or a file association; here through Wine's start, which starts
// it the way a double-click does), the game shows each sentence it would
// have written to a console in a message box: the same words, then the
// same exit code once OK is pressed. The box is found among the desktop's
// windows and read by a small Windows program of the tests, with a deadline.
TEST_F(Wine, WithNoConsoleTheGameSaysItInAMessageBox) {
    const std::string programs = unzip();
    const std::string reader = build + "/tests/platform/carblast_message_box_reader.exe";
    const std::string work = dir + "/work";
    fs::create_directory(work);
    std::ofstream(work + "/friend.dat") << "1,2,3\n";
    const auto boxes = [&](size_t count) {
        std::vector<std::string> texts;
        for (size_t k = 0; k < count; ++k) {
            const Ran read = run_in(session, {WINE_RUN, reader, "carblast", "30000"}, work);
            EXPECT_EQ(read.exit_code, 0) << read.output;
            texts.push_back(without_cr(read.output));
        }
        return texts;
    };
    const std::vector<std::string> game_exe{WINE_RUN, programs + "/carblast.exe"};
    // (start's own working folder is not the caller's: /d gives it, by the
    // name Wine's drive Z: gives the Linux folder.)
    std::string work_on_z = "Z:" + work;
    std::replace(work_on_z.begin(), work_on_z.end(), '/', '\\');
    const std::vector<std::string> started{
        WINE_RUN, "start", "/wait", "/d", work_on_z, "/unix", programs + "/carblast.exe"};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"missing.dat"}, {"--watch", "friend.dat"}, {"--record", "nowhere\\r.run"}}) {
        std::vector<std::string> piped = game_exe;
        std::vector<std::string> boxed = started;
        piped.insert(piped.end(), args.begin(), args.end());
        boxed.insert(boxed.end(), args.begin(), args.end());
        SCOPED_TRACE(args.back());
        const Ran said = run_in(session, piped, work);
        ASSERT_EQ(said.exit_code, EXIT_BAD_LEVEL) << said.output;
        xh::Child& quiet = children.emplace_back();
        ASSERT_TRUE(xh::spawn(session, quiet, boxed, work));
        EXPECT_EQ(boxes(1), std::vector<std::string>{without_cr(said.output)});
        ASSERT_TRUE(xh::wait_exit(quiet, WINE_TIMEOUT_MS)) << xh::output_of(quiet);
        EXPECT_TRUE(WIFEXITED(quiet.status) && WEXITSTATUS(quiet.status) == EXIT_BAD_LEVEL)
            << "status " << quiet.status;
        EXPECT_EQ(xh::output_of(quiet), "") << "it had somewhere to write after all";
    }

    // No data anywhere (the zip's dat\ gone): one box for all the files the
    // game cannot read, the same sentences as on a console, a line each;
    // then the game plays, and Esc, once its status line shows, ends it.
    const auto end_with_esc = [&](xh::Child& child) {
        window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS, &child);
        ASSERT_NE(window, 0U) << xh::output_of(child);
        ASSERT_TRUE(xh::focus(session, window));
        ASSERT_TRUE(
            wait_status_in(session, window, child, last_image, status_settled(), WINE_TIMEOUT_MS))
            << xh::output_of(child);
        ASSERT_TRUE(xh::xdotool(session, {"keydown", "Escape"}));
        ASSERT_TRUE(xh::wait_exit(child, WINE_TIMEOUT_MS)) << xh::output_of(child);
        xh::xdotool(session, {"keyup", "Escape"});
    };
    fs::rename(programs + "/dat", dir + "/moved-dat");
    xh::Child& loud = children.emplace_back();
    ASSERT_TRUE(xh::spawn(session, loud, game_exe, work));
    ASSERT_TRUE(xh::wait_line(loud, "shots are not drawn", WINE_TIMEOUT_MS)) << xh::output_of(loud);
    std::string console;
    for (const std::string& line : loud.lines) {
        console += without_cr(line) + "\n";
    }
    end_with_esc(loud);
    xh::Child& quiet = children.emplace_back();
    ASSERT_TRUE(xh::spawn(session, quiet, started, work));
    EXPECT_EQ(boxes(1), std::vector<std::string>{console});
    end_with_esc(quiet);
    EXPECT_TRUE(WIFEXITED(quiet.status) && WEXITSTATUS(quiet.status) == 0) << quiet.status;
}

}  // namespace
