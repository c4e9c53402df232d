// The pictures of a replay as an animated GIF, through giflib: 640 x 480,
// the VGA palette as the colour table, a delay of 10 hundredths (one game
// frame at ten frames per second) per picture, looping. Each stored frame
// holds only the rectangle that changed, with the pixels inside it that did
// not change made transparent; a picture equal to the one before lengthens
// the frame before instead of adding one, so the total delay stays ten
// hundredths a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"

struct GifFileType;

// The hundredths of a second each picture is shown.
inline constexpr int32_t GIF_PICTURE_DELAY = 10;

struct GifWriter {
    OutputFile out;
    GifFileType* gif = nullptr;
    std::vector<uint8_t> shown;  // what the GIF shows once the pending frame is drawn
    // The frame not yet written, since the next picture may lengthen it.
    std::vector<uint8_t> pending;  // its rectangle's pixels, row by row
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t transparent = -1;  // the index standing for "unchanged", or -1
    int32_t delay = 0;         // hundredths
    bool has_pending = false;
    bool failed = false;
    std::string error;
};

// Opens the output (as output_file.h writes outputs) and writes the GIF's
// header. False with the reason in `error`. The writer must stay in place
// until gif_close: giflib writes through its output.
bool gif_open(GifWriter& writer, const std::string& path, std::string& error);

// Adds one picture of SCREEN_BYTES palette indices, shown for `delay`
// hundredths. Called by the replay after every frame.
void gif_add(GifWriter& writer, const uint8_t* pixels, int32_t delay = GIF_PICTURE_DELAY);

// Writes the last frame and the trailer and commits the output; false with
// the reason in `error` when anything could not be written (the output is
// then removed, if the writer made it).
bool gif_close(GifWriter& writer, std::string& error);
