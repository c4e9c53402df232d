// The level collection (levels/levels.txt): every entry resolves, its level
// file is exactly what the game reads, and its demo run replays on the game's
// own frame loop to the end it recorded.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/level_map.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "game/car.h"
#include "platform/shared/vga_palette.h"
#include "program/level_collection.h"
#include "replay_run.h"

// gtest shows a failing entry by its line and name (found by argument-
// dependent lookup, so beside the record's own namespace).
void PrintTo(const CollectionLevel& entry, std::ostream* out);
void PrintTo(const CollectionLevel& entry, std::ostream* out) {
    *out << "levels.txt:" << entry.line << " " << entry.name;
}

namespace {

const std::filesystem::path SOURCE_DIR{CARBLAST_SOURCE_DIR};
const std::filesystem::path MANIFEST = SOURCE_DIR / "levels" / "levels.txt";

// A demo shows a level off in 20 to 40 s, ten frames a second.
constexpr size_t DEMO_FRAMES_MIN = 200;
constexpr size_t DEMO_FRAMES_MAX = 400;

// Through a string stream: g++ 12 sees a null pointer that is not there when
// istreambuf_iterator is inlined under ThreadSanitizer.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The manifest as the game reads it; the sentence that refuses it, if any.
LevelCollection collection(std::string& sentence) {
    LevelCollection read;
    read_level_collection(read_bytes(MANIFEST), COLLECTION_MANIFEST, read, sentence);
    return read;
}

// A PNG of START_PICTURE_W x START_PICTURE_H pixels as red, green, blue.
bool read_png_rgb(const std::filesystem::path& path, std::vector<uint8_t>& rgb) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.string().c_str()) == 0) {
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(png), 0);
    const bool read = png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) != 0;
    return read && png.width == START_PICTURE_W && png.height == START_PICTURE_H;
}

std::vector<CollectionLevel> entries() {
    std::string sentence;
    return collection(sentence).levels;
}

TEST(LevelCollection, TheManifestReadsAndEveryEntrysFilesExist) {
    std::string sentence;
    const LevelCollection levels = collection(sentence);
    ASSERT_EQ(sentence, "");
    for (const CollectionLevel& entry : levels.levels) {
        EXPECT_TRUE(std::filesystem::is_regular_file(SOURCE_DIR / entry.file))
            << "levels.txt:" << entry.line << ": " << entry.file;
        for (const char* kind : {".run", ".png"}) {
            EXPECT_TRUE(
                std::filesystem::is_regular_file(SOURCE_DIR / "levels" / (entry.name + kind)))
                << "levels.txt:" << entry.line << ": no levels/" << entry.name << kind;
        }
    }
}

class CollectionEntry : public ::testing::TestWithParam<CollectionLevel> {};

// The file read as the game reads its level: when writing back what was read
// gives the file again, byte for byte, every cell is where the text shows it
// (no field too many or too few shifts the rest), and nothing is left unread.
TEST_P(CollectionEntry, IsReadExactlyAsWrittenAndPlayable) {
    const CollectionLevel& entry = GetParam();
    const std::filesystem::path path = SOURCE_DIR / entry.file;
    const std::string bytes = read_bytes(path);
    LevelMap level;
    NumberListReader reader;
    ASSERT_TRUE(reader.open(path.string().c_str())) << entry.file;
    read_level_map(level, reader);
    EXPECT_FALSE(reader.has_more()) << entry.file << ": bytes after the 4800th number";
    reader.close();
    EXPECT_TRUE(level_file_text(level) == bytes)
        << entry.file << ": not 60 lines of 80 comma-separated numbers, as the game reads them";

    // Floor or a wall the player sees everywhere, and floor under the car at
    // the start: the first cell that is not, if any.
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            const int32_t cell = level_cell(level, x, y);
            const bool under_car = x >= CAR_START.x && x < CAR_START.x + CAR_SIZE &&
                                   y >= CAR_START.y && y < CAR_START.y + CAR_SIZE;
            if (cell < CELL_FLOOR || cell > 15 || (under_car && cell != CELL_FLOOR)) {
                FAIL() << entry.file << ": cell (" << x << ", " << y << ") holds " << cell;
            }
        }
    }
}

// The demo was recorded on this very level, lasts as long as a demo does, and
// the game, fed its frames, ends where the recording ended.
TEST_P(CollectionEntry, DemoReplaysToItsRecordedEnd) {
    const CollectionLevel& entry = GetParam();
    const std::string demo = "levels/" + entry.name + ".run";
    RunFile run;
    RunPlace place{};
    const RunStatus status = read_run_file(read_bytes(SOURCE_DIR / demo), run, place);
    ASSERT_EQ(status, RUN_OK) << demo << ":" << place.line << ":" << place.column << ": "
                              << run_status_message(status);
    EXPECT_TRUE(run.level == read_bytes(SOURCE_DIR / entry.file))
        << demo << " was recorded on another level: scripts/record-demo " << entry.name;
    EXPECT_GE(run.letters.size(), DEMO_FRAMES_MIN) << demo;
    EXPECT_LE(run.letters.size(), DEMO_FRAMES_MAX) << demo;

    // The game starts in the data folder: the shipped font and sprites.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(SOURCE_DIR);
    RunEnd reached{};
    std::vector<uint8_t> first;
    const FramePictures pictures{[](void* context, const uint8_t* pixels, int64_t frame) {
                                     if (frame == 1) {
                                         *static_cast<std::vector<uint8_t>*>(context) =
                                             start_picture(pixels);
                                     }
                                 },
                                 &first};
    const ReplayOutcome outcome = run_replay_run(run, nullptr, reached, nullptr, &pictures);
    std::filesystem::current_path(previous);
    EXPECT_EQ(outcome.frames, static_cast<int64_t>(run.letters.size())) << demo;
    EXPECT_EQ(run_end_difference(reached, run.end), "") << demo;

    // The gallery's picture is the replay tool's drawing of the first frame,
    // pixel for pixel.
    const std::string picture = "levels/" + entry.name + ".png";
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb(SOURCE_DIR / picture, rgb)) << picture << ": no PNG of 160 x 120";
    ASSERT_EQ(first.size() * 3, rgb.size());
    for (size_t k = 0; k < first.size(); ++k) {
        const PaletteColour& c = VGA_PALETTE[first[k]];
        if (rgb[3 * k] != c.r || rgb[3 * k + 1] != c.g || rgb[3 * k + 2] != c.b) {
            FAIL() << picture << ": pixel (" << k % START_PICTURE_W << ", " << k / START_PICTURE_W
                   << ") is not what the game draws: scripts/record-demo " << entry.name;
        }
    }
}

// One test per entry, named after it (test names hold no '-').
std::string entry_test_name(const ::testing::TestParamInfo<CollectionLevel>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Entries, CollectionEntry, ::testing::ValuesIn(entries()), entry_test_name);

}  // namespace
