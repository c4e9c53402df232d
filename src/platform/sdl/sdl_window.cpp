// The window backend's display service and the window itself: the picture,
// its scaling to the window, and the rows of the framebuffer that changed.
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/display.h"
#include "platform/level_drop.h"
#include "platform/sdl/sdl_shared.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_title.h"
#include "platform/sdl/x11_drop.h"
#include "platform/sdl/x11_title.h"
#include "platform/shared/changed_rows.h"
#include "platform/text_output.h"

namespace sdl_backend {

namespace {

constexpr size_t ROW_BYTES = static_cast<size_t>(SCREEN_W);

// Draws the picture, by nearest neighbour, into w.enlarged at `factor`
// times its size; that texture is then reduced linearly to the window's
// picture, so that blocks stay even and only their seams are blended. False
// when the renderer cannot draw into a texture: the picture is then scaled
// by nearest neighbour alone.
bool enlarge(Window& w, int32_t factor) {
    if (w.enlarged == nullptr || w.enlarged_factor != factor) {
        if (w.enlarged != nullptr) {
            SDL_DestroyTexture(w.enlarged);
        }
        w.enlarged_factor = factor;
        w.enlarged =
            SDL_RenderTargetSupported(w.renderer) == SDL_TRUE
                ? SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    SCREEN_W * factor, SCREEN_H * factor)
                : nullptr;
        if (w.enlarged == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(w.enlarged, SDL_ScaleModeLinear);
    }
    if (SDL_SetRenderTarget(w.renderer, w.enlarged) != 0) {
        return false;
    }
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_SetRenderTarget(w.renderer, nullptr);
    return true;
}

bool create_texture(Window& w) {
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  SCREEN_W, SCREEN_H);
    if (w.texture == nullptr) {
        return false;
    }
    // Nearest neighbour keeps every cell a crisp block at any scale.
    SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
    upload_rows(w, 0, SCREEN_H - 1);
    return true;
}

void mark_rows(Shared& s, int32_t first_row, int32_t last_row) {
    mark_changed_rows(s.dirty_first, s.dirty_last, first_row, last_row);
}

}  // namespace

void present(Window& w) {
    int32_t out_w = 0;
    int32_t out_h = 0;
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0) {
        return;
    }
    const bool caption = shows_caption(w);
    const CaptionedPicture layout = fit_picture_with_caption(out_w, out_h);
    const PictureRect picture = caption ? layout.picture : fit_picture(out_w, out_h);
    const SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
    SDL_Texture* source = w.texture;
    const PictureScale scale = picture_scale(picture);
    if (!scale.whole && enlarge(w, scale.factor)) {
        source = w.enlarged;
    }
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, source, nullptr, &target);
    if (caption) {
        draw_caption(w, layout);
    }
    SDL_RenderPresent(w.renderer);
    w.need_present = false;
}

PictureRect picture_in_output(const Window& w, int32_t out_w, int32_t out_h) {
    return shows_caption(w) ? fit_picture_with_caption(out_w, out_h).picture
                            : fit_picture(out_w, out_h);
}

void upload_rows(Window& w, int32_t first, int32_t last) {
    const SDL_Rect rows{0, first, SCREEN_W, last - first + 1};
    SDL_UpdateTexture(w.texture, &rows, &w.pixels[static_cast<size_t>(first) * ROW_BYTES],
                      static_cast<int>(ROW_BYTES * sizeof(uint32_t)));
    w.need_present = true;
}

