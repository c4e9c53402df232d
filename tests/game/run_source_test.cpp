// Where a run comes from: a file is judged as a run file, even cut to its
// first bytes, and a link as a link.
#include "program/run_source.h"

#include <gtest/gtest.h>

#include <string>

#include "data/link_codec.h"
#include "game_test_support.h"

namespace {

TEST(RunSource, AFileIsJudgedAsARunAndALinkAsALink) {
    const ScratchDir dir;
    std::string link_payload;
    ASSERT_TRUE(link_encode("carblast run 1\n", link_payload));
    const struct {
        const char* name;
        std::string text;
        std::string sentence;  // what the message ends with
    } cases[] = {
        {"cut to 5 bytes", "carbl", run_status_message(RUN_NOT_A_RUN)},
        {"cut to 8 bytes", "carblast", run_status_message(RUN_NOT_A_RUN)},
        {"cut after its first line", "carblast run 1\n", run_status_message(RUN_BAD_LEVEL_LINE)},
        {"empty", "", run_status_message(RUN_NOT_A_RUN)},
        {"with a byte order mark",
         "\xEF\xBB\xBF"
         "carblast run 1\n",
         run_status_message(RUN_BYTE_ORDER_MARK)},
        {"a damaged link", "#run=AAAA", run_link_message(LINK_NOT_DEFLATE)},
        {"a link to a cut run", "#run=" + link_payload, run_status_message(RUN_BAD_LEVEL_LINE)},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ".run";
        dir.write(name, c.text);
        const std::string path = (dir.path() / name).string();
        RunFile run;
        std::string message;
        EXPECT_FALSE(load_run(path, run, message)) << c.name;
        EXPECT_TRUE(message.ends_with(c.sentence)) << c.name << ": " << message;
    }
}

}  // namespace
