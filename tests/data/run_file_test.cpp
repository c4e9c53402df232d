// The run file: the golden vectors (what the reader takes and what it
// refuses, the letters, the CRC-32), the writer's form, and the limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/level_map.h"
#include "data/run_file.h"

namespace {

// Reads the file as raw bytes with no newline translation, so a CR in the vectors reaches the
// reader as written. A file that cannot be opened gives an empty string, and so no blocks.
std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The escapes of the vectors file: \n, \r, \\ and \xHH.
std::string unescape(std::string_view t) {
    // A backslash that ends the string is kept as written. An \x with fewer than two characters
    // after it falls to the last branch and leaves a plain x. Any other escaped character stands
    // for itself, so "a\x41\\" becomes a, A and one backslash.
    std::string out;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k] != '\\' || k + 1 >= t.size()) {
            out += t[k];
            continue;
        }
        const char e = t[++k];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 'x' && k + 2 < t.size()) {
            out += static_cast<char>(std::stoi(std::string(t.substr(k + 1, 2)), nullptr, 16));
            k += 2;
        } else {
            out += e;
        }
    }
    return out;
}

// One group of lines in the vectors file, ended by a blank line; its first line gives the kind and
// the name.
struct Block {
    std::string kind;  // accept, refuse, sentences, letters, crc
    std::string name;
    std::string text;  // the joined text lines
    // A multimap, so a key may repeat, as in the many lines of a sentences or letters block;
    // field() reads a single entry for a key.
    std::multimap<std::string, std::string> fields;
};

// Lines starting with # are skipped without closing the block. Text lines are unescaped and joined
// with nothing between them, so the text's line breaks come only from \n escapes. A "text-repeat N
// piece" line appends the piece N times, which keeps a long text on one line. Every other key goes
// into fields as written, not unescaped.
std::vector<Block> read_vectors() {
    const std::string file = read_text_file(CARBLAST_SOURCE_DIR "/tests/data/run_file_vectors.txt");
    std::vector<Block> blocks;
    std::istringstream lines(file);
    // Set only right after emplace_back and cleared by a blank line before the next one, so it
    // always points at the newest block and a reallocation of blocks never leaves it stale.
    Block* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        if (line.empty()) {
            current = nullptr;
            continue;
        }
        // A line with no space is all key, with an empty rest.
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (current == nullptr) {
            current = &blocks.emplace_back(Block{key, rest, "", {}});
        } else if (key == "text") {
            current->text += unescape(rest);
        } else if (key == "text-repeat") {
            const size_t gap = rest.find(' ');
            const std::string piece = unescape(rest.substr(gap + 1));
            // A count of zero or less appends nothing.
            for (int k = std::stoi(rest.substr(0, gap)); k > 0; --k) {
                current->text += piece;
            }
        } else {
            current->fields.emplace(key, rest);
        }
    }
    return blocks;
}

// The status names that the vectors use. at() throws on an unknown name, so a misspelt status
// fails the test instead of being skipped. The refused test walks this whole map, so each status
// listed here must have a sentence.
const std::map<std::string, RunStatus>& status_names() {
    static const std::map<std::string, RunStatus> names{
        {"RUN_OK", RUN_OK},
        {"RUN_TOO_LARGE", RUN_TOO_LARGE},
        {"RUN_NOT_A_RUN", RUN_NOT_A_RUN},
        {"RUN_CR_LF", RUN_CR_LF},
        {"RUN_BYTE_ORDER_MARK", RUN_BYTE_ORDER_MARK},
        {"RUN_BAD_LEVEL_LINE", RUN_BAD_LEVEL_LINE},
        {"RUN_LEVEL_TOO_LARGE", RUN_LEVEL_TOO_LARGE},
        {"RUN_LEVEL_LENGTH", RUN_LEVEL_LENGTH},
        {"RUN_BAD_FRAMES_LINE", RUN_BAD_FRAMES_LINE},
        {"RUN_TOO_MANY_FRAMES", RUN_TOO_MANY_FRAMES},
        {"RUN_BAD_LETTER", RUN_BAD_LETTER},
        {"RUN_NO_END", RUN_NO_END},
        {"RUN_FRAME_COUNT", RUN_FRAME_COUNT},
        {"RUN_FRAME_LINES", RUN_FRAME_LINES},
        {"RUN_BAD_END", RUN_BAD_END},
        {"RUN_AFTER_END", RUN_AFTER_END},
    };
    return names;
}

