// The installed game: cmake --install into a temporary prefix and the Debian
// package unpacked into a temporary root, each started through its carblast
// command from an unrelated directory, played until Esc. The package must
// also pass lintian.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "carblast_version.h"
#include "data/level_map.h"
#include "platform/shared/vga_palette.h"
#include "program/command_line.h"
#include "x_fixture.h"

namespace {

bool is_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one package file cpack made in dir, or "" when there is not exactly one.
std::string only_deb(const std::string& dir) {
    std::string found;
    int32_t count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.rfind("carblast_", 0) == 0 &&
                name.compare(name.size() - 4, 4, ".deb") == 0) {
                found = dir + "/" + name;
                ++count;
            }
        }
        closedir(d);
    }
    return count == 1 ? found : "";
}

// The commands are typed in `dir`, a folder of their own.
class Installed : public xh::XTest {
  protected:
    Installed() : XTest(1280, 1024, "cwd") {}

    // What every installed tree holds below its prefix; the carblast
    // command lies in command_dir.
    void expect_layout(const std::string& prefix, const std::string& command_dir,
                       const std::string& command_in_entry, bool debian) {
        const std::string entry_file = "share/applications/" APP_ID ".desktop";
        for (const std::string& file :
             {command_dir + "/carblast",
              std::string("bin/carblast-check"),
              std::string("bin/carblast-replay"),
              std::string("libexec/carblast/carblast"),
              std::string("share/carblast/dat/map/lev1.dat"),
              std::string("share/carblast/dat/font.dat"),
              std::string("share/carblast/dat/sprites/car.dat"),
              std::string("share/carblast/dat/sprites/wall.dat"),
              std::string("share/carblast/dat/sprites/proj.dat"),
              std::string("share/carblast/levels/levels.txt"),
              std::string("share/carblast/levels/maze.dat"),
              std::string("share/carblast/levels/maze.run"),
              entry_file,
              std::string("share/metainfo/" APP_ID ".metainfo.xml"),
              std::string("share/icons/hicolor/48x48/apps/carblast.png"),
              std::string("share/icons/hicolor/256x256/apps/carblast.png"),
              std::string("share/man/man6/carblast.6.gz"),
              std::string("share/man/man1/carblast-check.1.gz"),
              std::string("share/man/man1/carblast-replay.1.gz"),
              std::string("share/mime/packages/carblast.xml"),
              std::string("share/doc/carblast/changelog.gz")}) {
            EXPECT_TRUE(is_file(prefix + "/" + file)) << file;
        }
        // The licence in Debian's place and lintian's overrides are the
        // package's alone: a plain install into a prefix leaves them out.
        for (const char* file :
             {"share/doc/carblast/copyright", "share/lintian/overrides/carblast"}) {
            EXPECT_EQ(is_file(prefix + "/" + file), debian) << file;
        }
        // Nothing else answers to the game's name on the PATH.
        EXPECT_FALSE(is_file(prefix + "/bin/carblast-launcher"));
        if (command_dir != "bin") {
            EXPECT_FALSE(is_file(prefix + "/bin/carblast"));
        }
        EXPECT_EQ(access((prefix + "/" + command_dir + "/carblast").c_str(), X_OK), 0);
        const std::string entry = read_file(prefix + "/" + entry_file);
        // A file manager's "Open with" passes the file.
        EXPECT_NE(entry.find("Exec=\"" + command_in_entry + "\" %f\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("Icon=carblast\n"), std::string::npos) << entry;
        // Docks match the game's window to the entry by its class, which
        // play_until_esc checks; file managers open runs with it.
        EXPECT_NE(entry.find("StartupWMClass=" CARBLAST_WINDOW_CLASS "\n"), std::string::npos)
            << entry;
        EXPECT_NE(entry.find("MimeType=" CARBLAST_RUN_MIME_TYPE ";\n"), std::string::npos) << entry;
        // The type, known by a run's name and by its first bytes.
        const std::string mime = read_file(prefix + "/share/mime/packages/carblast.xml");
        for (const std::string& part :
             {std::string("<mime-type type=\"" CARBLAST_RUN_MIME_TYPE "\">"),
              std::string("<glob pattern=\"*.run\"/>"),
              std::string("<match type=\"string\" value=\"carblast run 1\" offset=\"0\"/>")}) {
            EXPECT_NE(mime.find(part), std::string::npos) << part << "\n" << mime;
        }
        std::string out;
        int code = -1;
        EXPECT_TRUE(xh::run(session, {"/usr/bin/desktop-file-validate", prefix + "/" + entry_file},
                            out, code));
        EXPECT_EQ(code, 0) << out;
    }

    // The installed programs answer --version and --help from an unrelated
    // folder, without a display (the carblast command opens no window).
    void expect_answers(const std::string& prefix, const std::string& command_dir) {
        const struct {
            std::string program;
            std::string option;
            std::string starts;
        } cases[] = {
            {command_dir + "/carblast", "--version", "carblast " CARBLAST_VERSION "\n"},
            // The usage as the parser's table makes it.
            {command_dir + "/carblast", "--help", command_line_usage()},
            // The collection comes with the data, found from any folder.
            {command_dir + "/carblast", "--levels", "fortress  The Fortress\nfield     "},
            {"bin/carblast-check", "--version", "carblast-check " CARBLAST_VERSION "\n"},
            {"bin/carblast-replay", "--version", "carblast-replay " CARBLAST_VERSION "\n"},
        };
        for (const auto& c : cases) {
            // xh::run rather than a Child of this loop: the session would
            // keep a pointer to it past its end.
            std::string out;
            int code = -1;
            ASSERT_TRUE(
                xh::run(session,
                        {"/usr/bin/env", "-C", dir, "DISPLAY=", prefix + "/" + c.program, c.option},
                        out, code))
                << c.program << " " << c.option;
            EXPECT_EQ(code, 0) << c.program << " " << c.option;
            EXPECT_EQ(out.rfind(c.starts, 0), 0U) << c.program << " " << c.option << ": " << out;
        }
    }

    // Starts the command from a directory without data: the game must
    // still find its level, which shows on the screen; Esc ends it. With
    // `level` the command names a level file in that directory, which the
    // game plays instead (the data's font and sprites still come along);
    // with `collection` it names a level of the installed collection.
    // `options` come first on the command line.
    void play_until_esc(const std::string& prefix, const std::string& command, bool level = false,
                        const std::string& collection = "",
                        const std::vector<std::string>& options = {}) {
        const std::string data = prefix + "/share/carblast/";
        load_level_map((data + "dat/map/lev1.dat").c_str());
        std::vector<std::string> argv{command};
        argv.insert(argv.end(), options.begin(), options.end());
        int32_t x = 0;
        int32_t y = 2;
        if (level) {
            // The shipped level with the cell the test looks at in another colour.
            int32_t& cell = level_cell(level_map, x, y);
            cell = cell == 13 ? 14 : 13;
            std::ofstream(dir + "/mine.dat") << level_file_text(level_map);
            argv.push_back("mine.dat");
        }
        if (!collection.empty()) {
            // A wall cell of that level that the shipped level has in
            // another colour, below the status line and right of the car.
            const LevelMap shipped = level_map;
            load_level_map((data + "levels/" + collection + ".dat").c_str());
            const auto shown = [](int32_t v) { return v > 0 ? v & 0xFF : 0; };
            bool differs = false;
            for (y = 10; y < MAP_H && !differs; y += differs ? 0 : 1) {
                for (x = 0; x < MAP_W && !differs; x += differs ? 0 : 1) {
                    const int32_t mine = shown(level_cell(level_map, x, y));
                    differs = mine != 0 && mine != shown(level_cell(shipped, x, y));
                }
            }
            ASSERT_TRUE(differs) << collection << " shows as the shipped level";
            argv.push_back(collection);
        }
        const int32_t wall = level_cell(level_map, x, y);
        ASSERT_GT(wall, 0);
        const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(wall & 0xFF)];
        game = xh::Child{};
        ASSERT_NO_FATAL_FAILURE(open_window(game, argv, dir));
        bool level_shown = false;
        for (int32_t attempt = 0; attempt < 500 && !level_shown && xh::running(game); ++attempt) {
            const xh::Image image = xh::screenshot(session, window);
            level_shown =
                image.width == 640 && image.at(x * 8 + 4, y * 8 + 4) == (xh::Rgb{c.r, c.g, c.b});
        }
        EXPECT_TRUE(level_shown) << "the level did not show";
        EXPECT_EQ(xh::property(session, window, "WM_CLASS"),
                  "WM_CLASS(STRING) = \"carblast\", \"" CARBLAST_WINDOW_CLASS "\"\n");
        ASSERT_NO_FATAL_FAILURE(quit_with_esc(game));
        EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
    }

    // Runs an installed tool in `dir`, without a display; its exit code and
    // what it wrote (standard output and error).
    int tool(const std::vector<std::string>& argv, std::string& out) {
        std::vector<std::string> command{"/usr/bin/env", "-C", dir, "DISPLAY="};
        command.insert(command.end(), argv.begin(), argv.end());
        int code = -1;
        EXPECT_TRUE(xh::run(session, command, out, code, 60'000)) << argv[0];
        return code;
    }

    // The installed tools read the installed data from a folder without
    // one, as the game does: the replay tool draws `run` as with --data
    // naming that data, and says nothing (a missing font or sprite file
    // would be said); lint finds nothing in the installed files.
    void expect_tools_find_data(const std::string& prefix, const std::string& run,
                                const std::string& picture_option, const std::string& picture) {
        const std::string data = prefix + "/share/carblast";
        const std::string replay = prefix + "/bin/carblast-replay";
        std::string out;
        EXPECT_EQ(tool({replay, "--run", run, picture_option, picture}, out), 0) << out;
        EXPECT_EQ(out.find("carblast-replay:"), std::string::npos) << out;
        EXPECT_EQ(
            tool({replay, "--data", data, "--run", run, picture_option, "given-" + picture}, out),
            0)
            << out;
        const std::string found = read_file(dir + "/" + picture);
        EXPECT_FALSE(found.empty()) << picture;
        EXPECT_TRUE(found == read_file(dir + "/given-" + picture)) << picture;
        EXPECT_EQ(tool({prefix + "/bin/carblast-check", "lint"}, out), 0) << out;
        EXPECT_EQ(out, "carblast-check lint: 5 files checked, no findings\n");
    }

    xh::Child game;
};

TEST_F(Installed, CmakeInstallIntoAPrefixPlaysFromItsCommand) {
    const std::string prefix = xh::make_temp_dir(session, "prefix");
    std::string out;
    int code = -1;
    ASSERT_TRUE(xh::run(session,
                        {CARBLAST_CMAKE, "--install", CARBLAST_BINARY_DIR, "--prefix", prefix}, out,
                        code, 120'000));
    ASSERT_EQ(code, 0) << out;
    // A private prefix keeps the command with the tools, on the user's PATH.
    expect_layout(prefix, "bin", prefix + "/bin/carblast", false);
    expect_answers(prefix, "bin");
    play_until_esc(prefix, prefix + "/bin/carblast");
    // The command passes a level named in the folder it is typed in.
    play_until_esc(prefix, prefix + "/bin/carblast", true);
    // A level of the collection by its short name, from that folder too.
    play_until_esc(prefix, prefix + "/bin/carblast", false, "maze");
    // The manual page's example, as written: a game recorded, then drawn.
    play_until_esc(prefix, prefix + "/bin/carblast", false, "", {"--record", "game.run"});
    expect_tools_find_data(prefix, "game.run", "--gif", "game.gif");
}

// make install and make uninstall as the Makefile runs them: the record of
// what the install puts below the prefix, the install, the desktop's caches
// made (which then know the run files' type), and the uninstall, after which
// the prefix is as it was: the folders that were there stay, empty or not,
// and so does a player's own file with the folders that hold it; the rest
// goes, caches included, and the other program's desktop entry stays known.
TEST_F(Installed, UninstallTakesAwayWhatTheInstallMadeAndNothingElse) {
    const std::string prefix = xh::make_temp_dir(session, "prefix");
    const std::string record = xh::make_temp_dir(session, "record") + "/record.txt";
    ASSERT_EQ(mkdir((prefix + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((prefix + "/share").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((prefix + "/share/applications").c_str(), 0755), 0);
    std::ofstream(prefix + "/share/applications/other.desktop")
        << "[Desktop Entry]\nType=Application\nName=other\nExec=true %f\nMimeType=text/x-other;\n";
    const std::string script = CARBLAST_SOURCE_DIR "/packaging/uninstall.cmake";
    const std::vector<std::vector<std::string>> install{
        {CARBLAST_CMAKE, "-D", "BUILD=" CARBLAST_BINARY_DIR, "-D", "PREFIX=" + prefix, "-D",
         "RECORD=ON", "-D", "RECORD_FILE=" + record, "-P", script},
        {CARBLAST_CMAKE, "--install", CARBLAST_BINARY_DIR, "--prefix", prefix},
        {"/usr/bin/update-mime-database", prefix + "/share/mime"},
        {"/usr/bin/update-desktop-database", prefix + "/share/applications"},
    };
    std::string out;
    int code = -1;
    for (const auto& step : install) {
        ASSERT_TRUE(xh::run(session, step, out, code, 120'000)) << step[0];
        ASSERT_EQ(code, 0) << step[0] << ": " << out;
    }
    EXPECT_TRUE(is_file(prefix + "/share/mime/" CARBLAST_RUN_MIME_TYPE ".xml"));
    EXPECT_NE(read_file(prefix + "/share/applications/mimeinfo.cache").find(APP_ID ".desktop"),
              std::string::npos);
    std::ofstream(prefix + "/share/carblast/levels/mine.dat") << "1,\n";

    ASSERT_TRUE(xh::run(session,
                        {CARBLAST_CMAKE, "-D", "BUILD=" CARBLAST_BINARY_DIR, "-D",
                         "RECORD_FILE=" + record, "-P", script},
                        out, code, 60'000));
    ASSERT_EQ(code, 0) << out;
    ASSERT_TRUE(xh::run(session, {"/usr/bin/find", prefix, "-mindepth", "1", "-printf", "%P\n"},
                        out, code));
    std::vector<std::string> left;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        left.push_back(line);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        "bin", "share", "share/applications", "share/applications/mimeinfo.cache",
                        "share/applications/other.desktop", "share/carblast",
                        "share/carblast/levels", "share/carblast/levels/mine.dat"}))
        << out;
    const std::string cache = read_file(prefix + "/share/applications/mimeinfo.cache");
    EXPECT_EQ(cache.find(APP_ID), std::string::npos) << cache;
    EXPECT_NE(cache.find("other.desktop"), std::string::npos) << cache;
    EXPECT_FALSE(is_file(record));
}

TEST_F(Installed, DebianPackageHoldsTheGameAndPlays) {
    const std::string packages = xh::make_temp_dir(session, "deb");
    std::string out;
    int code = -1;
    ASSERT_TRUE(xh::run(
        session,
        {CARBLAST_CPACK, "--config", CARBLAST_BINARY_DIR "/CPackConfig.cmake", "-B", packages}, out,
        code, 300'000));
    ASSERT_EQ(code, 0) << out;
    const std::string deb = only_deb(packages);
    ASSERT_FALSE(deb.empty()) << out;
    ASSERT_TRUE(xh::run(session, {"/usr/bin/dpkg-deb", "--field", deb, "Depends"}, out, code));
    EXPECT_NE(out.find("libsdl2-2.0-0"), std::string::npos) << out;
    ASSERT_TRUE(xh::run(session, {"/usr/bin/lintian", "--fail-on", "error,warning", deb}, out, code,
                        300'000));
    EXPECT_EQ(code, 0) << out;
    // Unpacked where dpkg would put it, below a root of its own.
    const std::string root = xh::make_temp_dir(session, "root");
    ASSERT_TRUE(xh::run(session, {"/usr/bin/dpkg-deb", "-x", deb, root}, out, code));
    ASSERT_EQ(code, 0) << out;
    // Debian's games layout: the command in /usr/games, the tools in /usr/bin.
    expect_layout(root + "/usr", "games", "/usr/games/carblast", true);
    expect_answers(root + "/usr", "games");
    play_until_esc(root + "/usr", root + "/usr/games/carblast");
    expect_tools_find_data(root + "/usr", root + "/usr/share/carblast/levels/maze.run", "--png",
                           "maze.png");
}

}  // namespace
