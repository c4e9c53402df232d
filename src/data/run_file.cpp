/*
 * Writes run files in their one fixed form and reads them back, refusing every other form with a
 * status. read_run_file walks the text with a Cursor through take_run, which takes the first line,
 * the level line and bytes, the frames count, the letter lines and the end line in that order. The
 * first fault the Cursor records is the one returned, and place_of turns its byte offset into a
 * line and column. run_file_text writes exactly what take_run accepts. run_crc32 uses a table
 * built at compile time.
 */
#include "data/run_file.h"

#include <array>
#include <charconv>

namespace {

constexpr std::string_view FIRST_LINE = RUN_FIRST_LINE;
constexpr std::string_view LEVEL_KEY = "level ";
constexpr std::string_view FRAMES_KEY = "frames ";
constexpr std::string_view END_KEY = "end";

// The reflected CRC-32 of zlib, PNG and Ethernet (polynomial 0xEDB88320).
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // Eight steps per byte: shift right, and when the bit shifted out was 1, xor the
            // polynomial; table[n] is the remainder of the single byte n.
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

constexpr std::array<int8_t, 256> make_letter_bits() {
    std::array<int8_t, 256> bits{};
    // Every byte not in RUN_LETTERS stays -1, which take_letters and run_letter_bits treat as no
    // letter; 'A' maps to 0, '2' to 26, '7' to 31.
    bits.fill(-1);
    for (size_t v = 0; v < RUN_LETTERS.size(); ++v) {
        bits[static_cast<uint8_t>(RUN_LETTERS[v])] = static_cast<int8_t>(v);
    }
    return bits;
}
constexpr std::array<int8_t, 256> LETTER_BITS = make_letter_bits();

void append_number(std::string& out, int64_t value) {
    // 24 characters hold any int64_t with its sign (at most 20), so to_chars cannot run out of
    // room here.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

void append_hex8(std::string& out, uint32_t value) {
    constexpr std::string_view HEX = "0123456789abcdef";
    // Always eight digits, most significant nibble first and leading zeros kept: 0x1F gives
    // "0000001f", the only form take_hex8 accepts.
    for (int shift = 28; shift >= 0; shift -= 4) {
        out += HEX[(value >> shift) & 15U];
    }
}

// The reader's position in the text and the fault it met, if any.
struct Cursor {
    std::string_view text;
    size_t pos = 0;
    RunStatus status = RUN_OK;
    size_t fault_at = 0;

    // Keeps only the first fault; later calls change nothing. Returns false so a caller can write
    // `return c.fail(...)`.
    bool fail(RunStatus s, size_t at) {
        if (status == RUN_OK) {
            status = s;
            fault_at = at;
        }
        return false;
    }
    bool take(std::string_view word) {
        // substr stops at the text's end, so a word that would run past it just compares unequal.
        if (text.substr(pos, word.size()) != word) {
            return false;
        }
        pos += word.size();
        return true;
    }
    bool at_digit() const { return pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; }
};

// An unsigned decimal without leading zeros ("0" itself is one), at most
// `limit`, then an LF. False leaves the value unread.
bool take_count(Cursor& c, int64_t limit, int64_t& value, RunStatus malformed,
                RunStatus too_large) {
    const size_t start = c.pos;
    if (!c.at_digit()) {
        return c.fail(malformed, start);
    }
    value = 0;
    bool over = false;
    while (c.at_digit()) {
        value = value * 10 + (c.text[c.pos] - '0');
        over = over || value > limit;
        if (over) {
            // Pinning the value at limit + 1 keeps value * 10 + 9 far inside int64_t however many
            // digits follow.
            value = limit + 1;  // stays small: the digits go on being checked
        }
        ++c.pos;
    }
    // Checked after all digits are taken, so "007" is malformed. The order is leading zero, then
    // the LF, then the size: a huge count without its LF is malformed rather than too large.
    if (c.text[start] == '0' && c.pos - start > 1) {
        return c.fail(malformed, start);
    }
    if (!c.take("\n")) {
        return c.fail(malformed, c.pos);
    }
    if (over) {
        return c.fail(too_large, start);
    }
    return true;
}

// A signed 32-bit decimal as the writer writes it: an optional '-', no
// leading zeros, no "-0", no '+'.
bool take_signed(Cursor& c, int32_t& value) {
    const size_t start = c.pos;
    const bool negative = c.take("-");
    const size_t digits = c.pos;
    int64_t magnitude = 0;
    // At most 11 digits go into magnitude, which keeps it far inside int64_t; a 12th digit is
    // caught by at_digit below. "-2147483648" passes as INT32_MIN, "2147483648" fails.
    while (c.at_digit() && c.pos - digits < 11) {
        magnitude = magnitude * 10 + (c.text[c.pos] - '0');
        ++c.pos;
    }
    const size_t count = c.pos - digits;
    const bool leading_zero = count > 1 && c.text[digits] == '0';
    const int64_t v = negative ? -magnitude : magnitude;
    if (count == 0 || count > 10 || leading_zero || (negative && magnitude == 0) || c.at_digit() ||
        v < INT32_MIN || v > INT32_MAX) {
        // Every fault of the number is reported at its start, the '-' included.
        return c.fail(RUN_BAD_END, start);
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool take_hex8(Cursor& c, uint32_t& value) {
    const size_t start = c.pos;
    value = 0;
    // Exactly eight lowercase hex digits; an uppercase digit or a short text fails at the first
    // digit. What follows is left to the next take_word.
    for (int k = 0; k < 8; ++k) {
        if (c.pos >= c.text.size()) {
            return c.fail(RUN_BAD_END, start);
        }
        const char ch = c.text[c.pos];
        uint32_t nibble = 0;
        if (ch >= '0' && ch <= '9') {
            nibble = static_cast<uint32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            nibble = static_cast<uint32_t>(ch - 'a' + 10);
        } else {
            return c.fail(RUN_BAD_END, start);
        }
        value = value << 4 | nibble;
        ++c.pos;
    }
    return true;
}

bool take_word(Cursor& c, std::string_view word) {
    // A missing word is reported where it should have begun.
    return c.take(word) || c.fail(RUN_BAD_END, c.pos);
}

bool take_end_line(Cursor& c, RunEnd& end) {
    // The && chain stops at the first part that fails, so its fault is the one recorded; the parts
    // follow the order in which run_file_text writes the fields.
    return take_word(c, "end score ") && take_signed(c, end.score) && take_word(c, " car ") &&
           take_signed(c, end.car_x) && take_word(c, " ") && take_signed(c, end.car_y) &&
           take_word(c, " ") && take_signed(c, end.car_direction) && take_word(c, " ") &&
           take_signed(c, end.car_anim_frame) && take_word(c, " projectile ") &&
           take_signed(c, end.projectile_life) && take_word(c, " ") &&
           take_signed(c, end.projectile_x) && take_word(c, " ") &&
           take_signed(c, end.projectile_y) && take_word(c, " ") &&
           take_signed(c, end.projectile_direction) && take_word(c, " level-crc32 ") &&
           take_hex8(c, end.level_crc32) && take_word(c, "\n");
}

// The frame lines up to the end line: letters only, 80 to a line but the
// last. Faults of the letters themselves come first, then a missing end
// line, then the count, then the layout.
bool take_letters(Cursor& c, int64_t frames, size_t frames_at, std::string& letters) {
    // The first layout fault is remembered and only reported after the letter, end and count
    // checks have passed.
    size_t layout_fault = std::string_view::npos;
    bool short_line_seen = false;
    // Each pass starts at a line's first byte; a line beginning "end" ends the letters, and a line
    // beginning with any other non-letter fails as RUN_BAD_LETTER.
    while (c.pos < c.text.size() && c.text.substr(c.pos, END_KEY.size()) != END_KEY) {
        const size_t line_start = c.pos;
        while (c.pos < c.text.size() && c.text[c.pos] != '\n') {
            if (LETTER_BITS[static_cast<uint8_t>(c.text[c.pos])] < 0) {
                return c.fail(RUN_BAD_LETTER, c.pos);
            }
            ++c.pos;
        }
        const size_t length = c.pos - line_start;
        // Checked line by line, so letters never grows past RUN_MAX_FRAMES whatever the text
        // holds; the fault points at the frames count.
        if (letters.size() + length > static_cast<size_t>(RUN_MAX_FRAMES)) {
            return c.fail(RUN_FRAME_COUNT, frames_at);
        }
        letters.append(c.text.substr(line_start, length));
        const bool full = length == static_cast<size_t>(RUN_LETTERS_PER_LINE);
        // A line breaks the layout when it is empty, longer than 80, or follows a shorter line:
        // lines of 80, 79, 80 fault at the third, while a short last line is allowed because
        // short_line_seen is set only afterwards.
        if (layout_fault == std::string_view::npos &&
            (length == 0 || length > static_cast<size_t>(RUN_LETTERS_PER_LINE) ||
             short_line_seen)) {
            layout_fault = line_start;
        }
        short_line_seen = short_line_seen || !full;
        if (c.pos < c.text.size()) {
            ++c.pos;  // the LF
        }
    }
    // The text ran out, or its last line had no LF, before a line starting "end".
    if (c.pos >= c.text.size()) {
        return c.fail(RUN_NO_END, c.text.size());
    }
    if (static_cast<int64_t>(letters.size()) != frames) {
        return c.fail(RUN_FRAME_COUNT, frames_at);
    }
    if (layout_fault != std::string_view::npos) {
        return c.fail(RUN_FRAME_LINES, layout_fault);
    }
    return true;
}

RunPlace place_of(std::string_view text, size_t offset) {
    RunPlace place{1, 1};
    size_t line_start = 0;
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++place.line;
            line_start = k + 1;
        }
    }
    place.column = static_cast<int64_t>(offset - line_start) + 1;
    return place;
}

bool take_run(Cursor& c, RunFile& run) {
    // Tested before the first line so that an editor's mark gets its own status rather than
    // RUN_NOT_A_RUN.
    if (c.text.starts_with("\xEF\xBB\xBF")) {
        return c.fail(RUN_BYTE_ORDER_MARK, 0);
    }
    // The first 16 bytes against the first line with CR before its LF; the fault points at offset
    // 14, column 15, where the CR stands.
    if (c.text.substr(0, FIRST_LINE.size() + 1) == "carblast run 1\r\n") {
        return c.fail(RUN_CR_LF, FIRST_LINE.size() - 1);
    }
    if (!c.take(FIRST_LINE)) {
        return c.fail(RUN_NOT_A_RUN, 0);
    }
    if (!c.take(LEVEL_KEY)) {
        return c.fail(RUN_BAD_LEVEL_LINE, c.pos);
    }
    int64_t level_bytes = 0;
    if (!take_count(c, static_cast<int64_t>(RUN_MAX_LEVEL_BYTES), level_bytes, RUN_BAD_LEVEL_LINE,
                    RUN_LEVEL_TOO_LARGE)) {
        return false;
    }
    const size_t level_start = c.pos;
    const auto level_size = static_cast<size_t>(level_bytes);
    // take_count consumed through an LF, so pos never exceeds the size and this subtraction cannot
    // wrap.
    if (c.text.size() - level_start < level_size) {
        return c.fail(RUN_LEVEL_LENGTH, c.text.size());
    }
    c.pos += level_size;
    if (!c.take("\n") || !c.take(FRAMES_KEY)) {
        // The level's bytes are not examined and may hold LFs; its stated length alone locates the
        // frames line.
        return c.fail(RUN_LEVEL_LENGTH, level_start + level_size);
    }
    const size_t frames_at = c.pos;
    int64_t frames = 0;
    if (!take_count(c, RUN_MAX_FRAMES, frames, RUN_BAD_FRAMES_LINE, RUN_TOO_MANY_FRAMES)) {
        return false;
    }
    // frames is at most RUN_MAX_FRAMES here, so the reservation is bounded.
    run.letters.reserve(static_cast<size_t>(frames));
    if (!take_letters(c, frames, frames_at, run.letters) || !take_end_line(c, run.end)) {
        return false;
    }
    if (c.pos != c.text.size()) {
        return c.fail(RUN_AFTER_END, c.pos);
    }
    // The level is copied only once the whole text has been accepted.
    run.level.assign(c.text.substr(level_start, level_size));
    return true;
}

}  // namespace

int32_t run_letter_bits(char letter) {
    return LETTER_BITS[static_cast<uint8_t>(letter)];
}

std::string run_file_text(std::string_view level, std::string_view letters, const RunEnd& end) {
    std::string out;
    // One LF per 80 letters, plus room for the four other lines.
    out.reserve(level.size() + letters.size() + letters.size() / RUN_LETTERS_PER_LINE + 256);
    out += FIRST_LINE;
    out += LEVEL_KEY;
    append_number(out, static_cast<int64_t>(level.size()));
    out += '\n';
    out += level;
    out += '\n';
    out += FRAMES_KEY;
    append_number(out, static_cast<int64_t>(letters.size()));
    out += '\n';
    // The last line takes whatever is left; with no letters no frame line is written and the end
    // line follows "frames 0" directly, which take_letters accepts.
    for (size_t k = 0; k < letters.size(); k += RUN_LETTERS_PER_LINE) {
        out += letters.substr(k, RUN_LETTERS_PER_LINE);
        out += '\n';
    }
    // Each field is its prefix then its decimal, in the order take_end_line expects.
    const auto field = [&out](const char* before, int32_t value) {
        out += before;
        append_number(out, value);
    };
    field("end score ", end.score);
    field(" car ", end.car_x);
    field(" ", end.car_y);
    field(" ", end.car_direction);
    field(" ", end.car_anim_frame);
    field(" projectile ", end.projectile_life);
    field(" ", end.projectile_x);
    field(" ", end.projectile_y);
    field(" ", end.projectile_direction);
    out += " level-crc32 ";
    append_hex8(out, end.level_crc32);
    out += '\n';
    return out;
}

RunStatus read_run_file(std::string_view text, RunFile& run, RunPlace& place) {
    run = RunFile{};
    place = RunPlace{0, 0};
    // Refused before any parsing, so place stays 0, 0.
    if (text.size() > RUN_MAX_FILE_BYTES) {
        return RUN_TOO_LARGE;
    }
    Cursor c{text};
    if (!take_run(c, run)) {
        // Cleared again because take_run may have filled letters or part of the end before
        // failing.
        run = RunFile{};
        place = place_of(text, c.fault_at);
        return c.status;
    }
    return RUN_OK;
}

std::string run_end_difference(const RunEnd& reached, const RunEnd& recorded) {
    const struct {
        const char* name;
        int32_t reached;
        int32_t recorded;
    } fields[] = {
        {"score", reached.score, recorded.score},
        {"car x", reached.car_x, recorded.car_x},
        {"car y", reached.car_y, recorded.car_y},
        {"car direction", reached.car_direction, recorded.car_direction},
        {"car anim_frame", reached.car_anim_frame, recorded.car_anim_frame},
        {"projectile life", reached.projectile_life, recorded.projectile_life},
        {"projectile x", reached.projectile_x, recorded.projectile_x},
        {"projectile y", reached.projectile_y, recorded.projectile_y},
        {"projectile direction", reached.projectile_direction, recorded.projectile_direction},
    };
    // Reports only the first field that differs, in end-line order; the CRC-32 is compared last
    // and given in hex.
    for (const auto& f : fields) {
        if (f.reached != f.recorded) {
            return std::string(f.name) + " is " + std::to_string(f.reached) +
                   " where the run says " + std::to_string(f.recorded);
        }
    }
    if (reached.level_crc32 != recorded.level_crc32) {
        std::string out = "level-crc32 is ";
        append_hex8(out, reached.level_crc32);
        out += " where the run says ";
        append_hex8(out, recorded.level_crc32);
        return out;
    }
    return "";
}

const char* run_status_message(RunStatus status) {
    switch (status) {
        case RUN_OK:
            return "The run is whole.";
        case RUN_TOO_LARGE:
            return "This run is larger than 2 MiB, more than any run of 24 hours, so it is not "
                   "opened.";
        case RUN_NOT_A_RUN:
            return "This is not a run: a run's first line is \"carblast run 1\".";
        case RUN_CR_LF:
            return "This run's lines end in CR LF; a run's lines end in LF alone, so it was "
                   "changed on the way.";
        case RUN_BYTE_ORDER_MARK:
            return "This run starts with a byte order mark that an editor put there; a run "
                   "starts with \"carblast run 1\", so it was changed on the way.";
        case RUN_BAD_LEVEL_LINE:
            return "This run's second line is not \"level\" and the level's length in bytes.";
        case RUN_LEVEL_TOO_LARGE:
            return "This run's level is larger than 1 MiB, far more than any level, so it is "
                   "not opened.";
        case RUN_LEVEL_LENGTH:
            return "This run's level is not as long as its \"level\" line says: the \"frames\" "
                   "line does not follow it.";
        case RUN_BAD_FRAMES_LINE:
            return "This run's \"frames\" line does not hold a number of frames.";
        case RUN_TOO_MANY_FRAMES:
            return "This run is longer than 24 hours (864,000 frames), the longest a run may be.";
        case RUN_BAD_LETTER:
            return "This run holds a character that is not a frame letter.";
        case RUN_NO_END:
            return "This run has no end line: it was cut short.";
        case RUN_FRAME_COUNT:
            return "This run's frame letters do not number what its \"frames\" line says.";
        case RUN_FRAME_LINES:
            return "This run's frame letters are not written 80 to a line.";
        case RUN_BAD_END:
            return "This run's end line is not in the form of one.";
        case RUN_AFTER_END:
            // Shares the final return, which also answers any value outside the enum.
            break;
    }
    return "This run goes on after its end line.";
}

uint32_t run_crc32(std::string_view bytes) {
    // Starts from all ones and flips all bits at the end, one table lookup per byte; empty bytes
    // give 0.
    uint32_t c = 0xFFFFFFFFU;
    for (const char b : bytes) {
        c = CRC_TABLE[(c ^ static_cast<uint8_t>(b)) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

uint32_t level_crc32(const LevelMap& level) {
    // The CRC-32 of the bytes that level_file_text produces for the level.
    return run_crc32(level_file_text(level));
}
