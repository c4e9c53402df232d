/*
 * Places the fixed-size framebuffer picture in an output of any size and maps output pixels back
 * onto it. fit_picture gives the largest centred rectangle of the SCREEN_W:SCREEN_H shape.
 * fit_picture_with_caption reuses it and refits above a caption band when needed. picture_scale
 * derives the whole enlargement factor for a fitted rectangle, and picture_point inverts the fit
 * for the pointer.
 */
#include "platform/sdl/picture_fit.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/shared/text_font.h"

PictureRect fit_picture(int32_t out_w, int32_t out_h) {
    if (out_w <= 0 || out_h <= 0) {
        return PictureRect{0, 0, 0, 0};
    }
    int64_t w = 0;
    int64_t h = 0;
    // Cross-multiplying compares the two shapes without dividing. For 1920x1080: 1920*480 = 921600
    // > 1080*640 = 691200, so the height decides, giving w = 1440 and x = 240.
    if (int64_t{out_w} * SCREEN_H <= int64_t{out_h} * SCREEN_W) {
        // Narrower than 4:3: the width decides.
        w = out_w;
        h = int64_t{out_w} * SCREEN_H / SCREEN_W;
    } else {
        h = out_h;
        w = int64_t{out_h} * SCREEN_W / SCREEN_H;
    }
    const auto width = static_cast<int32_t>(w);
    const auto height = static_cast<int32_t>(h);
    // When the leftover is odd, the extra pixel goes to the right or bottom.
    return PictureRect{(out_w - width) / 2, (out_h - height) / 2, width, height};
}

CaptionedPicture fit_picture_with_caption(int32_t out_w, int32_t out_h) {
    // For example, 1080 / 480 gives a scale of 2. Outputs under 480 high are clamped to 1.
    const int32_t scale = std::clamp(out_h / SCREEN_H, 1, 4);
    // A blank glyph row above and below the text.
    const int32_t band_h = (FONT_GLYPH_ROWS + 2) * scale;
    if (out_w <= 0 || out_h <= band_h) {
        // When the band does not fit, the picture fills the output and the band has no height.
        return CaptionedPicture{fit_picture(out_w, out_h), scale, std::max(out_h, 0), 0};
    }
    const int32_t band_y = out_h - band_h;
    PictureRect picture = fit_picture(out_w, out_h);
    if (picture.y + picture.h > band_y) {
        picture = fit_picture(out_w, band_y);
    }
    return CaptionedPicture{picture, scale, band_y, band_h};
}

PictureScale picture_scale(const PictureRect& picture) {
    // Ceiling division. For a 1440x1080 picture, (1440+639)/640 = 3 and (1080+479)/480 = 3, so the
    // factor is 3. It is not whole, since 1440 is not 1920.
    const int32_t across = (std::max(picture.w, 0) + SCREEN_W - 1) / SCREEN_W;
    const int32_t down = (std::max(picture.h, 0) + SCREEN_H - 1) / SCREEN_H;
    const int32_t factor = std::max({across, down, 1});
    return PictureScale{factor, picture.w == SCREEN_W * factor && picture.h == SCREEN_H * factor};
}

FramebufferPoint picture_point(const PictureRect& picture, int32_t px, int32_t py) {
    if (picture.w <= 0 || picture.h <= 0) {
        return FramebufferPoint{0, 0};
    }
    // A pointer left of or above the picture gives a negative value, which is clamped to 0.
    const int64_t x = (int64_t{px} - picture.x) * SCREEN_W / picture.w;
    const int64_t y = (int64_t{py} - picture.y) * SCREEN_H / picture.h;
    return FramebufferPoint{static_cast<int32_t>(std::clamp<int64_t>(x, 0, SCREEN_W - 1)),
                            static_cast<int32_t>(std::clamp<int64_t>(y, 0, SCREEN_H - 1))};
}
