// The levels a person names: a file or a link on the command line, a file
// or a text dropped onto the window; what is played and what is refused.
#include "program/named_level.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "data/data_files.h"
#include "data/link_codec.h"
#include "data/run_file.h"

namespace {

// Uses DataFilesTest's write_file, missing_file and folder_ to lay out real files in the fixture's
// folder, so each case names an actual path whose last part is the title the case expects.
class NamedLevelTest : public DataFilesTest {
  protected:
    // Turns bytes into a link payload with link_encode; EXPECT_TRUE rather than ASSERT reports a
    // failed encoding and lets the test go on with whatever payload then holds.
    std::string link_of(const std::string& bytes) {
        std::string payload;
        EXPECT_TRUE(link_encode(bytes, payload));
        return payload;
    }

    // A small run: two frames on a level of two numbers.
    static std::string a_run() {
        // The level "1,2\n" and letters "AQ" given here are exactly what RunsAreToBeWatched checks
        // in level.run.level and level.run.letters, so changing either here means changing those
        // expectations too.
        return run_file_text("1,2\n", "AQ", RunEnd{3, 4, 5, 1, 0, 0, 0, 0, 0, 0x1234abcdU});
    }
};

// One set of level bytes is reached six ways: a file, a full address, the fragment, the fragment
// without its #, the bare payload, and a text file holding the address; only files give their own
// name as the title, every bare link form gives SHARED_LEVEL_TITLE.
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
        // A link saved in a file, as a chat's text: the level it holds.
        {write_file("friend-link.txt", "https://example.org/carblast.html#level=" + payload + "\n"),
         "friend-link.txt"},
    };
    // Each case starts from a fresh NamedLevel and sentence, so a success has to leave sentence
    // empty and is_run false on its own rather than by carrying them over.
    for (const auto& c : cases) {
        NamedLevel level;
        std::string sentence;
        // ASSERT stops at the first case that fails and prints its argument with the sentence it
        // got, since the checks after it would only repeat that failure.
        ASSERT_TRUE(level_from_argument(c.argument.c_str(), level, sentence))
            << c.argument << ": " << sentence;
        EXPECT_EQ(level.bytes, bytes) << c.argument;
        EXPECT_EQ(level.title, c.title);
        EXPECT_TRUE(sentence.empty());
        EXPECT_FALSE(level.is_run);
    }
}

// A run wherever a level goes is watched, not played as a level's numbers.
TEST_F(NamedLevelTest, RunsAreToBeWatched) {
    // The same run is reached as a .run file, as a text file holding #run= with a CR LF ending,
    // and in every link form; as with levels, only files give their names as titles.
    const std::string run = a_run();
    const std::string payload = link_of(run);
    const struct {
        std::string argument;
        const char* title;
    } cases[] = {
        {write_file("friend.run", run), "friend.run"},
        {write_file("friend-run.txt", "#run=" + payload + "\r\n"), "friend-run.txt"},
        {"https://example.org/carblast.html#run=" + payload, RUN_LINK_TITLE},
        {"#run=" + payload, RUN_LINK_TITLE},
        {"run=" + payload, RUN_LINK_TITLE},
        // A bare payload is a run when the bytes it holds are.
        {payload, RUN_LINK_TITLE},
    };
    for (const auto& c : cases) {
        NamedLevel level;
        std::string sentence;
        ASSERT_TRUE(level_from_argument(c.argument.c_str(), level, sentence))
            << c.argument << ": " << sentence;
        EXPECT_TRUE(level.is_run) << c.argument;
        // bytes holds the run file's whole text while run holds its parsed parts, so both are
        // checked against what a_run built.
        EXPECT_EQ(level.bytes, run) << c.argument;
        EXPECT_EQ(level.run.level, "1,2\n");
        EXPECT_EQ(level.run.letters, "AQ");
        EXPECT_EQ(level.title, c.title);
    }
    // Dropped, the run goes on as its file's text, which no level starts with.
    std::string bytes;
    std::string title;
    std::string sentence;
    // The leading space and trailing newline show that dropped text is trimmed before its link is
    // looked for.
    ASSERT_TRUE(read_dropped_level(" https://example.org/carblast.html#run=" + payload + "\n",
                                   false, bytes, title, sentence))
        << sentence;
    EXPECT_EQ(bytes, run);
    EXPECT_EQ(title, RUN_LINK_TITLE);
    EXPECT_TRUE(bytes.starts_with(RUN_FIRST_LINE));
}

