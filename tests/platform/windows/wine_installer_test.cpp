// The Windows installer under Wine, driven from this Linux test: a
// reinstall while the game runs, an install into another folder, the
// uninstall entry's size, the .run association and what the uninstaller
// leaves. CARBLAST_WINDOWS_BUILD names the windows preset's build folder
// (make test-windows sets it); without it every test here is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string WINE_RUN = CARBLAST_SOURCE_DIR "/scripts/wine-run";
const std::string NAME = "carblast-" CARBLAST_VERSION "-windows-x64";
const std::string SETUP = "carblast-" CARBLAST_VERSION "-setup-x64.exe";
const std::string UNINSTALL_LIST = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string UNINSTALL_KEY = UNINSTALL_LIST + "\\carblast";
const std::string RUN_KEY = "HKLM\\Software\\Classes\\.run";
const std::string PROGID_KEY = "HKLM\\Software\\Classes\\carblast.run";
const std::string DEFAULT_FOLDER = "C:\\Program Files\\carblast";
const std::string OTHER_FOLDER = "C:\\Games\\carblast";

constexpr int32_t WINE_TIMEOUT_MS = 60'000;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();  // (an istreambuf_iterator trips GCC's -Wnull-dereference under TSan)
    return bytes.str();
}

struct Ran {
    int exit_code = -1;
    std::string output;
};

