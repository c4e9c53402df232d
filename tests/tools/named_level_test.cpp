// The levels a person names: a file or a link on the command line, a file
// or a text dropped onto the window; what is played and what is refused.
#include "program/named_level.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "data/data_files.h"
#include "data/link_codec.h"

namespace {

class NamedLevelTest : public DataFilesTest {
  protected:
    std::string link_of(const std::string& bytes) {
        std::string payload;
        EXPECT_TRUE(link_encode(bytes, payload));
        return payload;
    }
};

TEST_F(NamedLevelTest, ArgumentsThatPlay) {
    const std::string bytes = "1,2,3\n4,5\n";
    const std::string file = write_file("friend.dat", bytes);
    const std::string payload = link_of(bytes);
    const struct {
        std::string argument;
        const char* title;
    } cases[] = {
        {file, "friend.dat"},
        {"https://example.org/carblast.html#level=" + payload, SHARED_LEVEL_TITLE},
        {"#level=" + payload, SHARED_LEVEL_TITLE},
        {"level=" + payload, SHARED_LEVEL_TITLE},
        {payload, SHARED_LEVEL_TITLE},
    };
    for (const auto& c : cases) {
        NamedLevel level;
        std::string sentence;
        ASSERT_TRUE(level_from_argument(c.argument.c_str(), level, sentence))
            << c.argument << ": " << sentence;
        EXPECT_EQ(level.bytes, bytes) << c.argument;
        EXPECT_EQ(level.title, c.title);
        EXPECT_TRUE(sentence.empty());
    }
}

TEST_F(NamedLevelTest, ArgumentsThatAreRefusedWithOneSentence) {
    const std::string folder = (folder_ / "a_folder").string();
    mkdir(folder.c_str(), 0755);
    const std::string big = write_file("big.dat", std::string(NAMED_LEVEL_MAX_BYTES + 1, '1'));
    const std::string missing = missing_file();
    const std::string fifo = (folder_ / "fifo").string();
    mkfifo(fifo.c_str(), 0600);
    const struct {
        std::string argument;
        std::string sentence;
    } cases[] = {
        {missing, missing + ": no such file"},
        {"abcd", "abcd: no such file, and no level link either"},
        {"", "the LEVEL is empty: name a level file or give a level link"},
        {folder, folder + ": a folder, not a file, so it holds no level"},
        {fifo, fifo + ": not a regular file, so it holds no level"},
        {big, big + ": larger than 1 MiB, far more than any level (a level file is about 10 KiB)"},
        {"#level=ab!", level_link_message(LINK_NOT_BASE64URL)},
        {"https://example.org/c.html#level=AAAA", level_link_message(LINK_NOT_DEFLATE)},
    };
    for (const auto& c : cases) {
        NamedLevel level;
        level.bytes = "left over";
        std::string sentence;
        EXPECT_FALSE(level_from_argument(c.argument.c_str(), level, sentence)) << c.argument;
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_TRUE(level.bytes.empty());
    }
}

TEST_F(NamedLevelTest, AVeryLongPayloadIsALinkNotATooLongFileName) {
    std::string bytes;
    uint32_t seed = 12345;
    for (int32_t k = 0; k < 4800; ++k) {
        seed = seed * 1103515245U + 12345U;
        bytes += std::to_string(seed >> 16) + ",";
    }
    const std::string payload = link_of(bytes);
    ASSERT_GT(payload.size(), 300U);
    NamedLevel level;
    std::string sentence;
    ASSERT_TRUE(level_from_argument(payload.c_str(), level, sentence)) << sentence;
    EXPECT_EQ(level.bytes, bytes);
}

TEST_F(NamedLevelTest, DroppedTexts) {
    const std::string bytes = "7,7\n";
    NamedLevel level;
    std::string sentence;
    ASSERT_TRUE(level_from_link_text(
        "  https://example.org/carblast.html#level=" + link_of(bytes) + "\r\n", level, sentence))
        << sentence;
    EXPECT_EQ(level.bytes, bytes);
    EXPECT_EQ(level.title, SHARED_LEVEL_TITLE);
    EXPECT_FALSE(level_from_link_text("just some words", level, sentence));
    EXPECT_EQ(sentence, "This text holds no level link.");
    EXPECT_FALSE(level_from_link_text("", level, sentence));
    EXPECT_FALSE(level_from_link_text("#level=%%", level, sentence));
    EXPECT_EQ(sentence, level_link_message(LINK_NOT_BASE64URL));
}

}  // namespace