// Every refusal returns false with exactly one sentence, which starts with the argument as given,
// or with "the level link" or "the run link" when the argument was a link.
TEST_F(NamedLevelTest, ArgumentsThatAreRefusedWithOneSentence) {
    const std::string folder = (folder_ / "a_folder").string();
    mkdir(folder.c_str(), 0755);
    // One byte over NAMED_LEVEL_MAX_BYTES; the expected sentence spells the limit as 1 MiB, so
    // changing the constant means changing that sentence too.
    const std::string big = write_file("big.dat", std::string(NAMED_LEVEL_MAX_BYTES + 1, '1'));
    const std::string missing = missing_file();
    const std::string fifo = (folder_ / "fifo").string();
    // A FIFO with no writer: opened for reading without O_NONBLOCK it would wait for one, so the
    // test would hang if the refusal needed such an open.
    mkfifo(fifo.c_str(), 0600);
    using namespace std::string_literals;
    // The s suffix makes these std::string literals keep their NUL bytes; a plain C string would
    // end at the first NUL.
    const std::string png = write_file("shot.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s);
    const std::string binary = write_file("level.bin", "1,2\0,3\n"s);
    // The literal is split so that \0 ends before the next character: written as one piece, \0
    // followed by 2 would read as the octal escape \02.
    const std::string utf16 = write_file("utf16.dat",
                                         "1\0,\0"
                                         "2\0\n\0"s);
    // Split for the same reason: \xFE followed by 1 would read as a single longer hex escape.
    const std::string utf16_bom = write_file("bom.dat",
                                             "\xFF\xFE"
                                             "1\0,\0"
                                             "2\0"s);
    // The second line here is "levels 3", so the reader stops at 2:1; crlf_run's first line,
    // "carblast run 1", is 14 characters long, so its CR sits at column 15 and the place is 1:15.
    const std::string bad_run = write_file("bad.run", "carblast run 1\nlevels 3\n");
    const std::string crlf_run = write_file("crlf.run", "carblast run 1\r\nlevel 3\r\n");
    // Where a file gives its path, link cases say "the level link" or "the run link"; a run link
    // whose decoded text is refused adds "(the run it holds)" before the run reader's line and
    // column.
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
        // What carblast does not read says what it is.
        {png, png + ": a PNG picture, which carblast does not read"},
        {binary, binary + ": binary data (it holds NUL bytes), which carblast does not read"},
        {utf16, utf16 + ": saved as UTF-16; save it as UTF-8 or ASCII"},
        {utf16_bom, utf16_bom + ": saved as UTF-16; save it as UTF-8 or ASCII"},
        {"#level=" + link_of("\x89PNG\r\n\x1A\n"),
         "the level link: a PNG picture, which carblast does not read"},
        // A run that is refused gives the run reader's place and sentence.
        {bad_run, bad_run + ":2:1: " + run_status_message(RUN_BAD_LEVEL_LINE)},
        {crlf_run, crlf_run + ":1:15: " + run_status_message(RUN_CR_LF)},
        {"#run=AAAA", std::string("the run link: ") + run_link_message(LINK_NOT_DEFLATE)},
        {"#run=" + link_of("carblast run 1\n"),
         "the run link (the run it holds):2:1: " +
             std::string(run_status_message(RUN_BAD_LEVEL_LINE))},
    };
    for (const auto& c : cases) {
        NamedLevel level;
        // Filled beforehand so that the check below proves a refusal clears bytes, rather than
        // only leaving an already empty string untouched.
        level.bytes = "left over";
        std::string sentence;
        EXPECT_FALSE(level_from_argument(c.argument.c_str(), level, sentence)) << c.argument;
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_TRUE(level.bytes.empty());
        EXPECT_FALSE(level.is_run);
    }
}

TEST_F(NamedLevelTest, AVeryLongPayloadIsALinkNotATooLongFileName) {
    std::string bytes;
    uint32_t seed = 12345;
    // 4800 values from a linear congruential step, each seed >> 16 and so between 0 and 65535,
    // give bytes that compress poorly; the payload is then over 300 characters, longer than the
    // 255 bytes most file systems allow in one name, and it must still be read as a link.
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

// level_from_link_text takes text as it is dropped on the window: spaces and a CR LF around a link
// are allowed, text without a link gets its own fixed sentence, and a run's whole file text is
// taken as a run.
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
    // Empty text is refused; its sentence is not checked here.
    EXPECT_FALSE(level_from_link_text("", level, sentence));
    // %% lies outside the base64url alphabet that LINK_NOT_BASE64URL names; the run form of the
    // same fault below gets "the run link: " before run_link_message's words, which the level form
    // does not.
    EXPECT_FALSE(level_from_link_text("#level=%%", level, sentence));
    EXPECT_EQ(sentence, level_link_message(LINK_NOT_BASE64URL));
    // A run's own text, dragged from an editor.
    ASSERT_TRUE(level_from_link_text(a_run(), level, sentence)) << sentence;
    EXPECT_TRUE(level.is_run);
    EXPECT_FALSE(level_from_link_text("#run=%%", level, sentence));
    EXPECT_EQ(sentence, std::string("the run link: ") + run_link_message(LINK_NOT_BASE64URL));
}

}  // namespace
