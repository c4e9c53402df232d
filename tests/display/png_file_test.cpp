// Pictures written as PNG files: what libpng reads back is the picture, and a
// picture that cannot be made or a file that cannot be written is a failure
// with its reason, never a file.
#include "display/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared/vga_palette.h"

namespace {

// The PNG's pixels as red, green, blue and alpha, or nothing when libpng
// cannot read it.
std::vector<uint8_t> decoded(const std::string& bytes, uint32_t& width, uint32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

TEST(PngFile, WhatLibpngReadsBackIsThePicture) {
    // Three by two palette indices: the VGA colours at those places.
    const std::vector<uint8_t> indices{0, 1, 15, 40, 200, 255};
    std::vector<uint8_t> from_palette;
    for (const uint8_t index : indices) {
        const PaletteColour& c = VGA_PALETTE[index];
        from_palette.insert(from_palette.end(), {c.r, c.g, c.b, 255});
    }
    // Two by two colours, one of them see-through.
    const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 255};
    struct Case {
        PngPicture picture;
        std::vector<uint8_t> expected;
    };
    for (const Case& c : {Case{PngPicture{indices.data(), 3, 2, true}, from_palette},
                          Case{PngPicture{rgba.data(), 2, 2, false}, rgba}}) {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(png_encode(c.picture, bytes, error)) << error;
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> pixels = decoded(bytes, width, height);
        EXPECT_EQ(width, c.picture.width);
        EXPECT_EQ(height, c.picture.height);
        EXPECT_EQ(pixels, c.expected);
    }
}

TEST(PngFile, AFailureSaysWhyAndLeavesNoFile) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("carblast_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;

    // No pixels: nothing to make, nothing written.
    const std::string empty = (dir / "empty.png").string();
    EXPECT_FALSE(write_png(empty, PngPicture{nullptr, 1, 1, false}, error));
    EXPECT_EQ(error.rfind("cannot make the PNG: ", 0), 0U) << error;
    EXPECT_FALSE(std::filesystem::exists(empty));

    // A folder that is not there: the output layer's reason.
    error.clear();
    EXPECT_FALSE(
        write_png((dir / "none" / "a.png").string(), PngPicture{pixel, 1, 1, false}, error));
    EXPECT_EQ(error, "no such folder");

    // A file written is the picture's bytes.
    const std::string good = (dir / "good.png").string();
    ASSERT_TRUE(write_png(good, PngPicture{pixel, 1, 1, false}, error)) << error;
    std::string bytes;
    ASSERT_TRUE(png_encode(PngPicture{pixel, 1, 1, false}, bytes, error));
    std::stringstream written;
    {
        // Closed before the folder goes: Windows removes no open file.
        std::ifstream file(good, std::ios::binary);
        written << file.rdbuf();
    }
    EXPECT_EQ(written.str(), bytes);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
