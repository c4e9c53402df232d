/*
 * Turns a PngPicture into PNG bytes with libpng's simplified write-to-memory API and hands them to
 * the output layer. Indexed pictures carry the VGA palette as a colour map; other pictures are
 * written as RGBA. Encoding runs twice: a sizing pass with a null buffer, then the real write into
 * a string of that size.
 */
#include "display/png_file.h"

#include <png.h>

#include <array>
#include <cstring>

#include "platform/output_file.h"
#include "platform/shared/vga_palette.h"

namespace {

// VGA_PALETTE as libpng's colour map: red, green and blue a colour.
std::array<png_byte, static_cast<size_t>(3) * PALETTE_SIZE> colour_map() {
    std::array<png_byte, static_cast<size_t>(3) * PALETTE_SIZE> map{};
    size_t next = 0;
    for (const PaletteColour& colour : VGA_PALETTE) {
        map[next++] = colour.r;
        map[next++] = colour.g;
        map[next++] = colour.b;
    }
    return map;
}

}  // namespace

bool png_encode(const PngPicture& picture, std::string& bytes, std::string& error) {
    // Built on the first call only and shared by every later call; each palette entry becomes
    // three consecutive bytes, red then green then blue.
    static const auto MAP = colour_map();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = picture.indexed ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGBA;
    image.colormap_entries = picture.indexed ? PALETTE_SIZE : 0;
    const void* colours = picture.indexed ? MAP.data() : nullptr;
    // Measured first, then made: libpng's own file writing would say only
    // "write error" of a failure.
    png_alloc_size_t size = 0;
    // A null buffer asks libpng only for the size. Null pixels skip both calls, and since
    // image.message then stays empty the fallback reason is used.
    bool made =
        picture.pixels != nullptr &&
        png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels, 0, colours) != 0;
    if (made) {
        bytes.resize(size);
        made = png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels, 0,
                                         colours) != 0;
    }
    if (!made) {
        error = std::string("cannot make the PNG: ") +
                (image.message[0] != '\0' ? image.message : "the picture has no pixels");
        bytes.clear();
        // Freed on the failure path as well as on success, so libpng's state from a failed write
        // is released either way.
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    // Cut to the size the second call reports as written, so nothing past the PNG data is kept.
    bytes.resize(size);
    return true;
}

bool write_png(const std::string& path, const PngPicture& picture, std::string& error) {
    std::string bytes;
    return png_encode(picture, bytes, error) && write_output(path, bytes, error);
}
