// carblast-icon: draws the desktop icon from the car sprite, facing north,
// as a square PNG with a transparent background (display/png_file.h), or,
// for an OUTPUT ending in .h, as a C++ header of its RGBA bytes: the icon
// the game gives its window, so that the window and the desktop show the
// same pixels from the one drawing here.
//
//   carblast-icon CAR_SPRITE_FILE SIZE OUTPUT.png|OUTPUT.h
//
// Built and run while building; not installed.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/direction.h"
#include "data/sprite_set.h"
#include "display/png_file.h"
#include "platform/shared/vga_palette.h"

namespace {

// The header the window backend includes: the size and the bytes, row by
// row, R, G, B and A each.
bool write_header(const char* path, const std::vector<uint8_t>& rgba, uint32_t size) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out,
                 "// Made by carblast-icon from the car sprite while building; never edited.\n"
                 "#pragma once\n#include <cstdint>\n"
                 "inline constexpr int32_t WINDOW_ICON_SIZE = %u;\n"
                 "inline constexpr uint8_t WINDOW_ICON_RGBA[] = {",
                 size);
    for (size_t i = 0; i < rgba.size(); ++i) {
        std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n" : "", rgba[i]);
    }
    std::fprintf(out, "\n};\n");
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

bool ends_with(const char* text, const char* end) {
    const size_t length = std::strlen(text);
    const size_t end_length = std::strlen(end);
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: carblast-icon CAR_SPRITE_FILE SIZE OUTPUT.png|OUTPUT.h\n");
        return 2;
    }
    uint32_t size = 0;
    const char* size_end = argv[2] + std::strlen(argv[2]);
    if (std::from_chars(argv[2], size_end, size).ptr != size_end || size < 8 || size > 1024) {
        std::fprintf(stderr, "carblast-icon: size '%s' is not a whole number 8..1024\n", argv[2]);
        return 2;
    }
    std::FILE* probe = std::fopen(argv[1], "rb");
    if (probe == nullptr) {
        std::fprintf(stderr, "%s:1:1: error: cannot open the car sprite file\n", argv[1]);
        return 1;
    }
    std::fclose(probe);
    static SpriteSet car;
    load_sprite_set(car, argv[1]);
    if (car.frame_count < 1 || car.width == 0 || car.height == 0) {
        std::fprintf(stderr, "%s:1:1: error: the file holds no picture\n", argv[1]);
        return 1;
    }

    // Whole pixels per cell, the picture centred.
    const uint32_t edge = std::max(car.width, car.height);
    const uint32_t cell = size / edge;
    if (cell == 0) {
        std::fprintf(stderr, "carblast-icon: %u pixels cannot hold %u cells\n", size, edge);
        return 2;
    }
    const uint32_t left = (size - car.width * cell) / 2;
    const uint32_t top = (size - car.height * cell) / 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (uint32_t y = 0; y < car.height * cell; ++y) {
        for (uint32_t x = 0; x < car.width * cell; ++x) {
            const int32_t value = car.cells[DIR_NORTH][1][x / cell][y / cell];
            if (value <= 0 || value >= PALETTE_SIZE) {
                continue;  // transparent, as in the game
            }
            const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(value)];
            uint8_t* pixel = &rgba[((static_cast<size_t>(top + y) * size) + left + x) * 4];
            pixel[0] = c.r;
            pixel[1] = c.g;
            pixel[2] = c.b;
            pixel[3] = 255;
        }
    }

    if (ends_with(argv[3], ".h")) {
        if (!write_header(argv[3], rgba, size)) {
            std::fprintf(stderr, "carblast-icon: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    std::string error;
    if (!write_png(argv[3], PngPicture{rgba.data(), size, size, false}, error)) {
        std::fprintf(stderr, "carblast-icon: cannot write %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    return 0;
}
