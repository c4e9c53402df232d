/*
 * Fills the score's ten 5 x 5 digit glyphs from a number list, one read per cell, digit by digit.
 */
#include "data/digit_font.h"

#include "data/number_list.h"

void read_digit_font(DigitFont& font, NumberListReader& reader) {
    for (auto& glyph : font.glyphs) {
        for (auto& row : glyph) {
            for (int32_t& cell : row) {
                // A short file leaves 0 here, a transparent cell.
                cell = reader.read_int();
            }
        }
    }
}

NumberFileStatus load_digit_font(const char* path) {
    return load_number_file(path,
                            [](NumberListReader& reader) { read_digit_font(digit_font, reader); });
}