class Installer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* windows = std::getenv("CARBLAST_WINDOWS_BUILD");
        if (windows == nullptr) {
            GTEST_SKIP() << "CARBLAST_WINDOWS_BUILD is not set (make test-windows sets it)";
        }
        build = windows;
        std::string error;
        ASSERT_TRUE(xh::start_xvfb(session, 1280, 1024, error)) << error;
        dir = xh::make_temp_dir(session, "wine-installer");
        ASSERT_FALSE(dir.empty());
        // Wine started afresh on this test's display (a game started by the
        // installed copy needs its desktop there).
        const Ran fresh = run({WINE_RUN, "--fresh"});
        ASSERT_EQ(fresh.exit_code, 0) << fresh.output;
        ASSERT_TRUE(xh::wait_window_class(session, "^explorer\\.exe$", WINE_TIMEOUT_MS))
            << "no Wine desktop on " << session.display;
        const Ran where = run({WINE_RUN, "--prefix"});
        ASSERT_EQ(where.exit_code, 0) << where.output;
        prefix = where.output.substr(0, where.output.find('\n'));
        ASSERT_FALSE(fs::exists(unix_path(DEFAULT_FOLDER)))
            << "a carblast is installed in the test's Wine already";
        ASSERT_FALSE(fs::exists(unix_path(OTHER_FOLDER)));
        ASSERT_FALSE(reg_value(UNINSTALL_KEY, "InstallLocation"));
        set_up = true;
    }

    // Whatever a failed test left installed goes, so that the next test
    // (here or among the other Wine tests) starts from a Wine without it.
    void TearDown() override {
        if (set_up) {
            for (const std::string& key : {UNINSTALL_KEY, RUN_KEY, PROGID_KEY}) {
                run({WINE_RUN, "reg", "delete", key, "/f"});
            }
            std::error_code ignored;
            fs::remove_all(unix_path(DEFAULT_FOLDER), ignored);
            fs::remove_all(unix_path(OTHER_FOLDER), ignored);
            // (Its parent, C:\Games, only when empty: fs::remove fails otherwise.)
            fs::remove(fs::path(unix_path(OTHER_FOLDER)).parent_path(), ignored);
            fs::remove(start_menu_shortcut(), ignored);
            fs::remove(desktop_shortcut(), ignored);
        }
        xh::end_session(session);
    }

    Ran run(const std::vector<std::string>& argv) {
        Ran ran;
        xh::run(session, argv, ran.output, ran.exit_code, WINE_TIMEOUT_MS, dir);
        return ran;
    }

    Ran install(const std::vector<std::string>& options) {
        std::vector<std::string> argv{WINE_RUN, build + "/" + SETUP};
        argv.insert(argv.end(), options.begin(), options.end());
        return run(argv);
    }

    // The silent uninstaller of the install in `folder`, waited for: it
    // copies itself away and finishes in the background, the registry key
    // its last step.
    void uninstall(const std::string& folder) {
        const Ran ran = run({WINE_RUN, unix_path(folder) + "/uninstall.exe", "/S"});
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        const auto done = [&] {
            return !fs::exists(unix_path(folder) + "/carblast.exe") &&
                   !fs::exists(unix_path(folder) + "/uninstall.exe") &&
                   !reg_value(UNINSTALL_KEY, "InstallLocation");
        };
        while (!done() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(done()) << "the uninstaller of " << folder << " did not finish";
    }

    // A value as reg query prints it (the default value for an empty
    // name), or nothing when the key or the value is not there.
    std::optional<std::string> reg_value(const std::string& key, const std::string& name) {
        std::vector<std::string> argv{WINE_RUN, "reg", "query", key};
        if (name.empty()) {
            argv.push_back("/ve");
        } else {
            argv.push_back("/v");
            argv.push_back(name);
        }
        const Ran ran = run(argv);
        if (ran.exit_code != 0) {
            return std::nullopt;
        }
        // "    NAME    REG_SZ    value"
        const size_t type = ran.output.find("    REG_");
        if (type == std::string::npos) {
            return std::nullopt;
        }
        const size_t value = ran.output.find("    ", type + 4);
        if (value == std::string::npos) {
            return std::string();
        }
        const size_t end = ran.output.find_first_of("\r\n", value);
        return ran.output.substr(value + 4, end - value - 4);
    }

    std::string unix_path(const std::string& windows) {
        std::string path = prefix + "/drive_c/" + windows.substr(3);
        for (char& c : path) {
            c = c == '\\' ? '/' : c;
        }
        return path;
    }

    std::string start_menu_shortcut() {
        return prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/carblast.lnk";
    }
    std::string desktop_shortcut() { return prefix + "/drive_c/users/Public/Desktop/carblast.lnk"; }

    // The zip's contents below dir; the folder of the programs, the files
    // an install must end with.
    std::string unzip() {
        const Ran ran =
            run({"/usr/bin/unzip", "-q", build + "/" + NAME + ".zip", "-d", dir + "/unzipped"});
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        return dir + "/unzipped/" + NAME;
    }

    // Ends a game or a watch with Esc, as a player does.
    void quit(Window window) {
        ASSERT_TRUE(xh::focus(session, window));
        ASSERT_TRUE(xh::xdotool(session, {"keydown", "Escape"}));
        EXPECT_TRUE(xh::wait_window_gone(session, window, WINE_TIMEOUT_MS));
        xh::xdotool(session, {"keyup", "Escape"});
    }

    std::string build;
    std::string prefix;
    xh::Session session;
    std::string dir;
    xh::Child game;
    bool set_up = false;
};

