/*
 * Checks the text output layer by printing through it and reading the framebuffer back with the
 * screen reader. It covers number formatting, painting of whole cells, cursor clamping in
 * text_locate, the next-zone and line-break separators, wrapping past column 80 and scrolling from
 * the last of 60 rows. It also checks the nested lock and the dirty pixel rows that printing
 * reports to the headless platform. Each fixture test resets the platform and opens a fresh
 * screen, so the cursor and the framebuffer start anew. Tests that look at cells the text must not
 * touch first fill the screen with BACKDROP, which stands apart from both ink and paper.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/shared/text_font.h"
#include "platform/text_output.h"
#include "screen_reader.h"

namespace {

// Must differ from TEXT_INK and TEXT_PAPER, so a cell that cell_filled finds all BACKDROP was not
// painted, and read_cell on it gives UNREADABLE.
constexpr uint8_t BACKDROP = 9;  // what the screen held before the text

class TextOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before screen_open so that no state or statistics from an earlier test
        // reach this one; the framebuffer pointer is taken only once the screen is open.
        headless_reset();
        screen_open(SCREEN_W, SCREEN_H, 8, 0, 0, 0);
        pixels = screen_framebuffer();
    }
    // Treats SCREEN_BYTES as the whole framebuffer at one byte per pixel, the same layout the
    // tests index as y * SCREEN_W + x.
    void fill_screen(uint8_t colour) { std::memset(pixels, colour, SCREEN_BYTES); }

    uint8_t* pixels = nullptr;
};

TEST(TextFont, CoversThePrintableCharactersWithDistinctGlyphs) {
    // 31 and 127 bound the covered range from outside, and 255 checks that high bytes have no
    // glyph either.
    EXPECT_FALSE(font_covers(31));
    EXPECT_TRUE(font_covers(32));
    EXPECT_TRUE(font_covers(126));
    EXPECT_FALSE(font_covers(127));
    EXPECT_FALSE(font_covers(255));
    EXPECT_EQ(font_glyph(' '), Glyph{});
    // Distinct glyphs are what lets the tests read the screen back at all.
    std::set<Glyph> seen;
    // The loop starts one past FONT_FIRST because the space, the first code, is the one glyph that
    // may be blank.
    for (int32_t code = FONT_FIRST + 1; code <= FONT_LAST; ++code) {
        const Glyph& glyph = font_glyph(static_cast<uint8_t>(code));
        EXPECT_NE(glyph, Glyph{}) << "character " << code << " has no ink";
        // read_cell returns the first code whose glyph matches, so a repeated glyph would read
        // back as the lower of the two codes.
        EXPECT_TRUE(seen.insert(glyph).second) << "character " << code << " repeats a glyph";
    }
}

TEST_F(TextOutputTest, NumbersHaveABlankOrAMinusSignInFront) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // INT32_MIN has no positive counterpart in int32_t, so its case checks that all ten digits
    // come out where negating the value would overflow.
    const std::array<Case, 6> cases{{
        {0, " 0"},
        {7, " 7"},
        {-7, "-7"},
        {75, " 75"},
        {INT32_MAX, " 2147483647"},
        {INT32_MIN, "-2147483648"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fill_screen(BACKDROP);
        text_locate(4, 10, TEXT_CURSOR_UNCHANGED);
        text_print_number(c.value, TEXT_SEP_NONE);
        text_print_string("|", TEXT_SEP_NONE);  // nothing follows the digits
        const auto length = static_cast<int32_t>(std::strlen(c.text));
        // Worked for 75: the blank, 7, 5 and the bar take columns 10 to 13, so the cell at 11 + 3
        // = 14 must still show the backdrop, which proves no blank is printed after the digits.
        EXPECT_EQ(read_text(pixels, 4, 10, length + 1), std::string(c.text) + "|");
        EXPECT_TRUE(cell_filled(pixels, 4, 11 + length, BACKDROP));
    }
}

TEST_F(TextOutputTest, EveryPixelOfACellIsPaintedInkOrPaper) {
    fill_screen(BACKDROP);
    text_locate(2, 1, TEXT_CURSOR_UNCHANGED);
    // Bytes without a glyph print as blank cells, painted whole all the same.
    text_print_string("Az~ \x01\x7f\x80\xff", TEXT_SEP_NONE);
    // An all-paper cell reads as a space, so the real space and the four glyphless bytes all read
    // as blanks; columns 4 to 8 are then checked pixel by pixel to rule out partly painted cells.
    EXPECT_EQ(read_text(pixels, 2, 1, 8), "Az~     ");
    for (int32_t column = 4; column <= 8; ++column) {
        EXPECT_TRUE(cell_filled(pixels, 2, column, TEXT_PAPER)) << "column " << column;
    }
    // Column 9 and the rows above and below keep the backdrop: printing paints only the cells it
    // writes.
    EXPECT_TRUE(cell_filled(pixels, 2, 9, BACKDROP));
    EXPECT_TRUE(cell_filled(pixels, 1, 1, BACKDROP));
    EXPECT_TRUE(cell_filled(pixels, 3, 1, BACKDROP));
}

TEST_F(TextOutputTest, LocateKeepsTheCursorOnTheGrid) {
    struct Case {
        int32_t row, column;
        int32_t at_row, at_column;
    };
    // Rows clamp into 1..60 and columns into 1..80. 0 and -5 become 1, INT32_MAX becomes row 60
    // and INT32_MIN becomes column 1; in-range values stay as given.
    const std::array<Case, 5> cases{{
        {1, 1, 1, 1},
        {60, 80, 60, 80},
        {0, 0, 1, 1},
        {-5, 40, 1, 40},
        {INT32_MAX, INT32_MIN, 60, 1},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        fill_screen(BACKDROP);
        text_locate(c.row, c.column, TEXT_CURSOR_UNCHANGED);
        text_print_string("@", TEXT_SEP_NONE);
        EXPECT_EQ(read_cell(pixels, c.at_row, c.at_column), '@');
    }
}

// Next zone: blanks up to the next column 14k + 1 after the cursor, or a line
// break when that column lies past 66.
TEST_F(TextOutputTest, NextZoneSeparator) {
    struct Case {
        int32_t column;    // cursor before the separator, on row 5
        int32_t next_row;  // where the next character goes
        int32_t next_column;
    };
    // Worked: from column 1 or 14 the next zone is 15. From 15 itself it is 29, because the zone
    // must lie after the cursor. From 43 or 56 it is 57.
    const std::array<Case, 10> cases{{
        {1, 5, 15},
        {2, 5, 15},
        {14, 5, 15},
        {15, 5, 29},
        {43, 5, 57},
        {56, 5, 57},
        {57, 6, 1},  // the next zone would start at 71
        {66, 6, 1},
        {71, 6, 1},
        {80, 6, 1},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        fill_screen(BACKDROP);
        text_locate(5, c.column, TEXT_CURSOR_UNCHANGED);
        text_print_string("", TEXT_SEP_NEXT_ZONE);
        text_print_string("@", TEXT_SEP_NONE);
        EXPECT_EQ(read_cell(pixels, c.next_row, c.next_column), '@');
        // The blanks are painted whole; a line break paints nothing.
        const int32_t blanks_end = c.next_row == 5 ? c.next_column : c.column;
        for (int32_t column = 1; column <= TEXT_COLUMNS; ++column) {
            const bool blank = column >= c.column && column < blanks_end;
            // The cell that holds '@' has ink in it, so it is left out of the paper and backdrop
            // check.
            if (c.next_row == 5 && column == c.next_column) {
                continue;
            }
            EXPECT_TRUE(cell_filled(pixels, 5, column, blank ? TEXT_PAPER : BACKDROP))
                << "column " << column;
        }
    }
}

TEST_F(TextOutputTest, LineBreakGoesToColumnOneOfTheNextRow) {
    text_locate(7, 33, TEXT_CURSOR_UNCHANGED);
    // A number prints with a leading blank, so 5 takes columns 33 and 34 before the break.
    text_print_number(5, TEXT_SEP_LINE_BREAK);
    text_print_string("@", TEXT_SEP_NONE);
    EXPECT_EQ(read_text(pixels, 7, 33, 2), " 5");
    EXPECT_EQ(read_cell(pixels, 8, 1), '@');
}

TEST_F(TextOutputTest, TextPastColumn80GoesOnAtColumnOneOfTheNextRow) {
    fill_screen(BACKDROP);
    text_locate(3, 79, TEXT_CURSOR_UNCHANGED);
    // From column 79, 'a' and 'b' fill the last two cells and 'c' wraps; column 2 of row 4 shows
    // that the wrap leaves nothing behind it.
    text_print_string("abc", TEXT_SEP_NONE);
    EXPECT_EQ(read_text(pixels, 3, 79, 2), "ab");
    EXPECT_EQ(read_cell(pixels, 4, 1), 'c');
    EXPECT_TRUE(cell_filled(pixels, 4, 2, BACKDROP));
}

TEST_F(TextOutputTest, LineBreakAfterAFullRowLeavesNoEmptyRow) {
    fill_screen(BACKDROP);
    text_locate(3, 1, TEXT_CURSOR_UNCHANGED);
    const std::string full_row(TEXT_COLUMNS, 'x');
    // After 80 characters the cursor has already moved to the next row; the break must not step
    // again, so '@' lands on row 4, not row 5.
    text_print_string(full_row.c_str(), TEXT_SEP_LINE_BREAK);
    text_print_string("@", TEXT_SEP_NONE);
    EXPECT_EQ(read_text(pixels, 3, 1, TEXT_COLUMNS), full_row);
    EXPECT_EQ(read_cell(pixels, 4, 1), '@');
}

class ScrollTest : public TextOutputTest {
  protected:
    // Each pixel row Y holds a colour of its own, so a move shows in every row.
    static uint8_t row_colour(int32_t y) { return static_cast<uint8_t>(16 + y % 200); }
    void SetUp() override {
        TextOutputTest::SetUp();
        for (int32_t y = 0; y < SCREEN_H; ++y) {
            std::memset(pixels + y * SCREEN_W, row_colour(y), SCREEN_W);
        }
    }
    // Pixel rows 0..471 hold what rows 8..479 held, but for the cell of text
    // row 59 at painted_column, printed on row 60 before the scroll.
    void expect_scrolled_once() const {
        // The last text row is left out here because the scroll blanks it; the tests check that
        // row on their own.
        for (int32_t y = 0; y < SCREEN_H - TEXT_CELL_PIXELS; ++y) {
            const int32_t text_row = y / TEXT_CELL_PIXELS + 1;
            for (int32_t x = 0; x < SCREEN_W; ++x) {
                const int32_t column = x / TEXT_CELL_PIXELS + 1;
                // Skips the one cell that was painted on row 60 before the scroll moved it to row
                // 59.
                if (text_row == 59 && column == painted_column) {
                    continue;
                }
                ASSERT_EQ(pixels[y * SCREEN_W + x], row_colour(y + TEXT_CELL_PIXELS))
                    << "pixel " << x << ", " << y;
            }
        }
    }
    // 0 matches no column, so no cell is skipped; this holds for the next-zone test, which paints
    // nothing before it scrolls.
    int32_t painted_column = 0;
};

TEST_F(ScrollTest, LineBreakOnTheLastRowScrollsUpOneTextRow) {
    text_locate(60, 1, TEXT_CURSOR_UNCHANGED);
    text_print_string("Z", TEXT_SEP_LINE_BREAK);
    painted_column = 1;
    expect_scrolled_once();
    EXPECT_EQ(read_cell(pixels, 59, 1), 'Z');
    for (int32_t column = 1; column <= TEXT_COLUMNS; ++column) {
        ASSERT_TRUE(cell_filled(pixels, 60, column, TEXT_PAPER)) << "column " << column;
    }
    text_print_string("@", TEXT_SEP_NONE);
    EXPECT_EQ(read_cell(pixels, 60, 1), '@');
    // A scroll moves the whole screen, so the reported dirty range covers every pixel row.
    EXPECT_EQ(headless_stats().dirty_first, 0);
    EXPECT_EQ(headless_stats().dirty_last, SCREEN_H - 1);
}

TEST_F(ScrollTest, TextPastColumn80OfTheLastRowScrolls) {
    text_locate(60, 80, TEXT_CURSOR_UNCHANGED);
    // 'a' fills column 80 of the last row, and 'b' needs a new row. The scroll moves 'a' up to row
    // 59, and 'b' prints at column 1 of row 60.
    text_print_string("ab", TEXT_SEP_NONE);
    painted_column = TEXT_COLUMNS;
    expect_scrolled_once();
    EXPECT_EQ(read_cell(pixels, 59, 80), 'a');
    EXPECT_EQ(read_cell(pixels, 60, 1), 'b');
    EXPECT_TRUE(cell_filled(pixels, 60, 2, TEXT_PAPER));
}

TEST_F(ScrollTest, NextZonePast66OnTheLastRowScrolls) {
    text_locate(60, 70, TEXT_CURSOR_UNCHANGED);
    // From column 70 the next zone lies past 66, so the separator breaks the line, and a break on
    // row 60 scrolls.
    text_print_string("", TEXT_SEP_NEXT_ZONE);
    expect_scrolled_once();
    text_print_string("@", TEXT_SEP_NONE);
    EXPECT_EQ(read_cell(pixels, 60, 1), '@');
}

TEST_F(TextOutputTest, PrintingTakesANestedLockAndMarksOnlyItsRows) {
    screen_lock();
    text_locate(3, 5, TEXT_CURSOR_UNCHANGED);
    text_print_string("ab", TEXT_SEP_LINE_BREAK);
    EXPECT_EQ(headless_stats().lock_depth, 1);
    EXPECT_EQ(headless_stats().outer_unlocks, 0);
    // Text row 3 covers pixel rows (3 - 1) * 8 = 16 to 3 * 8 - 1 = 23. Printing inside the
    // caller's lock leaves the depth at 1 and makes no outer unlock.
    EXPECT_EQ(headless_stats().dirty_first, 16);
    EXPECT_EQ(headless_stats().dirty_last, 23);
    screen_unlock(16, 23);
    EXPECT_EQ(headless_stats().lock_depth, 0);

    // A bare line break paints nothing and needs no lock.
    text_print_string("", TEXT_SEP_LINE_BREAK);
    // The single outer unlock is the test's own screen_unlock, so the bare break took no lock of
    // its own.
    EXPECT_EQ(headless_stats().outer_unlocks, 1);
}

}  // namespace
