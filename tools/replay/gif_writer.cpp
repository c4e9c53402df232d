/*
 * Writes a replay's pictures into an animated GIF through giflib, always holding back one frame so
 * that a following picture equal to the one shown can lengthen its delay instead of adding a
 * frame. The calls go gif_open, then gif_add once per picture, then gif_close. gif_open writes the
 * header, the palette and the loop extension. gif_add compares each picture with `shown` and makes
 * the changed rectangle the pending frame. gif_close writes that last frame, closes giflib and
 * commits the output. The first failure is kept in `failed` and `error`: later steps do nothing,
 * and gif_close then abandons the output.
 */
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/display.h"
#include "platform/shared/byte_view.h"
#include "platform/shared/vga_palette.h"

namespace {

// A GIF frame's delay is 16 bits of hundredths.
constexpr int32_t GIF_MAX_DELAY = 65535;

// giflib's output callback, where UserData is the OutputFile given to EGifOpen; returning 0
// instead of `length` tells giflib the write failed.
int write_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto& out = *static_cast<OutputFile*>(gif->UserData);
    return output_write(out, char_bytes(bytes, static_cast<size_t>(length))) ? length : 0;
}

// Only the first failure's text is kept. It returns false so that it can close a `... ||
// fail(...)` chain.
bool fail(GifWriter& w, int code) {
    if (!w.failed) {
        w.failed = true;
        const char* text = GifErrorString(code);
        w.error = text != nullptr ? text : "giflib failed";
    }
    return false;
}

// Loops forever, as a picture in a page does.
bool put_loop(GifWriter& w) {
    // The sub-block is 1 followed by a two-byte little-endian loop count of 0, which means
    // forever.
    const std::array<GifByteType, 3> forever{1, 0, 0};
    const char* netscape = "NETSCAPE2.0";
    return (EGifPutExtensionLeader(w.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(w.gif, 11, netscape) == GIF_OK &&
            EGifPutExtensionBlock(w.gif, 3, forever.data()) == GIF_OK &&
            EGifPutExtensionTrailer(w.gif) == GIF_OK) ||
           fail(w, w.gif->Error);
}

bool write_pending(GifWriter& w) {
    if (!w.has_pending || w.failed) {
        return !w.failed;
    }
    // Cleared before writing, so a frame that fails partway is not written a second time.
    w.has_pending = false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;  // frames draw over what is shown
    control.UserInputFlag = false;
    control.DelayTime = w.delay;
    control.TransparentColor = w.transparent < 0 ? NO_TRANSPARENT_COLOR : w.transparent;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    if (EGifPutExtension(w.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension.data()) != GIF_OK ||
        EGifPutImageDesc(w.gif, w.left, w.top, w.width, w.height, false, nullptr) != GIF_OK) {
        return fail(w, w.gif->Error);
    }
    for (int32_t y = 0; y < w.height; ++y) {
        if (EGifPutLine(w.gif,
                        w.pending.data() + static_cast<size_t>(y) * static_cast<size_t>(w.width),
                        w.width) != GIF_OK) {
            return fail(w, w.gif->Error);
        }
    }
    return true;
}

// The rectangle of pixels that differ from what is shown; false when none.
bool changed_rectangle(const GifWriter& w, const uint8_t* pixels, int32_t& left, int32_t& top,
                       int32_t& right, int32_t& bottom) {
    // top -1 stands for no differing row yet, and left SCREEN_W with right -1 let the first
    // differing row set both bounds through min and max; bottom is set only once a row differs.
    top = -1;
    left = SCREEN_W;
    right = -1;
    for (int32_t y = 0; y < SCREEN_H; ++y) {
        const uint8_t* now = pixels + static_cast<size_t>(y) * SCREEN_W;
        const uint8_t* was = w.shown.data() + static_cast<size_t>(y) * SCREEN_W;
        if (std::memcmp(now, was, SCREEN_W) == 0) {
            continue;
        }
        if (top < 0) {
            top = y;
        }
        bottom = y;
        int32_t first = 0;
        // Neither scan needs a bound, since memcmp has found a difference in this row. For
        // example, a row differing only at x 100 to 103 gives first 100 and last 103.
        while (now[first] == was[first]) {
            ++first;
        }
        int32_t last = SCREEN_W - 1;
        while (now[last] == was[last]) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top >= 0;
}

// An index that no changed pixel of the rectangle uses, or -1.
int32_t free_index(const GifWriter& w, const uint8_t* pixels) {
    // Every new pixel inside the rectangle is marked, so the chosen index can never be mistaken
    // for a real colour. When all 256 indices occur, -1 means the frame is written without
    // transparency.
    std::array<bool, PALETTE_SIZE> used{};
    for (int32_t y = w.top; y < w.top + w.height; ++y) {
        const size_t row = static_cast<size_t>(y) * SCREEN_W;
        for (int32_t x = w.left; x < w.left + w.width; ++x) {
            used[pixels[row + static_cast<size_t>(x)]] = true;
        }
    }
    const auto unused = std::find(used.begin(), used.end(), false);
    return unused == used.end() ? -1 : static_cast<int32_t>(unused - used.begin());
}

// Makes the changed rectangle the pending frame and shows it.
void take_rectangle(GifWriter& w, const uint8_t* pixels, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, bool first) {
    w.left = left;
    w.top = top;
    w.width = right - left + 1;
    w.height = bottom - top + 1;
    // free_index reads left, top, width and height, so they must be set above first. Whole frames
    // (the first picture and the one-pixel filler) get no transparent index, so every pixel is
    // written as it is.
    w.transparent = first ? -1 : free_index(w, pixels);
    w.pending.resize(static_cast<size_t>(w.width) * static_cast<size_t>(w.height));
    uint8_t* out = w.pending.data();
    for (int32_t y = top; y <= bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * SCREEN_W;
        for (int32_t x = left; x <= right; ++x) {
            const uint8_t now = pixels[row + static_cast<size_t>(x)];
            uint8_t& was = w.shown[row + static_cast<size_t>(x)];
            // Pixels that stay are transparent: long runs of one index, which
            // LZW packs into a few codes.
            *out++ = w.transparent >= 0 && now == was ? static_cast<uint8_t>(w.transparent) : now;
            // `shown` is updated as the rectangle is copied. Pixels outside it already match, as
            // changed_rectangle proved.
            was = now;
        }
    }
    w.has_pending = true;
}

}  // namespace

bool gif_open(GifWriter& w, const std::string& path, std::string& error) {
    // Resets the writer, so one left from an earlier use starts empty.
    w = GifWriter{};
    if (!output_open(w.out, path, error)) {
        return false;
    }
    int code = 0;
    w.gif = EGifOpen(&w.out, write_bytes, &code);
    if (w.gif == nullptr) {
        error = GifErrorString(code);
        output_abandon(w.out);
        return false;
    }
    // Asks for GIF89a, which the graphics control and application extensions need.
    EGifSetGifVersion(w.gif, true);
    ColorMapObject* colours = GifMakeMapObject(PALETTE_SIZE, nullptr);
    if (colours == nullptr) {
        error = "out of memory";
        EGifCloseFile(w.gif, &code);
        w.gif = nullptr;
        output_abandon(w.out);
        return false;
    }
    for (int32_t i = 0; i < PALETTE_SIZE; ++i) {
        const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(i)];
        colours->Colors[i] = GifColorType{c.r, c.g, c.b};
    }
    // A failure here or in put_loop stays in w.failed: gif_open still returns true, and gif_close
    // reports the failure and abandons the output.
    const bool ok = EGifPutScreenDesc(w.gif, SCREEN_W, SCREEN_H, 8, 0, colours) == GIF_OK ||
                    fail(w, w.gif->Error);
    GifFreeMapObject(colours);
    if (ok) {
        put_loop(w);
    }
    return true;
}

