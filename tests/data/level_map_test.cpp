/*
 * Checks that a level loads into the MAP_W by MAP_H grid in row-major order from a number-list
 * file, whether lines end in LF, CR LF or a trailing comma, and whether the file is missing, short
 * or too long. Before each load every cell is seeded with a value the load must overwrite.
 * cell_value gives each cell its own number, so a slip of even one place shows. bytes_case
 * supplies texts that must give the same grid from memory as from a file.
 */
#include "data/level_map.h"

#include <gtest/gtest.h>

#include <string>

#include "data/number_list.h"
#include "data_files.h"

namespace {

// A distinct value for every cell, so that any shift shows.
int32_t cell_value(int32_t x, int32_t y) {
    // The +1 keeps every value above 0, the number an empty or missing field reads as; cell (0,0)
    // holds 1.
    return y * MAP_W + x + 1;
}

// Writes MAP_W comma-separated numbers per row with no comma after the last, then line_end after
// every row, the last row included.
std::string level_text(const char* line_end) {
    std::string text;
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            text += std::to_string(cell_value(x, y));
            if (x + 1 < MAP_W) {
                text += ',';
            }
        }
        text += line_end;
    }
    return text;
}

struct LayoutCase {
    const char* name;
    const char* line_end;
    bool trailing_comma;
};

// Shown in the names and messages of the cases.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelMapLoad : public DataFilesTest, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        // Seeding 7 shows that a load writes every cell; the missing-file test expects 0, not 7.
        level_map.cells.fill(7);
    }
};

TEST_P(LevelMapLoad, FillsTheGridRowByRow) {
    const LayoutCase& c = GetParam();
    load_level_map(write_file("lev1.dat", level_text(c.line_end)).c_str());
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            // With a comma at every line end each line adds a 0, and every
            // later cell slides one place on.
            int32_t expected = cell_value(x, y);
            if (c.trailing_comma) {
                // read is the index of the field that lands in this cell. With a trailing comma
                // each line holds MAP_W + 1 fields, the last one empty. For cell (0,1), read is
                // MAP_W, which modulo MAP_W + 1 is MAP_W, so the cell holds that empty field's 0.
                // Cell (1,1) has read MAP_W + 1, which gives cell_value(0,1).
                const int32_t read = y * MAP_W + x;
                expected = read % (MAP_W + 1) == MAP_W
                               ? 0
                               : cell_value(read % (MAP_W + 1), read / (MAP_W + 1));
            }
            ASSERT_EQ(level_cell(level_map, x, y), expected) << "x " << x << " y " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelMapLoad,
                         ::testing::Values(LayoutCase{"lines", "\n", false},
                                           LayoutCase{"cr_lf_lines", "\r\n", false},
                                           LayoutCase{"trailing_commas", ",\n", true}),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             // The case's name becomes the test's name suffix.
                             return std::string(param.param.name);
                         });

class LevelMapFile : public DataFilesTest {
  protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        level_map.cells.fill(7);
    }
};

TEST_F(LevelMapFile, MissingFileLeavesEveryCellZero) {
    load_level_map(missing_file().c_str());
    for (const int32_t cell : level_map.cells) {
        ASSERT_EQ(cell, 0);
    }
}

TEST_F(LevelMapFile, ShortFileLeavesZerosWhereItRunsOut) {
    // The line break ends field 4 without adding an empty field, so 5 lands at (2,0), not at the
    // start of row 1.
    load_level_map(write_file("lev1.dat", "3,4\n5").c_str());
    EXPECT_EQ(level_cell(level_map, 0, 0), 3);
    EXPECT_EQ(level_cell(level_map, 1, 0), 4);
    EXPECT_EQ(level_cell(level_map, 2, 0), 5);
    EXPECT_EQ(level_cell(level_map, 3, 0), 0);
    EXPECT_EQ(level_cell(level_map, 0, 1), 0);
    EXPECT_EQ(level_cell(level_map, 79, 59), 0);
}

// The numbers are MAP_W * MAP_H values of 2, then 99. read_level_map must stop after exactly that
// many, so the next read_int gives 99.
TEST_F(LevelMapFile, ReadsExactly4800Numbers) {
    std::string text;
    for (int32_t k = 0; k < MAP_W * MAP_H; ++k) {
        text += "2 ";
    }
    text += "99";
    NumberListReader reader;
    reader.open_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    LevelMap level;
    read_level_map(level, reader);
    EXPECT_EQ(level_cell(level, 79, 59), 2);
    EXPECT_EQ(reader.read_int(), 99);
}

// A level given as bytes reads exactly as the same bytes in a file would:
// odd layouts, a field across the reader's 4096-byte chunks, too few and
// too many numbers.
class LevelMapBytes : public DataFilesTest, public ::testing::WithParamInterface<const char*> {};

std::string bytes_case(const std::string& name) {
    if (name == "lines") {
        return level_text("\n");
    }
    if (name == "cr_lines_trailing_commas") {
        return level_text(",\r");
    }
    if (name == "field_across_chunks") {
        // 4094 blanks, then a quoted number whose text spans bytes 4094..4100.
        return std::string(4094, ' ') + "\"12\"34,&HfF,1D1,x\r\n5";
    }
    if (name == "empty") {
        return "";
    }
    if (name == "more_than_4800") {
        std::string text;
        for (int32_t k = 0; k < MAP_W * MAP_H + 10; ++k) {
            text += std::to_string(k % 16) + " ";
        }
        return text;
    }
    // Any name not matched above, "short" included, gets this text.
    return "3,4\n5";  // short
}

TEST_P(LevelMapBytes, GiveTheCellsTheFileWouldGive) {
    const std::string bytes = bytes_case(GetParam());
    // 7 before the file load and 9 before the bytes load, so a cell that either load skips makes
    // the two grids differ.
    level_map.cells.fill(7);
    load_level_map(write_file("lev1.dat", bytes).c_str());
    const LevelMap from_file = level_map;
    level_map.cells.fill(9);
    load_level_map_bytes(bytes);
    EXPECT_EQ(level_map.cells, from_file.cells);
}

INSTANTIATE_TEST_SUITE_P(Texts, LevelMapBytes,
                         ::testing::Values("lines", "cr_lines_trailing_commas",
                                           "field_across_chunks", "empty", "more_than_4800",
                                           "short"));

}  // namespace
