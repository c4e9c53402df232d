// Pictures written as PNG files: the replay tool's screenshots (the
// framebuffer as it is, a palette index a pixel) and the desktop icon drawn
// while building (red, green, blue and alpha a pixel). libpng makes the file
// in memory, so that a failure has its reason, and the output layer
// (output_file.h) writes it, so that a failed write never leaves half a file.
//
// Used by the tools and the icon maker on their main thread; not part of the
// game or of the browser build.
#pragma once

#include <cstdint>
#include <string>

// A picture: `height` rows of `width` pixels each, the top row first, no gap
// between rows. The caller owns the pixels.
struct PngPicture {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // true: one byte a pixel, an index into VGA_PALETTE, written as a
    // palette picture; false: four bytes a pixel, red, green, blue, alpha.
    bool indexed = false;
};

// The bytes of the PNG file of `picture`. False, with libpng's reason in
// `error`, when it cannot be made (e.g. a picture with no pixels).
bool png_encode(const PngPicture& picture, std::string& bytes, std::string& error);

// png_encode, then write_output of the bytes to `path` ("-" for standard
// output). False, with the reason in `error`, when either fails; the file
// at `path` is then as it was.
bool write_png(const std::string& path, const PngPicture& picture, std::string& error);
