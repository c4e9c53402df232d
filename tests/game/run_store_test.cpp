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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);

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

}  // namespace