// A missing key gives an empty string, so an accept block with no level line expects an empty
// level.
std::string field(const Block& b, const std::string& key) {
    const auto it = b.fields.find(key);
    return it == b.fields.end() ? "" : it->second;
}

// The ten end values, space-separated, with the CRC as eight lowercase hex digits, so that 255
// becomes 000000ff, in the form of the vectors' end field.
std::string end_fields(const RunEnd& e) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", e.level_crc32);
    std::ostringstream out;
    out << e.score << ' ' << e.car_x << ' ' << e.car_y << ' ' << e.car_direction << ' '
        << e.car_anim_frame << ' ' << e.projectile_life << ' ' << e.projectile_x << ' '
        << e.projectile_y << ' ' << e.projectile_direction << ' ' << crc;
    return out.str();
}

// Besides reading back the level, the letters and the end, writing them again must reproduce the
// accepted text byte for byte, so each accepted vector is also the writer's exact form.
TEST(RunFileVectors, AcceptedTextsHoldWhatTheySayAndAreWrittenSoAgain) {
    int32_t seen = 0;
    for (const Block& b : read_vectors()) {
        if (b.kind != "accept") {
            continue;
        }
        ++seen;
        RunFile run;
        RunPlace place{};
        ASSERT_EQ(read_run_file(b.text, run, place), RUN_OK)
            << b.name << " at " << place.line << ":" << place.column;
        EXPECT_EQ(run.level, unescape(field(b, "level"))) << b.name;
        EXPECT_EQ(run.letters, field(b, "frames")) << b.name;
        EXPECT_EQ(end_fields(run.end), field(b, "end")) << b.name;
        EXPECT_EQ(run_file_text(run.level, run.letters, run.end), b.text) << b.name;
    }
    // Guards against a missing or misnamed vectors file passing with no cases run.
    EXPECT_GE(seen, 5);
}

TEST(RunFileVectors, RefusedTextsGiveTheirStatusPlaceAndSentence) {
    std::map<RunStatus, std::string> sentences;
    std::vector<const Block*> refused;
    const std::vector<Block> blocks = read_vectors();
    for (const Block& b : blocks) {
        if (b.kind == "sentences") {
            for (const auto& [key, line] : b.fields) {
                // Each field of a sentences block holds "STATUS sentence"; the field's own key is
                // ignored.
                const size_t gap = line.find(' ');
                sentences[status_names().at(line.substr(0, gap))] = line.substr(gap + 1);
            }
        } else if (b.kind == "refuse") {
            refused.push_back(&b);
        }
    }
    // Every status has its sentence in the vectors, the same as the reader's.
    for (const auto& [name, status] : status_names()) {
        ASSERT_EQ(sentences.count(status), 1U) << name;
        EXPECT_EQ(sentences[status], run_status_message(status)) << name;
    }
    for (const Block* b : refused) {
        RunFile run;
        // Set to something first, so the check below shows that a refused read empties what the
        // RunFile held.
        run.level = "left over";
        RunPlace place{};
        const RunStatus status = read_run_file(b->text, run, place);
        EXPECT_EQ(status, status_names().at(field(*b, "status"))) << b->name;
        // The at field holds the place as "line column".
        EXPECT_EQ(std::to_string(place.line) + " " + std::to_string(place.column), field(*b, "at"))
            << b->name;
        EXPECT_TRUE(run.level.empty() && run.letters.empty()) << b->name;
    }
    // A floor on the number of refusal cases, so a truncated vectors file fails.
    EXPECT_GE(refused.size(), 30U);
}

