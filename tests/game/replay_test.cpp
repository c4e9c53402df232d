// carblast-replay: its script parser, how a run ends, and the program itself
// with its JSON, trace, PNG and level outputs; recorded runs played back.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/level_map.h"
#include "data/link_codec.h"
#include "data/number_list.h"
#include "data/run_file.h"
#include "game_test_support.h"
#include "gif_writer.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/shared/vga_palette.h"
#include "replay_run.h"
#include "replay_script.h"

namespace {

TEST(ReplayScript, ReadsEveryKindOfEntry) {
    const std::string text =
        "# a comment\n"
        "\n"
        "   \t \n"
        "0 press Esc\n"
        "10\trelease   Ctrl\r\n"
        "  10 repeat Up\n"
        "20 press Down\n"
        "20 press KP8\n"
        "20 press KP2\n"
        "20 press KP4\n"
        "20 press KP6\n"
        "20 release Left\n"
        "20 release Right\n"
        "30 press 0\n"
        "30 press 127\n"
        "40 pointer\n"
        "50 close\n"
        "60 focus-lost\n"
        "70 focus-gained\n"
        "80 stall 1500\n"
        "2147483647 end";
    ReplayScript script;
    ScriptError error;
    ASSERT_TRUE(parse_replay_script(text, script, error)) << error.line << ": " << error.message;
    struct Expected {
        int64_t at_ms;
        ReplayAction action;
        int32_t scan_code;
        int64_t stall_ms;
        int32_t line;
    };
    const std::vector<Expected> expected{
        {0, REPLAY_PRESS, KEY_ESC, 0, 4},      {10, REPLAY_RELEASE, KEY_CTRL, 0, 5},
        {10, REPLAY_REPEAT, KEY_UP, 0, 6},     {20, REPLAY_PRESS, KEY_DOWN, 0, 7},
        {20, REPLAY_PRESS, KEY_UP, 0, 8},      {20, REPLAY_PRESS, KEY_DOWN, 0, 9},
        {20, REPLAY_PRESS, KEY_LEFT, 0, 10},   {20, REPLAY_PRESS, KEY_RIGHT, 0, 11},
        {20, REPLAY_RELEASE, KEY_LEFT, 0, 12}, {20, REPLAY_RELEASE, KEY_RIGHT, 0, 13},
        {30, REPLAY_PRESS, 0, 0, 14},          {30, REPLAY_PRESS, 127, 0, 15},
        {40, REPLAY_POINTER, 0, 0, 16},        {50, REPLAY_CLOSE, 0, 0, 17},
        {60, REPLAY_FOCUS_LOST, 0, 0, 18},     {70, REPLAY_FOCUS_GAINED, 0, 0, 19},
        {80, REPLAY_STALL, 0, 1500, 20},       {REPLAY_MAX_MS, REPLAY_END, 0, 0, 21},
    };
    ASSERT_EQ(script.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReplayEntry& e = script.entries[i];
        EXPECT_EQ(e.at_ms, expected[i].at_ms) << "entry " << i;
        EXPECT_EQ(e.action, expected[i].action) << "entry " << i;
        EXPECT_EQ(e.scan_code, expected[i].scan_code) << "entry " << i;
        EXPECT_EQ(e.stall_ms, expected[i].stall_ms) << "entry " << i;
        EXPECT_EQ(e.line, expected[i].line) << "entry " << i;
    }
}

TEST(ReplayScript, AMalformedLineIsReportedWithItsLineAndColumn) {
    struct Case {
        const char* line;
        int32_t column;
        const char* says;
    };
    const std::vector<Case> cases{
        {"abc press Up", 1, "expected a time in milliseconds, found 'abc'"},
        {"-5 pointer", 1, "expected a time"},
        {"+5 pointer", 1, "expected a time"},
        {"1.5 pointer", 1, "expected a time"},
        {"2147483648 pointer", 1, "out of range"},
        {"99999999999999999999999 pointer", 1, "out of range"},
        {"10", 3, "missing the entry"},
        {"10 jump", 4, "unknown entry 'jump'"},
        {"10 Press Up", 4, "unknown entry 'Press'"},
        {"10 press", 9, "missing the key"},
        {"10 release Foo", 12, "unknown key 'Foo'"},
        {"10 press up", 10, "unknown key 'up'"},
        {"10 press 128", 10, "unknown key '128'"},
        {"10 press -1", 10, "unknown key '-1'"},
        {"10 repeat Up Down", 14, "unexpected 'Down' after the entry"},
        {"10 pointer extra", 12, "unexpected 'extra'"},
        {"10 end now", 8, "unexpected 'now'"},
        {"10 stall", 9, "missing the stall's length"},
        {"10 stall soon", 10, "expected a stall length in milliseconds"},
        {"10 stall -3", 10, "expected a stall length"},
        {"10 stall 2147483648", 10, "out of range"},
        {"4 pointer", 1, "earlier than 5 ms on line 3"},
    };
    for (const Case& c : cases) {
        // Comments and blank lines count as lines too.
        const std::string text = std::string("# header\n\n5 pointer\n") + c.line + "\n30 close\n";
        ReplayScript script;
        ScriptError error;
        EXPECT_FALSE(parse_replay_script(text, script, error)) << c.line;
        EXPECT_EQ(error.line, 4) << c.line;
        EXPECT_EQ(error.column, c.column) << c.line;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.line << ": " << error.message;
    }
}

TEST(ReplayScript, TheThreeLineBreakFormsReadAlike) {
    const std::vector<std::string> texts{
        "# c\n\n10 press Up\n20 stall 5\n30 end\n",
        "# c\r\n\r\n10 press Up\r\n20 stall 5\r\n30 end\r\n",
        "# c\r\r10 press Up\r20 stall 5\r30 end",
        "# c\r\n\r10 press Up\n20 stall 5\r\n30 end\r",
    };
    for (const std::string& text : texts) {
        ReplayScript script;
        ScriptError error;
        ASSERT_TRUE(parse_replay_script(text, script, error)) << error.message;
        ASSERT_EQ(script.entries.size(), 3U);
        EXPECT_EQ(script.entries[0].line, 3);
        EXPECT_EQ(script.entries[0].scan_code, KEY_UP);
        EXPECT_EQ(script.entries[1].stall_ms, 5);
        EXPECT_EQ(script.entries[2].line, 5);
    }
    ReplayScript script;
    ScriptError error;
    EXPECT_FALSE(parse_replay_script("1 press Up\r20 jump\r", script, error));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.column, 4);
}