// A reinstall or an uninstall while the installed game runs changes
// nothing and says so with its exit code (the game's files cannot be
// replaced while it runs); once the game has ended, the same reinstall puts
// the new files in place.
TEST_F(Installer, ReinstallWhileTheGameRunsStopsThenReplacesOnceItEnds) {
    const std::string programs = unzip();
    // (A folder without spaces: the uninstaller's _?= below must stand
    // unquoted on its command line, which Wine quotes when it has spaces.
    // The reinstalls go to the same folder, found in the registry.)
    const Ran first = install({"/S", "/D=" + OTHER_FOLDER});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::string installed = unix_path(OTHER_FOLDER);
    // The installed copy made to differ from the new one, as an older
    // version would (bytes after the end of a program or DLL change
    // nothing in how it runs).
    const std::vector<std::string> marked{"carblast.exe", "SDL2.dll", "README.txt"};
    for (const std::string& file : marked) {
        std::ofstream(installed + "/" + file, std::ios::binary | std::ios::app) << "old";
    }

    ASSERT_TRUE(xh::spawn(session, game, {WINE_RUN, installed + "/carblast.exe"}, dir));
    const Window window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS, &game);
    ASSERT_NE(window, 0U) << xh::output_of(game);
    const Ran during = install({"/S"});
    EXPECT_EQ(during.exit_code, 2) << "reported success while the game ran";
    // The uninstaller, too, removes nothing meanwhile and keeps its entry.
    // (In place, _?=, it is waited for and its exit code tells; the usual
    // way it goes on from a copy of itself and its exit code is 0 at once.)
    const Ran removing = run({WINE_RUN, installed + "/uninstall.exe", "/S", "_?=" + OTHER_FOLDER});
    EXPECT_EQ(removing.exit_code, 2) << "reported success while the game ran";
    EXPECT_TRUE(fs::is_regular_file(installed + "/carblast.exe"));
    EXPECT_TRUE(fs::is_regular_file(installed + "/dat/font.dat"));
    EXPECT_EQ(reg_value(UNINSTALL_KEY, "InstallLocation"), OTHER_FOLDER);
    for (const std::string& file : marked) {
        EXPECT_TRUE(read_file(installed + "/" + file) != read_file(programs + "/" + file))
            << file << " replaced: a reinstall that stops installs nothing";
    }
    EXPECT_TRUE(xh::running(game)) << "the installer ended the player's game";
    quit(window);
    ASSERT_TRUE(xh::wait_exit(game, WINE_TIMEOUT_MS));

    const Ran after = install({"/S"});
    EXPECT_EQ(after.exit_code, 0) << after.output;
    for (const std::string& file : marked) {
        EXPECT_TRUE(read_file(installed + "/" + file) == read_file(programs + "/" + file))
            << file << " is not the new one";
    }
    EXPECT_FALSE(fs::exists(unix_path(DEFAULT_FOLDER)));
    uninstall(OTHER_FOLDER);
}

