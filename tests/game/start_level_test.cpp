// What start-up reads when someone else names the level or the data folder:
// a level given as bytes replaces the level file, and --data's folder
// becomes the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/level_map.h"
#include "game/data_folder.h"
#include "game_test_support.h"

namespace {

class StartLevel : public GameTest {
  protected:
    void TearDown() override {
        start_options = StartOptions{};
        GameTest::TearDown();
    }
};

TEST_F(StartLevel, BytesReplaceTheLevelFileAndTheRestComesFromDat) {
    LevelMap given = walled_level();
    level_cell(given, 40, 30) = 9;
    start_options.level_from_bytes = true;
    start_options.level_bytes = level_file_text(given);
    start(filled_level(4));  // dat/map/lev1.dat: all 4, never read
    EXPECT_EQ(level_map.cells, given.cells);
    // The font and the sprites still come from dat/.
    EXPECT_EQ(game->car_sprites.width, 5U);
    EXPECT_EQ(next_frame().score, 0);
}

TEST_F(StartLevel, EmptyBytesAreAnEmptyLevelAsAnEmptyFileWouldBe) {
    start_options.level_from_bytes = true;
    start(walled_level());
    for (const int32_t cell : level_map.cells) {
        ASSERT_EQ(cell, 0);
    }
}

TEST_F(StartLevel, WithoutBytesTheLevelFileIsRead) {
    start(walled_level());
    EXPECT_EQ(level_map.cells, walled_level().cells);
}

using DataFolder = GameTest;

TEST_F(DataFolder, BecomesTheWorkingDirectory) {
    dir->write("elsewhere/dat/font.dat", "1");
    std::string sentence;
    ASSERT_TRUE(enter_data_folder("elsewhere", sentence)) << sentence;
    EXPECT_TRUE(sentence.empty());
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::canonical(dir->path() / "elsewhere"));
}

TEST_F(DataFolder, ThatCannotBeEnteredChangesNothingAndSaysWhy) {
    dir->write("a_file", "1");
    const struct {
        const char* folder;
        const char* sentence;
    } cases[] = {
        {"nowhere", "--data nowhere: no such folder"},
        {"a_file", "--data a_file: not a folder"},
        {"", "--data : no such folder"},
    };
    for (const auto& c : cases) {
        std::string sentence;
        EXPECT_FALSE(enter_data_folder(c.folder, sentence)) << c.folder;
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_EQ(std::filesystem::current_path(), dir->path());
    }
}

}  // namespace