// Messages quote the script's own bytes: other than printable ASCII they
// show as \xNN, so that a NUL cannot cut a message nor an escape sequence
// reach the terminal. A line of a million words costs no more than four.
TEST(ReplayScript, MessagesShowOtherBytesEscaped) {
    using namespace std::string_literals;
    struct Case {
        std::string line;
        const char* says;
    };
    const std::vector<Case> cases{
        {"1 press U\0p"s, "unknown key 'U\\x00p'"},
        {"1 pr\x1b[31mess Up", "unknown entry 'pr\\x1B[31mess'"},
        {"1 press \xff\xfe", "unknown key '\\xFF\\xFE'"},
        {"1 press a\\b", "unknown key 'a\\x5Cb'"},
        {"1 end" + std::string(2'000'000, ' ') + "x y z", "unexpected 'x'"},
    };
    for (const Case& c : cases) {
        ReplayScript script;
        ScriptError error;
        EXPECT_FALSE(parse_replay_script(c.line, script, error));
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
        for (const char ch : error.message) {
            EXPECT_TRUE(ch >= 32 && ch < 127) << error.message;
        }
    }
}

TEST(ReplayScript, RunEndsAtEndOrOneSecondAfterTheLastEntry) {
    struct Case {
        const char* text;
        int64_t end_ms;
    };
    const std::vector<Case> cases{
        {"", 1000},
        {"# nothing\n", 1000},
        {"200 pointer\n", 1200},
        {"200 pointer\n345 end\n", 350},  // at the sample at or after it
        {"200 end\n300 pointer\n400 end\n", 200},
        {"0 end\n", 0},
        {"200 stall 1000\n", 2200},  // an entry is over when its stall is
        {"200 stall 1000\n250 close\n", 2200},
        {"200 stall 10\n700 close\n", 1700},
        // Stalls that overlap add up, in either order, as the clock adds them.
        {"0 stall 5000\n0 stall 5000\n", 11000},
        {"0 stall 10000\n", 11000},
        {"0 stall 8000\n100 stall 2000\n", 11000},
        {"0 stall 2000\n100 stall 8000\n", 11000},
        {"0 stall 2000\n2500 stall 8000\n", 11500},  // no overlap: one after the other
    };
    for (const Case& c : cases) {
        ReplayScript script;
        ScriptError error;
        ASSERT_TRUE(parse_replay_script(c.text, script, error)) << c.text;
        EXPECT_EQ(replay_end_ms(&script), c.end_ms) << c.text;
    }
    EXPECT_EQ(replay_end_ms(nullptr), 1000);
}

// A level with a block of wall that a shot fired east from the start hits.
LevelMap target_level() {
    LevelMap level = walled_level();
    for (int32_t x = 20; x <= 24; ++x) {
        for (int32_t y = 1; y <= 5; ++y) {
            level_cell(level, x, y) = 7;
        }
    }
    return level;
}

// Turns the car east, fires at frame 4, and the shot blasts at frame 8.
constexpr const char* SHOT_SCRIPT =
    "50 press Right\n"
    "250 release Right\n"
    "350 release Ctrl\n"
    "1500 end\n";

constexpr const char* SHOT_OUTCOME =
    "{\"frames\":15,\"ended_by\":\"end\",\"time_ms\":1500,"
    "\"car\":{\"x\":1,\"y\":1,\"direction\":3,\"anim_frame\":2},"
    "\"projectile\":{\"x\":20,\"y\":3,\"direction\":3,\"life\":0},\"score\":15}";