// Installing into another folder removes the first install (keeping what
// the player put there); the list of programs has the one entry, of the
// second folder, and the shortcuts lead there. /DESKTOP adds the desktop
// shortcut that a silent install otherwise leaves out; the uninstaller
// removes it.
TEST_F(Installer, InstallIntoAnotherFolderRemovesTheFirst) {
    ASSERT_EQ(install({"/S"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(desktop_shortcut())) << "a silent install made a desktop shortcut";
    const std::string first = unix_path(DEFAULT_FOLDER);
    const std::string second = unix_path(OTHER_FOLDER);
    std::ofstream(first + "/levels/mine.dat") << "the player's level\n";

    // (/D= is the last option, unquoted: the installer's own rule.)
    const Ran moved = install({"/S", "/DESKTOP", "/D=" + OTHER_FOLDER});
    ASSERT_EQ(moved.exit_code, 0) << moved.output;
    for (const char* file : {"carblast.exe", "SDL2.dll", "dat/font.dat", "uninstall.exe"}) {
        EXPECT_FALSE(fs::exists(first + "/" + file)) << "left behind: " << file;
        EXPECT_TRUE(fs::is_regular_file(second + "/" + file)) << file;
    }
    EXPECT_EQ(read_file(first + "/levels/mine.dat"), "the player's level\n");
    EXPECT_EQ(reg_value(UNINSTALL_KEY, "InstallLocation"), OTHER_FOLDER);
    EXPECT_EQ(reg_value(UNINSTALL_KEY, "UninstallString"),
              "\"" + OTHER_FOLDER + "\\uninstall.exe\"");
    const Ran list = run({WINE_RUN, "reg", "query", UNINSTALL_LIST, "/s"});
    size_t entries = 0;
    for (size_t at = list.output.find("REG_SZ    carblast\r"); at != std::string::npos;
         at = list.output.find("REG_SZ    carblast\r", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1U) << list.output;
    EXPECT_TRUE(fs::is_regular_file(start_menu_shortcut()));
    EXPECT_TRUE(fs::is_regular_file(desktop_shortcut()));

    uninstall(OTHER_FOLDER);
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(start_menu_shortcut()));
    EXPECT_FALSE(fs::exists(desktop_shortcut()));
    EXPECT_EQ(read_file(first + "/levels/mine.dat"), "the player's level\n");
}

// A silent install registers its size and the .run association; a .run
// opened through the shell (start, as a double-click does) is watched by
// the installed game. The uninstaller removes the association and keeps
// the player's runs under %LOCALAPPDATA%.
TEST_F(Installer, RunFilesOpenInTheGameAndTheUninstallKeepsThePlayersRuns) {
    const std::string programs = unzip();
    ASSERT_EQ(install({"/S"}).exit_code, 0);

    // EstimatedSize is in KiB: about what the installed files weigh.
    // (Each file may count up to a whole KiB more.)
    uintmax_t bytes = 0;
    uintmax_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(programs)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
            ++files;
        }
    }
    const std::optional<std::string> size = reg_value(UNINSTALL_KEY, "EstimatedSize");
    ASSERT_TRUE(size);
    const uintmax_t kib = std::stoull(*size, nullptr, 16);
    EXPECT_GE(kib, bytes / 1024) << *size;
    EXPECT_LE(kib, bytes / 1024 + files + 1) << *size;

    EXPECT_EQ(reg_value(RUN_KEY, ""), "carblast.run");
    EXPECT_EQ(reg_value(PROGID_KEY + "\\shell\\open\\command", ""),
              "\"" + DEFAULT_FOLDER + "\\carblast.exe\" --watch \"%1\"");

    const std::string received = dir + "/received run.run";
    fs::copy_file(CARBLAST_SOURCE_DIR "/tools/screenshot.run", received);
    const Ran opened = run({WINE_RUN, "start", "/unix", received});
    EXPECT_EQ(opened.exit_code, 0) << opened.output;
    const Window window = xh::find_window(session, "carblast", WINE_TIMEOUT_MS);
    ASSERT_NE(window, 0U) << "no game window for the opened run";
    std::string title;
    EXPECT_TRUE(xh::wait_property(
        session, window, "_NET_WM_NAME",
        [](const std::string& value) {
            return value.find("watching received run.run") != std::string::npos;
        },
        WINE_TIMEOUT_MS, &title))
        << title;
    quit(window);

    // The player's runs, beside the last one the game keeps.
    const Ran appdata = run({WINE_RUN, "cmd", "/c", "echo", "%LOCALAPPDATA%"});
    ASSERT_EQ(appdata.exit_code, 0);
    const std::string local = appdata.output.substr(0, appdata.output.find_first_of("\r\n"));
    ASSERT_EQ(local.rfind("C:\\", 0), 0U) << local;
    const std::string runs = unix_path(local + "\\carblast");
    fs::create_directories(runs);
    std::ofstream(runs + "/mine.run") << "the player's run\n";

    uninstall(DEFAULT_FOLDER);
    EXPECT_FALSE(fs::exists(unix_path(DEFAULT_FOLDER)));
    EXPECT_FALSE(reg_value(PROGID_KEY, ""));
    EXPECT_FALSE(reg_value(RUN_KEY, ""));
    EXPECT_EQ(read_file(runs + "/mine.run"), "the player's run\n");
    fs::remove(runs + "/mine.run");
}