TEST(RunFileVectors, LettersAndCrcs) {
    // A letters line is a letter followed by the names of its bits. "nothing" adds 0, so the
    // letter for no bits can be written too.
    const std::map<std::string, int32_t> bit_of{{"up", RUN_HELD_UP},
                                                {"down", RUN_HELD_DOWN},
                                                {"left", RUN_HELD_LEFT},
                                                {"right", RUN_HELD_RIGHT},
                                                {"ctrl-release", RUN_CTRL_RELEASE},
                                                {"nothing", 0}};
    int32_t letters = 0;
    int32_t crcs = 0;
    for (const Block& b : read_vectors()) {
        if (b.kind == "letters") {
            for (const auto& [key, line] : b.fields) {
                std::istringstream words(line);
                char letter = 0;
                words >> letter;
                int32_t bits = 0;
                for (std::string word; words >> word;) {
                    bits |= bit_of.at(word);
                }
                // Checked both ways: the letter gives its bits, and the bits give back the same
                // letter.
                EXPECT_EQ(run_letter_bits(letter), bits) << letter;
                EXPECT_EQ(run_letter(bits), letter);
                ++letters;
            }
        } else if (b.kind == "crc") {
            // The run's CRC must match both the value written in the block and zlib's crc32
            // started from 0.
            const uint32_t zlib_value =
                static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.text.data()),
                                            static_cast<uInt>(b.text.size())));
            EXPECT_EQ(run_crc32(b.text),
                      static_cast<uint32_t>(std::stoul(field(b, "value"), nullptr, 16)))
                << b.name;
            EXPECT_EQ(run_crc32(b.text), zlib_value) << b.name;
            ++crcs;
        }
    }
    EXPECT_EQ(letters, 32);
    EXPECT_GE(crcs, 3);
    // Every other byte is no letter.
    for (int32_t c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(run_letter_bits(ch) >= 0, RUN_LETTERS.find(ch) != std::string_view::npos) << c;
    }
}

// The level's CRC is that of the level written as a level file, as zlib
// computes it.
TEST(RunFile, LevelCrcIsTheCrcOfTheLevelFileText) {
    LevelMap level;
    for (int32_t k = 0; k < MAP_W * MAP_H; ++k) {
        // Every seventh cell holds INT32_MIN, written as -2147483647 - 1 because 2147483648 is no
        // int literal, so the file text holds the longest numbers.
        level.cells[static_cast<size_t>(k)] = k % 7 == 0 ? -2147483647 - 1 : k;
    }
    const std::string text = level_file_text(level);
    EXPECT_EQ(level_crc32(level),
              static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                          static_cast<uInt>(text.size()))));
}

// The longest run there can be, a 1 MiB level and 24 hours of letters, fits
// the file limit and reads back; one byte more than the limit is refused
// before anything is read.
TEST(RunFile, TheLongestRunFitsTheLimitAndMoreIsRefused) {
    const std::string level(RUN_MAX_LEVEL_BYTES, '1');
    std::string letters;
    // k % 32 cycles through every bit value from 0 to 31, so all letters appear.
    for (int64_t k = 0; k < RUN_MAX_FRAMES; ++k) {
        letters += run_letter(static_cast<int32_t>(k % 32));
    }
    // Every number at INT32_MIN and the CRC at FFFFFFFF give the widest end line.
    const RunEnd end{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
                     -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
                     -2147483647 - 1, 0xFFFFFFFFU};
    const std::string text = run_file_text(level, letters, end);
    EXPECT_LE(text.size(), RUN_MAX_FILE_BYTES);
    RunFile run;
    RunPlace place{};
    ASSERT_EQ(read_run_file(text, run, place), RUN_OK);
    EXPECT_EQ(run.letters, letters);
    EXPECT_EQ(run.level.size(), RUN_MAX_LEVEL_BYTES);

    // Newlines pad the text to exactly one byte over the limit. The result TOO_LARGE, with place 0
    // 0 and the letters emptied, shows that the size check comes before any line is parsed.
    const std::string padded = text + std::string(RUN_MAX_FILE_BYTES + 1 - text.size(), '\n');
    EXPECT_EQ(read_run_file(padded, run, place), RUN_TOO_LARGE);
    EXPECT_EQ(place.line, 0);
    EXPECT_EQ(place.column, 0);
    EXPECT_TRUE(run.letters.empty());
}

}  // namespace
