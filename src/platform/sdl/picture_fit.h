// Where the 640 x 480 picture goes in a window or screen of any size, and
// how it is enlarged there.
#pragma once

#include <cstdint>

struct PictureRect {
    int32_t x;  // left edge, in output pixels
    int32_t y;  // top edge
    int32_t w;
    int32_t h;
};

// The largest rectangle of the picture's 4:3 shape that fits the output
// (out_w x out_h device pixels), centred, the rest left black; a side that
// 4:3 does not divide evenly is rounded down. An output with no pixels gets
// an empty rectangle.
PictureRect fit_picture(int32_t out_w, int32_t out_h);

// In full screen, where no window title shows, a caption line under the
// picture says what the title says (a watched run's frame, speed and end).
// Its 8 x 8 glyphs are drawn `scale` times their size, centred in a band of
// band_h pixels at the bottom of the output. The picture keeps its shape
// and all of its pixels: when the black below it is too low for the band,
// it is fitted into the output above the band instead.
struct CaptionedPicture {
    PictureRect picture;
    int32_t scale;   // 1 (outputs under 960 pixels high) to 4
    int32_t band_y;  // the band's top edge
    int32_t band_h;
};
CaptionedPicture fit_picture_with_caption(int32_t out_w, int32_t out_h);

// How the picture is enlarged to `picture`, keeping every framebuffer pixel
// an even, crisp block: by nearest neighbour to `factor` times its size,
// then, unless that is already the picture's size (`whole`), by a linear
// reduction to it ("sharp bilinear"). `factor` is the smallest whole factor
// whose enlargement covers the picture, at least 1; a blend only ever
// touches the one-pixel seams between blocks.
struct PictureScale {
    int32_t factor;
    bool whole;
};
PictureScale picture_scale(const PictureRect& picture);

// The framebuffer pixel under output pixel (px, py), brought to the nearest
// edge of the picture when the pointer is over the black around it.
struct FramebufferPoint {
    int32_t x;
    int32_t y;
};
FramebufferPoint picture_point(const PictureRect& picture, int32_t px, int32_t py);