// .run held by another program: before the install, the install leaves it
// so (carblast is one of its "Open with" programs); taken after the
// install, the uninstaller leaves it so. Only carblast's own keys go.
TEST_F(Installer, AnotherProgramsHoldOnRunFilesIsLeftAlone) {
    struct Case {
        const char* name;
        bool taken_before_install;
    };
    for (const Case& c : {Case{"before the install", true}, Case{"after the install", false}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> take{WINE_RUN, "reg", "add",       RUN_KEY,
                                            "/ve",    "/d",  "other.run", "/f"};
        if (c.taken_before_install) {
            ASSERT_EQ(run(take).exit_code, 0);
        }
        ASSERT_EQ(install({"/S"}).exit_code, 0);
        if (c.taken_before_install) {
            EXPECT_EQ(reg_value(RUN_KEY, ""), "other.run");
        } else {
            EXPECT_EQ(reg_value(RUN_KEY, ""), "carblast.run");
            ASSERT_EQ(run(take).exit_code, 0);
        }
        EXPECT_TRUE(reg_value(RUN_KEY + "\\OpenWithProgids", "carblast.run"));
        uninstall(DEFAULT_FOLDER);
        EXPECT_EQ(reg_value(RUN_KEY, ""), "other.run");
        EXPECT_FALSE(reg_value(RUN_KEY + "\\OpenWithProgids", "carblast.run"));
        EXPECT_FALSE(reg_value(PROGID_KEY, ""));
        run({WINE_RUN, "reg", "delete", RUN_KEY, "/f"});
    }
}

// Installed by hand, as a player does: Return through the folder and the
// components (the desktop shortcut ticked by default there) to the last
// page, whose "Run carblast", ticked, starts the installed game on Finish.
// The pages are told apart by a point of each: the folder page's grey
// below the folder box, the components' white list, the last page's blue
// picture at the left.
TEST_F(Installer, ByHandTheLastPageRunsTheGame) {
    xh::Child setup;
    ASSERT_TRUE(xh::spawn(session, setup, {WINE_RUN, build + "/" + SETUP}, dir));
    const Window window =
        xh::find_window(session, "carblast " CARBLAST_VERSION " Setup", WINE_TIMEOUT_MS, &setup);
    ASSERT_NE(window, 0U) << xh::output_of(setup);
    ASSERT_TRUE(xh::focus(session, window));
    const auto grey = [](xh::Rgb c) { return c.r == c.g && c.g == c.b && c.r > 230 && c.r < 250; };
    const auto white = [](xh::Rgb c) { return c == xh::Rgb{255, 255, 255}; };
    const auto blue = [](xh::Rgb c) { return c.r < 40 && c.g < 40 && c.b > 80; };
    const auto wait_page = [&](const char* page, int32_t x, int32_t y, auto wanted) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && xh::running(setup)) {
            const xh::Image image = xh::screenshot(session, window);
            if (image.width > x && image.height > y && wanted(image.at(x, y))) {
                return true;
            }
        }
        ADD_FAILURE() << "no " << page << " page";
        return false;
    };
    ASSERT_TRUE(wait_page("folder", 450, 260, grey));
    ASSERT_TRUE(xh::tap(session, "Return"));
    ASSERT_TRUE(wait_page("components", 450, 260, white));
    ASSERT_TRUE(xh::tap(session, "Return"));
    ASSERT_TRUE(wait_page("last", 20, 200, blue));
    ASSERT_TRUE(xh::tap(session, "Return"));
    ASSERT_TRUE(xh::wait_exit(setup, WINE_TIMEOUT_MS));
    EXPECT_TRUE(WIFEXITED(setup.status) && WEXITSTATUS(setup.status) == 0) << setup.status;

    // The game's own title, not the installer's.
    const Window game_window = xh::find_window(session, "carblast \xe2\x80\x94", WINE_TIMEOUT_MS);
    EXPECT_NE(game_window, 0U) << "Finish with Run carblast ticked started no game";
    if (game_window != 0) {
        quit(game_window);
    }
    EXPECT_TRUE(fs::is_regular_file(desktop_shortcut()));
    uninstall(DEFAULT_FOLDER);
    EXPECT_FALSE(fs::exists(desktop_shortcut()));
}

}  // namespace