using Replay = GameTest;

TEST_F(Replay, OutcomeAfterTheLastFrame) {
    struct Case {
        const char* script;  // nullptr: no script
        const char* outcome;
    };
    const std::vector<Case> cases{
        {nullptr,
         "{\"frames\":10,\"ended_by\":\"end\",\"time_ms\":1000,"
         "\"car\":{\"x\":1,\"y\":1,\"direction\":1,\"anim_frame\":2},"
         "\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},\"score\":0}"},
        {SHOT_SCRIPT, SHOT_OUTCOME},
        // Esc held at the sample at 450 ms, while the loop idles.
        {"450 press Esc\n2000 end\n",
         "{\"frames\":5,\"ended_by\":\"esc\",\"time_ms\":450,"
         "\"car\":{\"x\":1,\"y\":1,\"direction\":1,\"anim_frame\":2},"
         "\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},\"score\":0}"},
        // The frames the stall held up run back to back; none is lost.
        {"200 stall 1000\n",
         "{\"frames\":22,\"ended_by\":\"end\",\"time_ms\":2200,"
         "\"car\":{\"x\":1,\"y\":1,\"direction\":1,\"anim_frame\":2},"
         "\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},\"score\":0}"},
        // Two stalls at once hold the process as long as one of both lengths.
        {"200 stall 500\n200 stall 500\n",
         "{\"frames\":22,\"ended_by\":\"end\",\"time_ms\":2200,"
         "\"car\":{\"x\":1,\"y\":1,\"direction\":1,\"anim_frame\":2},"
         "\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},\"score\":0}"},
        // Up held for frames 1 to 3, Down for frame 4 only.
        {"50 press KP8\n350 release KP8\n350 press Down\n450 release Down\n",
         "{\"frames\":15,\"ended_by\":\"end\",\"time_ms\":1450,"
         "\"car\":{\"x\":75,\"y\":1,\"direction\":1,\"anim_frame\":2},"
         "\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},\"score\":0}"},
    };
    LevelMap level = target_level();
    for (int32_t y = 1; y <= 5; ++y) {
        level_cell(level, 0, y) = CELL_FLOOR;  // a tunnel for the last case
        level_cell(level, MAP_W - 1, y) = CELL_FLOOR;
    }
    write_game_files(*dir, level);
    for (const Case& c : cases) {
        ReplayScript script;
        ScriptError error;
        if (c.script != nullptr) {
            ASSERT_TRUE(parse_replay_script(c.script, script, error)) << c.script;
        }
        const ReplayOutcome outcome = run_replay(c.script != nullptr ? &script : nullptr, nullptr);
        EXPECT_EQ(outcome_json(outcome), c.outcome) << (c.script != nullptr ? c.script : "none");
    }
}

// ---- the program ----

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProgramRun {
    int exit_code;
    std::string out;
    std::string err;
};

class ReplayProgram : public GameTest {
  protected:
    // Runs carblast-replay with the arguments, from the scratch directory.
    ProgramRun run(const std::string& arguments) const {
        const std::filesystem::path out = dir->path() / "stdout.txt";
        const std::filesystem::path err = dir->path() / "stderr.txt";
        const std::string command = std::string("'") + CARBLAST_REPLAY_PATH + "' " + arguments +
                                    " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return ProgramRun{code, read_all(out), read_all(err)};
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(dir->path() / relative);
    }
};

TEST_F(ReplayProgram, AMalformedScriptRunsNothingAndExitsWithTwo) {
    write_game_files(*dir, target_level());
    dir->write("bad.txt", "# turn, then fire\n50 press Right\n60 fire\n1000 end\n");
    const ProgramRun r =
        run("--data . --script bad.txt --png out.png --level-out out.dat --trace out.jsonl");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("bad.txt:3:4: unknown entry 'fire'"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("out.png"));
    EXPECT_FALSE(exists("out.dat"));
    EXPECT_FALSE(exists("out.jsonl"));
}

TEST_F(ReplayProgram, BadArgumentsExitWith64AndUnusableInputWithTwo) {
    dir->write("ok.txt", "10 end\n");
    const struct {
        const char* arguments;
        int exit_code;
    } cases[] = {{"--speed 2", 64},
                 {"--script", 64},
                 {"--script ok.txt --script ok.txt", 64},
                 {"--script missing.txt", 2},
                 {"--data no-such-directory --trace t.jsonl", 2}};
    for (const auto& c : cases) {
        const char* arguments = c.arguments;
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        EXPECT_NE(r.err.find("carblast-replay: "), std::string::npos) << arguments;
    }
    EXPECT_FALSE(exists("t.jsonl"));
}

