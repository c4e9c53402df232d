// The title a level file gives the window: the file's own name, whichever
// separators the system's paths use (on Windows under Wine too).
#include <gtest/gtest.h>

#include <string>

#include "data/data_files.h"
#include "program/named_level.h"

namespace {

using NamedLevelTitle = DataFilesTest;

TEST_F(NamedLevelTitle, IsTheFileNameWhateverTheSeparators) {
    write_file("maps/friend.dat", "1,2\n");
    const std::string folder = folder_.string();
    struct Case {
        std::string path;
        const char* title;
    };
    const Case cases[] = {
        {folder + "/maps/friend.dat", "friend.dat"},
#ifdef _WIN32
        {folder + "\\maps\\friend.dat", "friend.dat"},
        {folder + "/maps\\friend.dat", "friend.dat"},
#endif
    };
    for (const Case& c : cases) {
        NamedLevel level;
        std::string sentence;
        ASSERT_TRUE(level_from_file(c.path.c_str(), level, sentence)) << c.path << ": " << sentence;
        EXPECT_EQ(level.title, c.title) << c.path;
    }
#ifndef _WIN32
    // Elsewhere a backslash is part of a file's name.
    const std::string odd = write_file("back\\slash.dat", "1\n");
    NamedLevel level;
    std::string sentence;
    ASSERT_TRUE(level_from_file(odd.c_str(), level, sentence)) << sentence;
    EXPECT_EQ(level.title, "back\\slash.dat");
#endif
}

}  // namespace
