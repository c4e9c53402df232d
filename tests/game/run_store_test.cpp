// Where the desktop game keeps runs, and how it writes them.
#include "program/run_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game_test_support.h"

namespace {

TEST(RunStore, TheLastRunIsKeptWhereTheXdgRulesSay) {
    struct Case {
        const char* state_home;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/s", "/h", "/s/carblast/last.run"},
        {nullptr, "/h", "/h/.local/state/carblast/last.run"},
        {"", "/h", "/h/.local/state/carblast/last.run"},
        {"relative/state", "/h", "/h/.local/state/carblast/last.run"},  // ignored, as the rules say
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
        {"/s", nullptr, "/s/carblast/last.run"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(last_run_path(c.state_home, c.home), c.path)
            << (c.state_home != nullptr ? c.state_home : "(unset)") << " "
            << (c.home != nullptr ? c.home : "(unset)");
    }
}

TEST(RunStore, OnWindowsTheLastRunIsKeptInTheLocalAppDataFolder) {
    struct Case {
        const char* local_app_data;
        const char* path;
    };
    const Case cases[] = {
        {"C:\\Users\\kim\\AppData\\Local", "C:\\Users\\kim\\AppData\\Local\\carblast\\last.run"},
        {"d:/local/", "d:/local/carblast\\last.run"},
        {"\\\\server\\kim", "\\\\server\\kim\\carblast\\last.run"},
        {nullptr, ""},
        {"", ""},
        {"Local", ""},    // relative: no folder of the user's
        {"C:Local", ""},  // relative to drive C's current folder
        {"\\Local", ""},  // relative to the current drive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows_last_run_path(c.local_app_data), c.path)
            << (c.local_app_data != nullptr ? c.local_app_data : "(unset)");
    }
}

// The answer for the system the game runs on, from its environment.
TEST(RunStore, TheLastRunPathHereFollowsThisSystemsEnvironment) {
#ifdef _WIN32
    const std::string folder = "C:\\Users\\ni\xc3\xb1o\\AppData\\Local";
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\ni\u00f1o\\AppData\\Local"), 0);
    EXPECT_EQ(last_run_path_here(), folder + "\\carblast\\last.run");
#else
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string saved = state != nullptr ? state : "";
    ASSERT_EQ(setenv("XDG_STATE_HOME", "/state/of/kim", 1), 0);
    EXPECT_EQ(last_run_path_here(), "/state/of/kim/carblast/last.run");
    if (state != nullptr) {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
#endif
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunStore, ARunIsWrittenWholeAndItsFoldersMadePrivate) {
    const ScratchDir dir;
    const std::filesystem::path path = dir.path() / "state" / "carblast" / "last.run";
    std::string reason;
    ASSERT_TRUE(store_run(path.string(), "first", true, reason)) << reason;
    EXPECT_EQ(read_all(path), "first");
#ifndef _WIN32  // Windows keeps a user's files private by the folder's owner, not by modes.
    for (const auto& folder : {path.parent_path(), path.parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700U) << folder;
    }
#endif
    ASSERT_TRUE(store_run(path.string(), "second", true, reason)) << reason;
    EXPECT_EQ(read_all(path), "second");
    // The one before it moved down the history; no temporary file is left.
    EXPECT_EQ(read_all(path.parent_path() / "last-1.run"), "first");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              2);

    // A folder that cannot be made, or a missing one not to be made: a
    // reason, and nothing written.
    dir.write("file", "x");
    EXPECT_FALSE(store_run((dir.path() / "file" / "last.run").string(), "run", true, reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    EXPECT_FALSE(
        store_run((dir.path() / "file" / "deeper" / "last.run").string(), "run", true, reason));
    EXPECT_NE(reason.find("cannot make the folder"), std::string::npos) << reason;
    reason.clear();
    EXPECT_FALSE(store_run((dir.path() / "none" / "x.run").string(), "run", false, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

// The state folder keeps the last runs: each new one is last.run, the one
// before it last-1.run, down to last-4.run; the oldest goes.
TEST(RunStore, TheLastFiveRunsAreKeptNewestFirst) {
    const ScratchDir dir;
    const std::filesystem::path last = dir.path() / "carblast" / "last.run";
    std::string reason;
    for (int32_t k = 1; k <= LAST_RUNS_KEPT + 2; ++k) {
        ASSERT_TRUE(store_run(last.string(), "run " + std::to_string(k), true, reason)) << reason;
    }
    EXPECT_EQ(read_all(last), "run 7");
    for (int32_t k = 1; k < LAST_RUNS_KEPT; ++k) {
        const auto earlier = last.parent_path() / ("last-" + std::to_string(k) + ".run");
        EXPECT_EQ(read_all(earlier), "run " + std::to_string(7 - k)) << earlier;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(last.parent_path()),
                            std::filesystem::directory_iterator()),
              LAST_RUNS_KEPT);
}

#ifndef _WIN32
// The game's own last run is replaced as a file: a link planted in its
// place is not followed (the file it names stays as it was), and a FIFO
// there is never opened, so nothing waits for a reader. A run the player
// named with --record is written where its link leads, as any output is.
TEST(RunStore, TheLastRunReplacesWhatIsInItsPlaceAndFollowsNoLink) {
    const ScratchDir dir;
    dir.write("notes.txt", "my notes");
    const std::filesystem::path last = dir.path() / "last.run";
    std::filesystem::create_symlink(dir.path() / "notes.txt", last);
    std::string reason;
    ASSERT_TRUE(store_run(last.string(), "run", true, reason)) << reason;
    EXPECT_EQ(read_all(dir.path() / "notes.txt"), "my notes");
    EXPECT_FALSE(std::filesystem::is_symlink(last));
    EXPECT_EQ(read_all(last), "run");

    const std::filesystem::path fifo = dir.path() / "fifo.run";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path to_fifo = dir.path() / "to_fifo.run";
    std::filesystem::create_symlink(fifo, to_fifo);
    for (const auto& path : {fifo, to_fifo}) {
        ASSERT_TRUE(store_run(path.string(), "run", true, reason)) << path << ": " << reason;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_EQ(read_all(path), "run");
    }

    const std::filesystem::path named = dir.path() / "named.run";
    dir.write("target.run", "old");
    std::filesystem::create_symlink(dir.path() / "target.run", named);
    ASSERT_TRUE(store_run(named.string(), "new", false, reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(named));
    EXPECT_EQ(read_all(dir.path() / "target.run"), "new");
}
#endif

}  // namespace