// A long run tells a person at a terminal how far it has come, once a
// second; with stderr elsewhere it says nothing (the other tests check that).
TEST_F(ReplayProgram, ALongRunShowsItsProgressAtATerminal) {
    write_game_files(*dir, target_level());
    // A run of about two seconds on this build: measured, not guessed.
    ReplayScript probe;
    ScriptError error;
    ASSERT_TRUE(parse_replay_script("200000 end", probe, error));
    const auto started = std::chrono::steady_clock::now();
    int32_t reports = 0;
    const ReplayProgress count{[](void* context, int64_t now_ms, int64_t end_ms, int64_t) {
                                   EXPECT_LE(now_ms, end_ms);
                                   ++*static_cast<int32_t*>(context);
                               },
                               &reports};
    run_replay(&probe, nullptr, &count);
    EXPECT_GT(reports, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto length = static_cast<int64_t>(
        std::min(2.0 * 200000 / std::max(seconds, 1e-3), static_cast<double>(REPLAY_MAX_MS)));

    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    const std::string command = std::string("'") + CARBLAST_REPLAY_PATH +
                                "' --script long.txt >/dev/null 2>" + ptsname(terminal);
    // A machine that got faster since the measurement may finish within the
    // first second: then the run is made twice as long, a few times at most.
    std::string shown;
    for (int attempt = 0; attempt < 4 && shown.empty(); ++attempt, length *= 2) {
        dir->write("long.txt", std::to_string(std::min(length, REPLAY_MAX_MS)) + " end\n");
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::array<char, 4096> buffer{};
        for (ssize_t got = 0; (got = read(terminal, buffer.data(), buffer.size())) > 0;) {
            shown.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    close(terminal);
    EXPECT_NE(shown.find("\rcarblast-replay: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" ms of game time ("), std::string::npos) << shown;
}

// A script that could block or never end is refused before anything runs.
TEST_F(ReplayProgram, AScriptThatIsNoRegularFileOrTooLargeIsRefused) {
    const std::filesystem::path fifo = dir->path() / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dir->write("huge.txt", "");
    std::filesystem::resize_file(dir->path() / "huge.txt",
                                 static_cast<uintmax_t>(REPLAY_SCRIPT_LIMIT) + 1);
    struct Case {
        const char* script;
        const char* says;
    };
    for (const Case& c :
         {Case{"fifo.txt", "not a regular file"}, Case{"/dev/zero", "not a regular file"},
          Case{".", "a folder, not a file"}, Case{"huge.txt", "larger than 64 MiB"}}) {
        const ProgramRun r = run(std::string("--script ") + c.script + " --trace t.jsonl");
        EXPECT_EQ(r.exit_code, 2) << c.script;
        EXPECT_EQ(r.out, "") << c.script;
        EXPECT_NE(r.err.find(std::string(c.script) + ": cannot read the script: " + c.says),
                  std::string::npos)
            << r.err;
    }
    EXPECT_FALSE(exists("t.jsonl"));
}

// A data file the game reads as zeros, or only in part, is said on standard
// error, and the run goes on as the game would; a missing one says nothing
// here. A file of exactly the limit is read whole.
TEST_F(ReplayProgram, DataFilesTheGameReadsOtherThanTheyLookAreSaid) {
    write_game_files(*dir, target_level());
    const std::filesystem::path projectile = dir->path() / "dat/sprites/proj.dat";
    std::filesystem::remove(projectile);
    ASSERT_EQ(mkfifo(projectile.c_str(), 0600), 0);
    std::filesystem::resize_file(dir->path() / "dat/sprites/wall.dat",
                                 static_cast<uintmax_t>(NUMBER_FILE_LIMIT) + 1);
    std::filesystem::resize_file(dir->path() / "dat/sprites/car.dat",
                                 static_cast<uintmax_t>(NUMBER_FILE_LIMIT));
    std::filesystem::remove(dir->path() / "dat/font.dat");
    const ProgramRun r = run("--data .");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "carblast-replay: dat/sprites/wall.dat: larger than 67108864 bytes; the game reads "
              "only that much of it\n"
              "carblast-replay: dat/sprites/proj.dat: not a regular file; the game reads it as "
              "zeros\n");
}

// When pictures are drawn, a font or sprite file that cannot be read is said
// with what the pictures lack, once; the wall sprites are never drawn, and
// with no picture nothing is lacking.
TEST_F(ReplayProgram, UnreadableFilesThatPicturesNeedAreSaid) {
    const struct {
        const char* removed;
        const char* options;
        const char* said;
    } cases[] = {
        {"dat/font.dat", "--png p.png",
         "carblast-replay: dat/font.dat: no such file; the pictures show no score\n"},
        {"dat/sprites/car.dat", "--gif g.gif",
         "carblast-replay: dat/sprites/car.dat: no such file; the pictures show no car\n"},
        {"dat/sprites/proj.dat", "--trace t.jsonl --start-png s.png",
         "carblast-replay: dat/sprites/proj.dat: no such file; the pictures show no shots\n"},
        {"dat/sprites/wall.dat", "--png p.png", ""},
        {"dat/font.dat", "", ""},
    };
    for (const auto& c : cases) {
        write_game_files(*dir, target_level());
        std::filesystem::remove(dir->path() / c.removed);
        const ProgramRun r = run(std::string("--data . ") + c.options);
        EXPECT_EQ(r.exit_code, 0) << c.removed << " " << c.options << ": " << r.err;
        EXPECT_EQ(r.err, c.said) << c.removed << " " << c.options;
    }
}

// Outputs are written whole or not at all, and nothing the tool did not make
// is removed: a full device (a private node of /dev/full, reached through a
// link to its folder) stays, and no temporary file is left behind.
TEST_F(ReplayProgram, OutputsThatFailRemoveOnlyWhatTheToolMade) {
    write_game_files(*dir, target_level());
    std::filesystem::create_directory(dir->path() / "real");
    std::filesystem::create_directory_symlink(dir->path() / "real", dir->path() / "link");
    const std::filesystem::path full = dir->path() / "real" / "full";
    if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "mknod needs root: " << std::strerror(errno);
    }
    const auto folder_names = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir->path() / "real")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    dir->write("real/old.dat", "old");
    for (const char* option : {"--png", "--trace", "--level-out"}) {
        const ProgramRun r = run(std::string("--data . ") + option + " link/full");
        EXPECT_EQ(r.exit_code, 1) << option;
        EXPECT_NE(r.err.find("link/full: cannot write the"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_character_file(full)) << option;
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"full", "old.dat"})) << option;
    }
    // An output in a folder that does not exist fails alike and makes nothing.
    const ProgramRun missing = run("--data . --level-out real/none/out.dat");
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("cannot write the level"), std::string::npos) << missing.err;
    // A good write replaces the old file whole, through the link too.
    const ProgramRun good = run("--data . --level-out link/old.dat --png -");
    EXPECT_EQ(good.exit_code, 0) << good.err;
    const std::string level_text = read_all(dir->path() / "real" / "old.dat");
    EXPECT_EQ(std::count(level_text.begin(), level_text.end(), '\n'), MAP_H);
    EXPECT_TRUE(std::filesystem::is_symlink(dir->path() / "link"));
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"full", "old.dat"}));
    // "-" is standard output: the PNG follows the summary line there.
    EXPECT_NE(good.out.find("}\n\x89PNG"), std::string::npos);
}

