// The level collection (levels/levels.txt): every entry resolves, its level
// file is exactly what the game reads, and its demo run replays on the game's
// own frame loop to the end it recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "data/level_map.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "game/car.h"
#include "replay_run.h"

namespace {

const std::filesystem::path SOURCE_DIR{CARBLAST_SOURCE_DIR};
const std::filesystem::path MANIFEST = SOURCE_DIR / "levels" / "levels.txt";

// A demo shows a level off in 20 to 40 s, ten frames a second.
constexpr size_t DEMO_FRAMES_MIN = 200;
constexpr size_t DEMO_FRAMES_MAX = 400;

struct Entry {
    int line;
    std::string name;
    std::string file;  // relative to the data folder
    std::string title;
    std::string author;
};

// gtest shows a failing entry by its line and name.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "levels.txt:" << entry.line << " " << entry.name;
}

// The manifest's lines as written: '#' lines and empty lines skipped, the
// rest split at TABs. A line of another shape is kept with fewer or more
// fields, so that the test names it instead of dropping it.
struct ManifestLine {
    int line;
    std::vector<std::string> fields;
};

std::vector<ManifestLine> manifest_lines() {
    std::ifstream in(MANIFEST, std::ios::binary);
    std::vector<ManifestLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        ManifestLine line{number, {}};
        size_t start = 0;
        for (size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
            line.fields.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        line.fields.push_back(text.substr(start));
        lines.push_back(line);
    }
    return lines;
}

// A short name a player can type: a letter, then letters, digits and '-'.
bool is_short_name(const std::string& name) {
    if (name.empty() || name.size() > 24 ||
        std::islower(static_cast<unsigned char>(name[0])) == 0) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) != 0 ||
               std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
}

// The well-formed entries, each name once: the tests below are named after
// them. The manifest test names every line that is left out here.
std::vector<Entry> entries() {
    std::vector<Entry> out;
    std::set<std::string> names;
    for (const ManifestLine& l : manifest_lines()) {
        if (l.fields.size() == 4 && is_short_name(l.fields[0]) &&
            names.insert(l.fields[0]).second) {
            out.push_back(Entry{l.line, l.fields[0], l.fields[1], l.fields[2], l.fields[3]});
        }
    }
    return out;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LevelCollection, EveryLineIsAnEntryWithAUniqueNameAndFilesThatExist) {
    const std::vector<ManifestLine> lines = manifest_lines();
    ASSERT_FALSE(lines.empty()) << MANIFEST << ": no levels (or not readable)";
    std::set<std::string> names;
    std::set<std::string> titles;
    for (const ManifestLine& l : lines) {
        const std::string where = "levels.txt:" + std::to_string(l.line);
        ASSERT_EQ(l.fields.size(), 4U) << where << ": name, file, title, author, TAB-separated";
        const std::string& name = l.fields[0];
        const std::string& file = l.fields[1];
        EXPECT_TRUE(is_short_name(name)) << where << ": " << name;
        EXPECT_TRUE(names.insert(name).second) << where << ": name " << name << " twice";
        EXPECT_TRUE(titles.insert(l.fields[2]).second) << where << ": title " << l.fields[2];
        EXPECT_FALSE(l.fields[2].empty() || l.fields[3].empty()) << where;
        // Below the data folder, wherever that is installed.
        const std::filesystem::path relative{file};
        EXPECT_TRUE(relative.is_relative() &&
                    std::find(relative.begin(), relative.end(), "..") == relative.end())
            << where << ": " << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(SOURCE_DIR / relative))
            << where << ": " << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(SOURCE_DIR / "levels" / (name + ".run")))
            << where << ": no demo run levels/" << name << ".run";
    }
}

class CollectionLevel : public ::testing::TestWithParam<Entry> {};

// The file read as the game reads its level: when writing back what was read
// gives the file again, byte for byte, every cell is where the text shows it
// (no field too many or too few shifts the rest), and nothing is left unread.
TEST_P(CollectionLevel, IsReadExactlyAsWrittenAndPlayable) {
    const Entry& entry = GetParam();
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
TEST_P(CollectionLevel, DemoReplaysToItsRecordedEnd) {
    const Entry& entry = GetParam();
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
    const ReplayOutcome outcome = run_replay_run(run, nullptr, reached);
    std::filesystem::current_path(previous);
    EXPECT_EQ(outcome.frames, static_cast<int64_t>(run.letters.size())) << demo;
    EXPECT_EQ(run_end_difference(reached, run.end), "") << demo;
}

// One test per entry, named after it (test names hold no '-').
std::string entry_test_name(const ::testing::TestParamInfo<Entry>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Entries, CollectionLevel, ::testing::ValuesIn(entries()), entry_test_name);

}  // namespace
