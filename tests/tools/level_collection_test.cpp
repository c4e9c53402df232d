// The collection's manifest as the game reads it (the golden cases the
// pages' reader is held to as well, and its bounds), and a level named by
// its short name: found in the data folder, beaten by a file of that name,
// refused with one sentence.
#include "program/level_collection.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "program/command_line.h"

namespace {

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        const char c = text[++k];
        if (c == 'x' && k + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
    }
    return out;
}

struct GoldenCase {
    std::string what;
    std::string bytes;
    std::string result;
};

std::vector<GoldenCase> golden_cases() {
    std::ifstream in(std::filesystem::path(CARBLAST_SOURCE_DIR) / "tests" / "data" /
                     "level_collection_cases.txt");
    std::vector<GoldenCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        cases.push_back(GoldenCase{line.substr(0, first),
                                   unescape(line.substr(first + 1, second - first - 1)),
                                   line.substr(second + 1)});
    }
    return cases;
}

// "ok" and the names, or the sentence: what the golden file says.
std::string outcome(const std::string& bytes) {
    LevelCollection collection;
    std::string sentence;
    if (!read_level_collection(bytes, COLLECTION_MANIFEST, collection, sentence)) {
        EXPECT_TRUE(collection.levels.empty());
        return sentence;
    }
    std::string names = "ok";
    for (const CollectionLevel& level : collection.levels) {
        names += " " + level.name;
    }
    return names;
}

TEST(LevelCollection, ReadsTheGoldenCasesAsThePagesDo) {
    const std::vector<GoldenCase> cases = golden_cases();
    ASSERT_GE(cases.size(), 30U);
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(outcome(c.bytes), c.result) << c.what;
    }
}

TEST(LevelCollection, KeepsEveryFieldAndItsLine) {
    LevelCollection collection;
    std::string sentence;
    ASSERT_TRUE(read_level_collection("# head\nmaze\tlevels/maze.dat\tThe Hedge Maze\tAnn Bo\n",
                                      "m.txt", collection, sentence))
        << sentence;
    ASSERT_EQ(collection.levels.size(), 1U);
    const CollectionLevel& level = collection.levels[0];
    EXPECT_EQ(level.line, 2);
    EXPECT_EQ(level.file, "levels/maze.dat");
    EXPECT_EQ(level.title, "The Hedge Maze");
    EXPECT_EQ(level.author, "Ann Bo");
}

// A line for the level numbered k.
std::string level_line(size_t k) {
    const std::string n = std::to_string(k);
    return "l" + n + "\tlevels/l" + n + ".dat\tLevel " + n + "\tcarblast\n";
}

TEST(LevelCollection, IsBoundedInSizeAndCount) {
    const std::string first = level_line(0);
    std::string full = first + std::string(COLLECTION_MAX_BYTES - first.size() - 1, '#') + "\n";
    EXPECT_EQ(outcome(full), "ok l0");
    full.insert(0, "\n");
    EXPECT_EQ(outcome(full),
              "levels/levels.txt: larger than 64 KiB, far more than a manifest holds");

    std::string many;
    for (size_t k = 0; k < COLLECTION_MAX_LEVELS; ++k) {
        many += level_line(k);
    }
    EXPECT_EQ(outcome(many).substr(0, 8), "ok l0 l1");
    EXPECT_EQ(outcome(many + level_line(COLLECTION_MAX_LEVELS)),
              "levels/levels.txt:501: more than 500 levels");
}

TEST(LevelCollection, ListsNameAndTitleInColumns) {
    LevelCollection collection;
    std::string sentence;
    ASSERT_TRUE(read_level_collection(
        "fortress\tdat/map/lev1.dat\tThe Fortress\tx\nab\tlevels/ab.dat\tA B\tx\n", "m", collection,
        sentence));
    EXPECT_EQ(collection_listing(collection), "fortress  The Fortress\nab        A B\n");
}

// carblast --levels lists the collection of the data folder it is given.
TEST(LevelCollection, TheCommandLineTakesTheListWithItsDataFolder) {
    const std::array<const char*, 4> argv{"carblast", "--data", "/usr/share/carblast", "--levels"};
    CommandLine line;
    std::string error;
    ASSERT_EQ(parse_command_line(4, argv.data(), line, error), COMMAND_LINE_RUN) << error;
    EXPECT_TRUE(line.levels);
    EXPECT_EQ(std::string(line.data), "/usr/share/carblast");
}

// The lookup, run in a data folder of the test's own, as main runs it there.
class CollectionLookup : public DataFilesTest {
  protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::filesystem::path previous_;
};

TEST_F(CollectionLookup, FindsALevelByItsNameUnlessAFileHasIt) {
    write_file("levels/levels.txt",
               "maze\tlevels/maze.dat\tThe Hedge Maze\tcarblast\n"
               "gone\tlevels/gone.dat\tGone\tcarblast\n");
    write_file("levels/maze.dat", "1,2,3\n");
    const struct {
        const char* argument;
        bool looked_up;  // no file of that name, and a short name
        bool plays;
        std::string title_or_sentence;
    } cases[] = {
        {"maze", true, true, "The Hedge Maze"},
        {"nowhere", true, false,
         "nowhere: no such file, and no level of the collection has that name (carblast "
         "--levels lists them)"},
        {"gone", true, false, "levels/gone.dat: no such file"},
        {"levels", false, false, ""},  // a folder has the name: the file reader says why not
        {"Maze", false, false, ""},    // no short name: a file or a link
        {"maze.dat", false, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_collection_level(c.argument), c.looked_up) << c.argument;
        if (!c.looked_up) {
            continue;
        }
        NamedLevel level;
        std::string sentence;
        EXPECT_EQ(level_from_collection(c.argument, level, sentence), c.plays) << c.argument;
        EXPECT_EQ(c.plays ? level.title : sentence, c.title_or_sentence) << c.argument;
        EXPECT_EQ(level.bytes, c.plays ? "1,2,3\n" : "") << c.argument;
    }
    // A file of the name wins: the command line reads it instead.
    write_file("maze", "4,5\n");
    EXPECT_FALSE(names_collection_level("maze"));
}

TEST_F(CollectionLookup, SaysWhyTheCollectionCannotBeRead) {
    NamedLevel level;
    std::string sentence;
    EXPECT_FALSE(level_from_collection("maze", level, sentence));
    EXPECT_EQ(sentence,
              "maze: no such file, and the collection of levels cannot be read: "
              "levels/levels.txt: no such file");
    write_file("levels/levels.txt", "maze\tlevels/maze.dat\tM\n");
    EXPECT_FALSE(level_from_collection("maze", level, sentence));
    EXPECT_EQ(sentence,
              "maze: no such file, and the collection of levels cannot be read: "
              "levels/levels.txt:1: 3 field(s), not 4 (name, file, title, author) separated by "
              "one TAB each");
}

}  // namespace