// Outputs that would lose something when written together are refused
// before anything runs: two options naming one file (by name or through a
// link), an output naming the script, an output replacing the file the
// summary goes to. Outputs that are only written through may coincide.
TEST_F(ReplayProgram, OutputsThatWouldLoseSomethingAreRefused) {
    write_game_files(*dir, target_level());
    dir->write("s.txt", "10 end\n");
    dir->write("x.out", "old");
    std::filesystem::create_symlink("x.out", dir->path() / "to-x");
    struct Case {
        const char* arguments;
        int exit_code;
        const char* says;
    };
    for (const Case& c :
         {Case{"--png new.out --trace new.out", 64, "--png and --trace name one file"},
          Case{"--level-out x.out --png to-x", 64, "--png and --level-out name one file"},
          Case{"--script s.txt --trace s.txt", 64, "--trace names the script"},
          Case{"--level-out stdout.txt", 64, "--level-out names the file that standard output"},
          Case{"--png /dev/null --trace /dev/null --level-out /dev/null", 0, ""}}) {
        const ProgramRun r = run(std::string("--data . ") + c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
    }
    EXPECT_FALSE(exists("new.out"));
    EXPECT_EQ(read_all(dir->path() / "x.out"), "old");
    EXPECT_EQ(read_all(dir->path() / "s.txt"), "10 end\n");
}

// Standard output that fails is said, and standard output named by a path
// (here through a link of the test's own to /dev/stdout) is written where it
// stands: a log opened for appending keeps what it held.
TEST_F(ReplayProgram, StandardOutputIsWrittenWhereItStandsAndItsFailureSaid) {
    write_game_files(*dir, target_level());
    const std::string replay = std::string("'") + CARBLAST_REPLAY_PATH + "' --data .";
    const std::string err = (dir->path() / "err.txt").string();
    const int full = std::system((replay + " >/dev/full 2>'" + err + "'").c_str());
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1);
    EXPECT_NE(read_all(err).find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << read_all(err);

    std::filesystem::create_symlink("/dev/stdout", dir->path() / "to-stdout");
    dir->write("run.log", "before\n");
    const std::string log = (dir->path() / "run.log").string();
    const int appended =
        std::system((replay + " --level-out to-stdout >>'" + log + "' 2>'" + err + "'").c_str());
    EXPECT_TRUE(WIFEXITED(appended) && WEXITSTATUS(appended) == 0) << read_all(err);
    const std::string text = read_all(log);
    EXPECT_EQ(text.rfind("before\n{\"frames\":", 0), 0U) << text.substr(0, 80);
    const std::string level = text.substr(text.find("}\n") + 2);
    EXPECT_EQ(std::count(level.begin(), level.end(), '\n'), MAP_H) << "the level after the summary";
    EXPECT_TRUE(std::filesystem::is_symlink(dir->path() / "to-stdout"));
}

// A run stopped by SIGINT, SIGTERM or SIGHUP ends as the signal says and
// leaves neither its temporary trace nor a trace behind.
TEST_F(ReplayProgram, AStoppedRunLeavesNoTemporaryFile) {
    write_game_files(*dir, target_level());
    dir->write("long.txt", "2000000000 end\n");
    const auto temporaries = [&] {
        int32_t found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir->path())) {
            found += entry.path().filename().string().find("t.jsonl") != std::string::npos;
        }
        return found;
    };
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a shell starts a program in the foreground: the signals at
            // their default, whatever the test runner set.
            for (const int reset : {SIGINT, SIGTERM, SIGHUP}) {
                signal(reset, SIG_DFL);
            }
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(CARBLAST_REPLAY_PATH, CARBLAST_REPLAY_PATH, "--data", ".", "--script", "long.txt",
                  "--trace", "t.jsonl", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The run has begun once its temporary trace is there.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (temporaries() == 0 && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(temporaries(), 1) << "no temporary trace within 20 s";
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
        EXPECT_EQ(temporaries(), 0) << "after signal " << signal_number;
    }
}

