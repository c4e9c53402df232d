/*
 * Moves the level grid between number-list text and level_map: both loaders hand a reader to
 * read_level_map, which fills cells row by row, and level_file_text writes them in that same
 * order.
 */
#include "data/level_map.h"

#include <string>

#include "data/number_list.h"
#include "platform/shared/byte_view.h"

std::string level_file_text(const LevelMap& level) {
    std::string text;
    text.reserve(MAP_CELLS * 4);
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            text += std::to_string(level_cell(level, x, y));
            // A comma between the cells of a row, and LF after x = 79.
            text += x + 1 < MAP_W ? ',' : '\n';
        }
    }
    return text;
}

void read_level_map(LevelMap& level, NumberListReader& reader) {
    // Every cell takes its own read, 0 once the file has run out, so the
    // grid needs no clearing first.
    for (int32_t y = 0; y < MAP_H; ++y) {
        for (int32_t x = 0; x < MAP_W; ++x) {
            level_cell(level, x, y) = reader.read_int();
        }
    }
}

NumberFileStatus load_level_map(const char* path) {
    return load_number_file(path,
                            [](NumberListReader& reader) { read_level_map(level_map, reader); });
}

void load_level_map_bytes(std::string_view bytes) {
    NumberListReader reader;
    reader.open_bytes(unsigned_bytes(bytes.data()), bytes.size());
    read_level_map(level_map, reader);
    // Closing at once means the reader keeps no pointer into bytes after the call.
    reader.close();
}
