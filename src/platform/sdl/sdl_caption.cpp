// The caption under the picture in full screen: the window's title, which a
// full screen hides, in the text output's font. It is drawn beside the
// picture, never into it, so the picture stays as the game drew it.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/sdl/sdl_shared.h"
#include "platform/sdl/window_title.h"
#include "platform/shared/text_font.h"

namespace sdl_backend {

namespace {

constexpr uint32_t INK = 0xFFFFFFFFU;  // white, as the status line's text
constexpr uint32_t PAPER = 0xFF000000U;

// What the title says after "carblast — ", as bytes the font draws: the
// refused drop's or close button's sentence while it shows, else the name.
std::string caption_of(const Window& w) {
    const std::string words =
        latin1_text(valid_utf8(w.title_message.empty() ? w.level_title : w.title_message));
    std::string text;
    text.reserve(words.size());
    for (const char c : words) {
        text += font_covers(static_cast<uint8_t>(c)) ? c : '?';
    }
    return text;
}

// Makes the caption's texture for `text`, one 8 x 8 glyph per character.
void make_caption(Window& w, const std::string& text) {
    drop_caption(w);
    w.caption_text = text;
    if (text.empty()) {
        return;
    }
    const int32_t width = static_cast<int32_t>(text.size()) * FONT_GLYPH_ROWS;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * FONT_GLYPH_ROWS, PAPER);
    for (size_t k = 0; k < text.size(); ++k) {
        const Glyph& glyph = font_glyph(static_cast<uint8_t>(text[k]));
        for (int32_t row = 0; row < FONT_GLYPH_ROWS; ++row) {
            for (int32_t bit = 0; bit < 8; ++bit) {
                if ((glyph[static_cast<size_t>(row)] & (0x80U >> bit)) != 0) {
                    pixels[static_cast<size_t>(row * width) + k * 8 + static_cast<size_t>(bit)] =
                        INK;
                }
            }
        }
    }
    w.caption = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  width, FONT_GLYPH_ROWS);
    if (w.caption == nullptr) {
        return;  // no caption then; the title still says it
    }
    SDL_SetTextureScaleMode(w.caption, SDL_ScaleModeNearest);
    SDL_UpdateTexture(w.caption, nullptr, pixels.data(),
                      static_cast<int>(static_cast<size_t>(width) * sizeof(uint32_t)));
}

}  // namespace

bool shows_caption(const Window& w) {
    return w.live_title && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void draw_caption(Window& w, const CaptionedPicture& layout) {
    const std::string text = caption_of(w);
    if (text != w.caption_text || (w.caption == nullptr && !text.empty())) {
        make_caption(w, text);
    }
    if (w.caption == nullptr || layout.band_h == 0) {
        return;
    }
    // As much of the text as the width holds, centred.
    int32_t out_w = 0;
    int32_t out_h = 0;
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    const int32_t glyph = FONT_GLYPH_ROWS * layout.scale;
    const int32_t count = std::min(static_cast<int32_t>(text.size()), out_w / glyph);
    const SDL_Rect source{0, 0, count * FONT_GLYPH_ROWS, FONT_GLYPH_ROWS};
    const SDL_Rect target{(out_w - count * glyph) / 2, layout.band_y + layout.scale, count * glyph,
                          glyph};
    SDL_RenderCopy(w.renderer, w.caption, &source, &target);
}

void drop_caption(Window& w) {
    if (w.caption != nullptr) {
        SDL_DestroyTexture(w.caption);
        w.caption = nullptr;
    }
    w.caption_text.clear();
}

}  // namespace sdl_backend
