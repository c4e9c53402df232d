// The digit font of the score: ten 5 x 5 glyphs.
#pragma once

#include <array>
#include <cstdint>

#include "data/number_list.h"

inline constexpr int32_t GLYPH_EDGE = 5;

struct DigitFont {
    // glyphs[digit][row][column]; values 0 and less are transparent
    std::array<std::array<std::array<int32_t, GLYPH_EDGE>, GLYPH_EDGE>, 10> glyphs{};
};

inline constinit DigitFont digit_font{};

// Fills digit_font from the font file at path: 250 reads, digit by digit.
// Returns what the reader met, which only start-up's messages look at.
NumberFileStatus load_digit_font(const char* path);

// The 250 reads of load_digit_font into font, from a reader opened by the
// caller; the reader stays open.
void read_digit_font(DigitFont& font, NumberListReader& reader);
