// Web backend, display: the framebuffer, its palette and the rows that go to
// the page's picture at each refresh.
#include <cstring>

#include "platform/display.h"
#include "platform/shared/changed_rows.h"
#include "platform/text_output.h"
#include "platform/web/web_page.h"
#include "platform/web/web_state.h"

Web& web_state() {
    static Web web;
    return web;
}

namespace {

void show_rows(Web& w, int32_t first, int32_t count) {
    const auto begin = static_cast<size_t>(first) * SCREEN_W;
    const auto end = static_cast<size_t>(first + count) * SCREEN_W;
    for (size_t i = begin; i < end; ++i) {
        std::memcpy(&w.rgba[i * 4], &w.rgba_of[w.framebuffer[i]], 4);
    }
    std::memcpy(&w.shown[begin], &w.framebuffer[begin], end - begin);
    web_show_rows(w.rgba.data(), SCREEN_W, first, count);
}

// The game marks every row it drew, and it draws the whole picture each
// frame; only the rows that differ from what the page already has are
// converted and sent, in runs of neighbouring rows, and nothing at all when
// the picture stands still.
}  // namespace

void web_show_changed_rows(Web& w) {
    int32_t run_first = -1;
    for (int32_t row = w.dirty_first; row <= w.dirty_last + 1; ++row) {
        const bool changed =
            row <= w.dirty_last &&
            (!w.shown_valid ||
             std::memcmp(&w.framebuffer[static_cast<size_t>(row) * SCREEN_W],
                         &w.shown[static_cast<size_t>(row) * SCREEN_W], SCREEN_W) != 0);
        if (changed && run_first < 0) {
            run_first = row;
        } else if (!changed && run_first >= 0) {
            show_rows(w, run_first, row - run_first);
            run_first = -1;
        }
    }
    if (w.dirty_first == 0 && w.dirty_last == SCREEN_H - 1) {
        w.shown_valid = true;
    }
    w.dirty_first = -1;
    w.dirty_last = -1;
    web_picture_current();
}

void web_refresh() {
    Web& w = web_state();
    if (w.lock_depth != 0) {
        return;  // the game holds the framebuffer; the next refresh will do
    }
    // key_down reports only what a sample saw: a tap between two is never seen.
    web_sample_gamepads(w);
    keys_sample(w.keys);
    if (w.dirty_first >= 0) {
        web_show_changed_rows(w);
    }
}

namespace {

void mark_rows(Web& w, int32_t first_row, int32_t last_row) {
    mark_changed_rows(w.dirty_first, w.dirty_last, first_row, last_row);
}

}  // namespace

// ---- display services ----

int32_t screen_open(int32_t /*width*/, int32_t /*height*/, int32_t /*bits_per_pixel*/,
                    int32_t /*pages*/, int32_t /*flags*/, int32_t /*refresh_rate*/) {
    Web& w = web_state();
    for (size_t i = 0; i < w.rgba_of.size(); ++i) {
        const PaletteColour& c = VGA_PALETTE[i];
        const std::array<uint8_t, 4> bytes{c.r, c.g, c.b, 255};
        std::memcpy(&w.rgba_of[i], bytes.data(), bytes.size());
    }
    w.framebuffer.fill(0);
    w.shown_valid = false;
    mark_rows(w, 0, SCREEN_H - 1);  // the black screen shows at the first refresh
    text_output_reset();
    if (!w.open) {
        // Key repeats and pointer moves must not bury a Ctrl release.
        w.ring.coalesce = true;
        web_set_handlers(true);
        web_watch_gamepads();
        w.open = true;
    }
    return 0;
}

uint8_t* screen_framebuffer() {
    return web_state().framebuffer.data();
}

void screen_lock() {
    ++web_state().lock_depth;
}

void screen_unlock(int32_t first_row, int32_t last_row) {
    Web& w = web_state();
    mark_rows(w, first_row, last_row);
    if (w.lock_depth > 0) {
        --w.lock_depth;
        if (w.lock_depth == 0) {
            web_frame_done();
        }
    }
}