TEST_F(ReplayProgram, ReportsTheOutcomeTheTraceTheScreenAndTheLevel) {
    // The data lie below a directory of their own; outputs are named from
    // where the program starts.
    ScratchDir data;
    write_game_files(data, target_level());
    dir->write("shot.txt", SHOT_SCRIPT);
    const ProgramRun r = run("--data '" + data.path().string() +
                             "' --script shot.txt --png out.png --level-out out.dat "
                             "--trace out.jsonl");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(SHOT_OUTCOME) + "\n");
    EXPECT_EQ(r.err, "");

    // The same run in this process gives the screen and the level to compare.
    std::filesystem::current_path(data.path());
    ReplayScript script;
    ScriptError error;
    ASSERT_TRUE(parse_replay_script(SHOT_SCRIPT, script, error));
    const ReplayOutcome outcome = run_replay(&script, nullptr);
    ASSERT_EQ(outcome_json(outcome), SHOT_OUTCOME);
    std::filesystem::current_path(dir->path());

    // Trace: one line per frame, the last one the state of the outcome.
    std::istringstream trace(read_all(dir->path() / "out.jsonl"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 15U);
    EXPECT_EQ(lines[0],
              "{\"frame\":1,\"time_ms\":2,\"car\":{\"x\":1,\"y\":1,\"direction\":1,"
              "\"anim_frame\":2},\"projectile\":{\"x\":0,\"y\":0,\"direction\":0,\"life\":0},"
              "\"score\":0}");
    EXPECT_EQ(lines[8],
              "{\"frame\":9,\"time_ms\":802,\"car\":{\"x\":1,\"y\":1,\"direction\":3,"
              "\"anim_frame\":2},\"projectile\":{\"x\":20,\"y\":3,\"direction\":3,\"life\":0},"
              "\"score\":15}");
    const std::string summary(SHOT_OUTCOME);
    const std::string state = summary.substr(summary.find("\"car\""));
    EXPECT_EQ(lines.back().substr(lines.back().find("\"car\"")), state);

    // Level: the file the game would load, with the hole in it.
    const std::string level_text = read_all(dir->path() / "out.dat");
    EXPECT_EQ(level_text, level_file_text(level_map));
    EXPECT_EQ(std::count(level_text.begin(), level_text.end(), '\n'), MAP_H);
    const LevelMap blasted = level_map;
    level_map = LevelMap{};
    load_level_map((dir->path() / "out.dat").string().c_str());
    EXPECT_EQ(level_map.cells, blasted.cells);
    EXPECT_EQ(level_cell(level_map, 20, 3), CELL_FLOOR);
    EXPECT_EQ(level_cell(level_map, 23, 3), 7);

    // Screen: an 8-bit palette image of the VGA colours, pixel for pixel
    // the framebuffer as last shown.
    const std::string png = read_all(dir->path() / "out.png");
    ASSERT_GT(png.size(), 33U);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 3);  // colour type: palette
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(png[plte - 2]) * 256 + static_cast<uint8_t>(png[plte - 1]),
              3 * PALETTE_SIZE);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(SCREEN_W));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(SCREEN_H));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    const uint8_t* shown = screen_framebuffer();
    int32_t wrong = 0;
    for (size_t i = 0; i < static_cast<size_t>(SCREEN_BYTES); ++i) {
        const PaletteColour& c = VGA_PALETTE[shown[i]];
        if (rgb[3 * i] != c.r || rgb[3 * i + 1] != c.g || rgb[3 * i + 2] != c.b) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The hole: canvas cell (20, 3) is floor, drawn in colour 1.
    EXPECT_EQ(shown[(3 * 8) * SCREEN_W + 20 * 8], CELL_FLOOR);
}

}  // namespace