void gif_add(GifWriter& w, const uint8_t* pixels, int32_t delay) {
    if (w.failed) {
        return;
    }
    // An empty `shown` marks the first picture. It is compared against all zeros, but it is taken
    // whole.
    const bool first = w.shown.empty();
    if (first) {
        w.shown.assign(static_cast<size_t>(SCREEN_BYTES), 0);
        take_rectangle(w, pixels, 0, 0, SCREEN_W - 1, SCREEN_H - 1, true);
        w.delay = delay;
        return;
    }
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    if (!changed_rectangle(w, pixels, left, top, right, bottom)) {
        // With delay 10, equal pictures grow the pending delay 10, 20 and so on up to 65530. The
        // next one would make 65540, so the pending frame is written and a one-pixel frame at (0,
        // 0) with delay 10 takes over.
        if (w.delay + delay <= GIF_MAX_DELAY) {
            w.delay += delay;  // the same picture, shown longer
            return;
        }
        // A frame's delay is full: one that changes nothing, a pixel as it is.
        write_pending(w);
        take_rectangle(w, pixels, 0, 0, 0, 0, true);
        w.delay = delay;
        return;
    }
    // A picture that changes sends out the pending frame with its accumulated delay and makes the
    // new rectangle pending.
    write_pending(w);
    take_rectangle(w, pixels, left, top, right, bottom, false);
    w.delay = delay;
}

bool gif_close(GifWriter& w, std::string& error) {
    // Does nothing when nothing is pending or an earlier step failed.
    write_pending(w);
    int code = 0;
    if (w.gif != nullptr && EGifCloseFile(w.gif, &code) != GIF_OK) {
        // EGifCloseFile frees the handle whatever it returns.
        fail(w, code);
    }
    w.gif = nullptr;
    if (w.failed) {
        error = w.error;
        output_abandon(w.out);
        return false;
    }
    // Reached only when nothing failed; only then does the output replace its target.
    return output_commit(w.out, error);
}