bool open_window(Window& w) {
    for (size_t i = 0; i < w.colours.size(); ++i) {
        const PaletteColour& c = VGA_PALETTE[i];
        w.colours[i] = 0xFF000000U | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
    w.pixels.fill(w.colours[0]);
    x11_prepare_drops();
    w.window = SDL_CreateWindow(
        window_title(w.level_title, "").c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        SCREEN_W, SCREEN_H, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (w.window == nullptr) {
        return false;
    }
    // No vsync: nothing is paced by the display, which stops when minimised.
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer == nullptr) {
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (w.renderer == nullptr || !create_texture(w)) {
        return false;
    }
    // After the renderer, which may have made the window anew.
    SDL_SetWindowMinimumSize(w.window, SCREEN_W / 2, SCREEN_H / 2);
    set_window_icon(w.window);
    // Characters come from the keys themselves; an input method would only
    // hold keys back.
    SDL_StopTextInput();
    // Shown only now: making the renderer may replace the window, and
    // nobody should see the first one. The title goes on the window that
    // stays, before it is shown.
    show_title(w);
    x11_take_drops(w.window);
    SDL_ShowWindow(w.window);
    present(w);
    return true;
}

void renew_picture(Window& w) {
    // The textures went with the device; a new one gets every row, the
    // enlargement is made again when needed.
    if (w.enlarged != nullptr) {
        SDL_DestroyTexture(w.enlarged);
        w.enlarged = nullptr;
    }
    drop_caption(w);
    SDL_DestroyTexture(w.texture);
    if (!create_texture(w)) {
        std::fprintf(stderr, "carblast: the window's picture was lost: %s\n", SDL_GetError());
        finish(1);
    }
}

void show_title(Window& w) {
    const std::string title = window_title(w.level_title, w.title_message);
    SDL_SetWindowTitle(w.window, title.c_str());
    // On X11 SDL writes WM_NAME in the wrong encoding (a window manager then
    // shows "carblast â"); the properties are set straight instead.
    x11_set_title(w.window, title, latin1_text(title));
    if (shows_caption(w)) {
        w.need_present = true;
    }
}

void toggle_fullscreen(Window& w) {
    const bool fullscreen = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(w.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.need_present = true;
}

// A pointer position in window coordinates, as a framebuffer pixel.
FramebufferPoint pointer_point(const Window& w, int32_t x, int32_t y) {
    int32_t win_w = 0;
    int32_t win_h = 0;
    int32_t out_w = 0;
    int32_t out_h = 0;
    SDL_GetWindowSize(w.window, &win_w, &win_h);
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0 || win_w <= 0 || win_h <= 0) {
        return FramebufferPoint{0, 0};
    }
    // Window coordinates are points; on a HiDPI display a point is several
    // output pixels.
    const auto px = static_cast<int32_t>(int64_t{x} * out_w / win_w);
    const auto py = static_cast<int32_t>(int64_t{y} * out_h / win_h);
    return picture_point(picture_in_output(w, out_w, out_h), px, py);
}

// Compares the changed rows with what is shown and converts those that
// differ. Called with the screen lock held; returns the rows to upload, or
// first -1 when none differs.
void take_rows(Shared& s, Window& w, int32_t& first, int32_t& last) {
    first = -1;
    last = -1;
    if (s.dirty_first < 0) {
        return;
    }
    for (int32_t row = s.dirty_first; row <= s.dirty_last; ++row) {
        const size_t start = static_cast<size_t>(row) * ROW_BYTES;
        const uint8_t* source = &s.framebuffer[start];
        uint8_t* shown = &w.shown[start];
        if (std::memcmp(source, shown, ROW_BYTES) == 0) {
            continue;
        }
        std::memcpy(shown, source, ROW_BYTES);
        uint32_t* out = &w.pixels[start];
        for (size_t x = 0; x < ROW_BYTES; ++x) {
            out[x] = w.colours[source[x]];
        }
        first = first < 0 ? row : first;
        last = row;
    }
    s.dirty_first = -1;
    s.dirty_last = -1;
}

}  // namespace sdl_backend

using namespace sdl_backend;

// ---- display services ----

int32_t screen_open(int32_t /*width*/, int32_t /*height*/, int32_t /*bits_per_pixel*/,
                    int32_t /*pages*/, int32_t /*flags*/, int32_t /*refresh_rate*/) {
    Shared& s = shared();
    with_screen(s, [&s] {
        s.framebuffer.fill(0);
        mark_rows(s, 0, SCREEN_H - 1);
    });
    text_output_reset();
    std::unique_lock<std::mutex> guard(s.request_lock);
    s.open_requested = true;
    s.request_changed.notify_all();
    s.request_changed.wait(guard, [&s] { return s.open_answered; });
    return s.open_result;
}

uint8_t* screen_framebuffer() {
    return shared().framebuffer.data();
}

void screen_lock() {
    Shared& s = shared();
    if (s.lock_depth == 0) {
        s.screen.lock();
    }
    ++s.lock_depth;
}

// ---- level services ----

void set_level_title(const char* name) {
    main_window().level_title = name != nullptr ? name : "";
}

void set_drop_reader(DropReader reader) {
    main_window().read_drop = reader;
}

bool take_dropped_level(std::string& bytes, std::string& title) {
    Shared& s = shared();
    return with_screen(s, [&s, &bytes, &title] {
        if (!s.level_dropped) {
            return false;
        }
        s.level_dropped = false;
        bytes = std::move(s.dropped_level);
        s.dropped_level.clear();
        title = std::move(s.dropped_title);
        s.dropped_title.clear();
        // The ring's lock nests inside the screen lock, as at every refresh.
        const std::lock_guard<std::mutex> ring_guard(s.ring_lock);
        keys_restart(s.keys, s.ring);
        return true;
    });
}

void screen_unlock(int32_t first_row, int32_t last_row) {
    Shared& s = shared();
    if (s.lock_depth == 0) {
        // An unlock without a lock still marks its rows.
        const std::lock_guard<std::mutex> guard(s.screen);
        mark_rows(s, first_row, last_row);
        return;
    }
    mark_rows(s, first_row, last_row);
    --s.lock_depth;
    if (s.lock_depth == 0) {
        s.screen.unlock();
    }
}
