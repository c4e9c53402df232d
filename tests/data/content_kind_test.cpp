// What a file's bytes or a text hold, judged before anything reads them.
#include "data/content_kind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

constexpr const char* NOT_READ = "which carblast does not read";

TEST(ContentKind, EachKindByItsBytes) {
    const struct {
        std::string bytes;
        ContentKind kind;
        const char* sentence_holds;  // a part of the sentence; "" for none
    } cases[] = {
        {"1,2,3\n4,5\n", CONTENT_LEVEL, ""},
        {"", CONTENT_LEVEL, ""},
        // One byte, or an odd last byte, is no UTF-16 text.
        {"7", CONTENT_LEVEL, ""},
        // A bare payload cannot be told from a level by its bytes.
        {"A2c_-9", CONTENT_LEVEL, ""},
        {"https://example.org/carblast.html#level=AAAA", CONTENT_LEVEL_LINK, ""},
        {"level=AAAA\n", CONTENT_LEVEL_LINK, ""},
        {"https://example.org/carblast.html#run=AAAA\r\n", CONTENT_RUN_LINK, ""},
        {"run=AAAA", CONTENT_RUN_LINK, ""},
        // The run reader names a byte order mark, CR LF and another version.
        {"carblast run 1\nlevel 0\n", CONTENT_RUN, ""},
        {"\xEF\xBB\xBF"
         "carblast run 1\n",
         CONTENT_RUN, ""},
        {"carblast run 1\r\n", CONTENT_RUN, ""},
        {"carblast run 2\n", CONTENT_RUN, ""},
        // A run holds its level, and a level link in a run is still a run.
        {"carblast run 1\nlevel 9\n#level=AAA", CONTENT_RUN, ""},
        {"carblast level 1\n", CONTENT_LEVEL, ""},
        {"\xFF\xFE"
         "1\0,\0"s,
         CONTENT_UTF16, "saved as UTF-16; save it as UTF-8 or ASCII"},
        {"\xFE\xFF\0"
         "1"s,
         CONTENT_UTF16, "saved as UTF-16"},
        {"1\0,\0"
         "2\0\n\0"s,
         CONTENT_UTF16, "saved as UTF-16"},
        {"\0"
         "1\0,\0"
         "2"s,
         CONTENT_UTF16, "saved as UTF-16"},
        // A run saved as UTF-16 is a UTF-16 text too.
        {"c\0a\0r\0b\0l\0a\0s\0t\0 \0r\0u\0n\0"s, CONTENT_UTF16, "saved as UTF-16"},
        // Mostly UTF-16-like, but a pair breaks the pattern: other bytes.
        {"1\0,\0\0\0"s, CONTENT_FOREIGN, "binary data (it holds NUL bytes)"},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, CONTENT_FOREIGN, "a PNG picture"},
        {"GIF89a\x01\0"s, CONTENT_FOREIGN, "a GIF picture"},
        {"\xFF\xD8\xFF\xE0", CONTENT_FOREIGN, "a JPEG picture"},
        {"PK\x03\x04", CONTENT_FOREIGN, "a ZIP archive"},
        {"\x1F\x8B\x08", CONTENT_FOREIGN, "a gzip archive"},
        {"%PDF-1.7\n", CONTENT_FOREIGN, "a PDF document"},
        {"\x7F"
         "ELF\x02\x01"s,
         CONTENT_FOREIGN, "a program"},
        {"1,2\0,3"s, CONTENT_FOREIGN, "binary data (it holds NUL bytes)"},
        // NUL anywhere, even far after a link's key: no text.
        {"#run=AAAA"s + std::string(100, ' ') + "\0"s, CONTENT_FOREIGN, "binary data"},
    };
    for (const auto& c : cases) {
        const Content content = judge_content(c.bytes);
        EXPECT_EQ(content.kind, c.kind) << testing::PrintToString(c.bytes);
        EXPECT_NE(std::string(content.sentence).find(c.sentence_holds), std::string::npos)
            << testing::PrintToString(c.bytes) << ": " << content.sentence;
        EXPECT_EQ(content_refused(content), *c.sentence_holds != '\0')
            << testing::PrintToString(c.bytes);
        if (content.kind == CONTENT_FOREIGN) {
            EXPECT_NE(std::string(content.sentence).find(NOT_READ), std::string::npos);
        }
    }
}

TEST(ContentKind, TheShippedFilesAreWhatTheyAre) {
    const struct {
        const char* path;
        ContentKind kind;
    } cases[] = {
        {CARBLAST_SOURCE_DIR "/dat/map/lev1.dat", CONTENT_LEVEL},
        {CARBLAST_SOURCE_DIR "/dat/font.dat", CONTENT_LEVEL},
        {CARBLAST_SOURCE_DIR "/tools/screenshot.run", CONTENT_RUN},
        {CARBLAST_SOURCE_DIR "/docs/screenshot.png", CONTENT_FOREIGN},
    };
    for (const auto& c : cases) {
        std::ifstream in(c.path, std::ios::binary);
        ASSERT_TRUE(in) << c.path;
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(judge_content(bytes.str()).kind, c.kind) << c.path;
    }
}

TEST(ContentKind, ARefusalNamesWhatItRefuses) {
    EXPECT_EQ(content_refusal("a.png", judge_content("\x89PNG\r\n\x1A\n")),
              "a.png: a PNG picture, which carblast does not read");
}

}  // namespace
