#include "display/digits.h"

#include "data/digit_font.h"
#include "display/canvas.h"

void draw_digits(int32_t x, int32_t y, const char* text) {
    if (text == nullptr) {
        return;
    }
    int64_t left = x;  // wide: a long text must not overflow the column
    for (const char* p = text; *p != '\0'; ++p, left += GLYPH_EDGE) {
        // Every character other than a digit draws glyph 0.
        const char ch = *p;
        const size_t g = ch >= '0' && ch <= '9' ? static_cast<size_t>(ch - '0') : 0;
        for (int32_t r = 0; r < GLYPH_EDGE; ++r) {
            const int64_t row = int64_t{y} + r;
            for (int32_t c = 0; c < GLYPH_EDGE; ++c) {
                const int64_t column = left + c;
                const int32_t v =
                    digit_font.glyphs[g][static_cast<size_t>(r)][static_cast<size_t>(c)];
                // Cells beyond the 32-bit coordinates are beyond the canvas too.
                if (v > 0 && column <= INT32_MAX && row <= INT32_MAX) {
                    plot_cell(static_cast<int32_t>(column), static_cast<int32_t>(row), v);
                }
            }
        }
    }
}