// ---- runs ----

namespace {

// A scripted game on the target level recorded with --record, as the tests
// of runs start from: turns, drives and fires, with the shot's blast.
constexpr const char* RUN_SCRIPT =
    "50 press Right\n"
    "250 release Right\n"
    "350 release Ctrl\n"
    "400 press Up\n"
    "900 release Up\n"
    "950 press Left\n"
    "1050 release Left\n"
    "1100 release Ctrl\n"
    "2000 end\n";

class RunProgram : public ReplayProgram {
  protected:
    // Records RUN_SCRIPT into game.run and returns its text.
    std::string record() {
        write_game_files(*dir, target_level());
        dir->write("game.txt", RUN_SCRIPT);
        const ProgramRun r = run("--data . --script game.txt --record game.run --png game.png");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        scripted_outcome = r.out;
        return read_all(dir->path() / "game.run");
    }
    std::string scripted_outcome;
};

// bytes as one raw DEFLATE stream, of any length.
std::string raw_deflate(const std::string& bytes) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string packed(deflateBound(&s, static_cast<uLong>(bytes.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(packed.data());
    s.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    packed.resize(s.total_out);
    deflateEnd(&s);
    return packed;
}

// The state of an outcome line, without the frames and the time: a run
// plays the same frames, but ends at its last frame, not at the script's end.
std::string outcome_state(const std::string& json) {
    return json.substr(json.find("\"car\""));
}

}  // namespace

TEST_F(RunProgram, ARecordedGameReplaysToItsEndAndPicture) {
    const std::string text = record();
    RunFile recorded;
    RunPlace place{};
    ASSERT_EQ(read_run_file(text, recorded, place), RUN_OK) << text;
    EXPECT_EQ(recorded.level, level_file_text(target_level()));
    EXPECT_EQ(recorded.letters.size(), 20U);
    EXPECT_GT(recorded.end.score, 0);

    // The run plays on its own level: the data folder's level is another.
    write_game_files(*dir, walled_level());
    const ProgramRun r = run("--data . --run game.run --png run.png --level-out run.dat");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(outcome_state(r.out), outcome_state(scripted_outcome));
    EXPECT_NE(r.out.find("\"frames\":20,"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir->path() / "run.png"), read_all(dir->path() / "game.png"));
    LevelMap reached;
    NumberListReader reader;
    const std::string level_text = read_all(dir->path() / "run.dat");
    reader.open_bytes(reinterpret_cast<const unsigned char*>(level_text.data()), level_text.size());
    read_level_map(reached, reader);
    EXPECT_EQ(level_crc32(reached), recorded.end.level_crc32);
}

TEST_F(RunProgram, ARunThatDoesNotReachItsEndSaysWhichFieldDiffers) {
    const std::string text = record();
    RunFile run_file;
    RunPlace place{};
    ASSERT_EQ(read_run_file(text, run_file, place), RUN_OK);
    struct Case {
        void (*change)(RunEnd&);
        const char* says;
    };
    const Case cases[] = {
        {[](RunEnd& e) { e.score += 1; }, "score is "},
        {[](RunEnd& e) { e.car_y += 1; }, "car y is "},
        {[](RunEnd& e) { e.projectile_direction = 9; }, "projectile direction is "},
        {[](RunEnd& e) { e.level_crc32 ^= 1; }, "level-crc32 is "},
        // The first field in the end line's order is named.
        {[](RunEnd& e) { e.car_anim_frame = 7, e.score = -1; }, "score is "},
    };
    for (const Case& c : cases) {
        RunEnd end = run_file.end;
        c.change(end);
        dir->write("changed.run", run_file_text(run_file.level, run_file.letters, end));
        const ProgramRun r = run("--data . --run changed.run");
        EXPECT_EQ(r.exit_code, 1) << c.says;
        EXPECT_NE(r.err.find("carblast-replay: the run does not replay to its recorded end: " +
                             std::string(c.says)),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(" where the run says "), std::string::npos) << r.err;
    }
}

// A run travels as a link too: on the command line, in a file, or on
// standard input, the way a long run's link goes.
TEST_F(RunProgram, ARunLinkReplaysLikeItsFile) {
    const std::string text = record();
    std::string payload;
    ASSERT_TRUE(link_encode(text, payload));
    const std::string link = "https://example.org/carblast.html#run=" + payload;
    dir->write("link.txt", link + "\n");
    const std::string expected = run("--data . --run game.run").out;
    for (const std::string& arguments :
         {"--data . --run '" + link + "'", std::string("--data . --run link.txt"),
          std::string("--data . --run - <link.txt"), std::string("--data . --run - <game.run")}) {
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.exit_code, 0) << arguments << ": " << r.err;
        EXPECT_EQ(r.out, expected) << arguments;
    }
}

TEST_F(RunProgram, RefusedRunsRunNothingAndExitWithTwo) {
    const std::string text = record();
    // A link that inflates past 1 MiB: zeros compress a thousandfold.
    const std::string bomb =
        "#run=" + link_base64url(raw_deflate(std::string(LINK_MAX_BYTES + 1, '0')));
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    dir->write("crlf.run", crlf);
    dir->write("short.run", text.substr(0, text.size() - 10));
    struct Case {
        std::string arguments;
        std::string says;
    };
    const std::vector<Case> cases{
        {"--run crlf.run", "crlf.run:1:15: This run's lines end in CR LF"},
        {"--run short.run", "short.run:"},
        {"--run missing.run", "missing.run: cannot read the run: "},
        {"--run '#run=%%%'", "This run link is damaged"},
        {"--run '" + bomb + "'", "This run link unpacks to more than 1 MiB"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run("--data . " + c.arguments + " --png out.png");
        EXPECT_EQ(r.exit_code, 2) << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_FALSE(exists("out.png")) << c.arguments;
    }
    const ProgramRun both = run("--script game.txt --run game.run");
    EXPECT_EQ(both.exit_code, 64);
}

// The GIF, read back by giflib's decoder: the VGA colours, and frame for
// frame the pictures the replay made, each shown a tenth of a second;
// pictures that repeat are merged into one longer frame.
TEST_F(RunProgram, TheGifShowsEveryFrameForATenthOfASecond) {
    const std::string text = record();
    RunFile run_file;
    RunPlace place{};
    ASSERT_EQ(read_run_file(text, run_file, place), RUN_OK);

    struct Seen {
        std::vector<std::vector<uint8_t>> pictures;
        GifWriter gif;
    };
    static Seen seen;
    seen.pictures.clear();
    std::string error;
    ASSERT_TRUE(gif_open(seen.gif, (dir->path() / "own.gif").string(), error)) << error;
    const FramePictures pictures{[](void* context, const uint8_t* pixels, int64_t) {
                                     auto& s = *static_cast<Seen*>(context);
                                     s.pictures.emplace_back(pixels, pixels + SCREEN_BYTES);
                                     gif_add(s.gif, pixels);
                                 },
                                 &seen};
    RunEnd reached{};
    run_replay_run(run_file, nullptr, reached, nullptr, &pictures);
    ASSERT_TRUE(gif_close(seen.gif, error)) << error;
    ASSERT_EQ(seen.pictures.size(), run_file.letters.size());

    int code = 0;
    GifFileType* gif = DGifOpenFileName((dir->path() / "own.gif").c_str(), &code);
    ASSERT_NE(gif, nullptr) << GifErrorString(code);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, SCREEN_W);
    EXPECT_EQ(gif->SHeight, SCREEN_H);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, PALETTE_SIZE);
    for (int32_t i = 0; i < PALETTE_SIZE; ++i) {
        const GifColorType c = gif->SColorMap->Colors[i];
        const PaletteColour& v = VGA_PALETTE[static_cast<size_t>(i)];
        EXPECT_TRUE(c.Red == v.r && c.Green == v.g && c.Blue == v.b) << i;
    }
    std::vector<uint8_t> shown(static_cast<size_t>(SCREEN_BYTES), 0);
    size_t picture = 0;
    int64_t total_delay = 0;
    for (int32_t i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        const GifImageDesc& d = image.ImageDesc;
        ASSERT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= SCREEN_W &&
                    d.Top + d.Height <= SCREEN_H);
        for (int32_t y = 0; y < d.Height; ++y) {
            for (int32_t x = 0; x < d.Width; ++x) {
                const uint8_t index = image.RasterBits[y * d.Width + x];
                if (index != control.TransparentColor) {
                    shown[static_cast<size_t>((d.Top + y) * SCREEN_W + d.Left + x)] = index;
                }
            }
        }
        ASSERT_GT(control.DelayTime, 0);
        ASSERT_EQ(control.DelayTime % GIF_PICTURE_DELAY, 0);
        total_delay += control.DelayTime;
        for (int32_t k = 0; k < control.DelayTime / GIF_PICTURE_DELAY; ++k, ++picture) {
            ASSERT_LT(picture, seen.pictures.size());
            EXPECT_TRUE(shown == seen.pictures[picture]) << "picture " << picture + 1;
        }
    }
    EXPECT_EQ(picture, seen.pictures.size());
    EXPECT_EQ(total_delay, static_cast<int64_t>(run_file.letters.size()) * GIF_PICTURE_DELAY);
    EXPECT_LT(gif->ImageCount, static_cast<int32_t>(seen.pictures.size()));  // some merged
    DGifCloseFile(gif, &code);

    // The program writes the same file.
    const ProgramRun r = run("--data . --run game.run --gif tool.gif");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_all(dir->path() / "tool.gif"), read_all(dir->path() / "own.gif"));
}
