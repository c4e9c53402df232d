// carblast-check compiled for the browser: what the workshop page asks of the
// game's own reader and of lint, as plain C functions on bytes in the
// module's memory. web/checker.mjs calls them through cwrap; nothing here knows
// about pages.
//
// Every function is called from the page's one thread, one at a time.
// Results live in buffers owned by this file and stay valid until the next
// call of the same function.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "data/content_kind.h"
#include "data/digit_font.h"
#include "data/level_map.h"
#include "data/number_list.h"
#include "display/status_line.h"
#include "game/car.h"
#include "game/frame_loop.h"
#include "lint_file.h"
#include "platform/shared/byte_view.h"
#include "platform/shared/vga_palette.h"
#include "shipped_level.h"

namespace {

// Where lint reads the bytes it is given: lint judges files, and the module's
// file system lives in memory.
constexpr const char* LINT_PATH = "/lev1.dat";

int32_t grid[MAP_W * MAP_H];  // row by row, as the level file lists its cells
std::string report;

}  // namespace

extern "C" {

// The shipped level file's bytes, built in, and their count.
EMSCRIPTEN_KEEPALIVE const unsigned char* check_shipped_level() {
    return SHIPPED_LEVEL;
}
EMSCRIPTEN_KEEPALIVE int32_t check_shipped_level_size() {
    return static_cast<int32_t>(sizeof SHIPPED_LEVEL);
}

// The 256 colours the game shows palette indices in, as r, g, b bytes.
EMSCRIPTEN_KEEPALIVE const unsigned char* check_palette() {
    static unsigned char rgb[PALETTE_SIZE * 3];
    for (int32_t k = 0; k < PALETTE_SIZE; ++k) {
        const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(k)];
        rgb[k * 3] = c.r;
        rgb[k * 3 + 1] = c.g;
        rgb[k * 3 + 2] = c.b;
    }
    return rgb;
}

// The game's layout facts the workshop shows, in this order: the grid's
// width and height in cells, the car's start cell (its footprint's top-left)
// and edge, the cell of the score's first digit, the score's digits at most
// (every cell blasted: 4800 has 4) and a digit's edge, and the cells the
// status line covers on the top row.
EMSCRIPTEN_KEEPALIVE const int32_t* check_layout() {
    constexpr int32_t SCORE_DIGITS = MAP_W * MAP_H >= 1000 ? 4 : 3;
    static_assert(MAP_W * MAP_H < 10000, "the score's digits follow the grid's size");
    static int32_t layout[] = {MAP_W,   MAP_H,   CAR_START.x,  CAR_START.y, CAR_SIZE,
                               SCORE_X, SCORE_Y, SCORE_DIGITS, GLYPH_EDGE,  STATUS_LINE_CELLS};
    return layout;
}

// The level file the game writes for the 4800 cells at cells, row by row
// (cell (x, y) at y * 80 + x): its own writer, 60 lines of 80 numbers. The
// text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* check_level_text(const int32_t* cells) {
    static LevelMap level;
    static std::string text;
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            level_cell(level, x, y) = cells[y * MAP_W + x];
        }
    }
    text = level_file_text(level);
    return text.c_str();
}

// Reads size bytes at data as the game reads dat/map/lev1.dat at start-up:
// the game's own reader and loader, 4800 reads, zeros past the end. Returns
// the 4800 cells row by row (cell (x, y) at y * 80 + x).
EMSCRIPTEN_KEEPALIVE const int32_t* check_read_level(const unsigned char* data, int32_t size) {
    static LevelMap level;
    level = LevelMap{};
    NumberListReader reader;
    reader.open_bytes(data, size < 0 ? 0 : static_cast<size_t>(size));
    read_level_map(level, reader);
    reader.close();
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            grid[y * MAP_W + x] = level_cell(level, x, y);
        }
    }
    return grid;
}

// Lints size bytes at data as a level file. Returns a NUL-terminated text:
// a first line "errors<TAB>warnings", then one line per finding,
// "line<TAB>column<TAB>error|warning<TAB>cell<TAB>message", cell -1 when
// the finding concerns no cell. Messages quote the file only in printable
// ASCII (other bytes as \xNN), so neither tabs nor line breaks occur in them.
EMSCRIPTEN_KEEPALIVE const char* check_lint_level(const unsigned char* data, int32_t size) {
    report.clear();
    std::FILE* file = std::fopen(LINT_PATH, "wb");
    bool written = file != nullptr;
    if (written && size > 0) {
        written =
            std::fwrite(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    }
    if (file != nullptr && std::fclose(file) != 0) {
        written = false;
    }
    // The scratch file lives in the module's memory; one left behind is
    // written over by the next call.
    if (!written) {
        (void)std::remove(LINT_PATH);
        return "-1\t-1\n";
    }
    const LintResult result = lint_file(LINT_PATH, LINT_LEVEL, LINT_ANY_SPRITE);
    (void)std::remove(LINT_PATH);
    report = std::to_string(result.errors) + "\t" + std::to_string(result.warnings) + "\n";
    for (const LintFinding& finding : result.findings) {
        report += std::to_string(finding.line) + "\t" + std::to_string(finding.column) + "\t" +
                  (finding.severity == LINT_ERROR ? "error" : "warning") + "\t" +
                  std::to_string(finding.cell) + "\t" + finding.message + "\n";
    }
    return report.c_str();
}

// What size bytes at data hold, judged as the game judges a file given as
// its level: "level", "level-link", "run", "run-link", or "refused", a tab
// and the clause that says what they are ("a PNG picture, which carblast
// does not read").
EMSCRIPTEN_KEEPALIVE const char* check_judge_content(const unsigned char* data, int32_t size) {
    static std::string verdict;
    const Content content =
        judge_content(char_bytes(data, size < 0 ? 0 : static_cast<size_t>(size)));
    switch (content.kind) {
        case CONTENT_LEVEL:
            return "level";
        case CONTENT_LEVEL_LINK:
            return "level-link";
        case CONTENT_RUN:
            return "run";
        case CONTENT_RUN_LINK:
            return "run-link";
        case CONTENT_UTF16:
        case CONTENT_FOREIGN:
            break;
    }
    verdict = std::string("refused\t") + content.sentence;
    return verdict.c_str();
}

}  // extern "C"
