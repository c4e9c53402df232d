// The display going away under the real game: the X server killed at
// several moments of start-up and after it, and the window destroyed by
// another client. Every time the game ends with exit code 1 and a sentence
// of its own, never a crash or Xlib's raw report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "data/run_file.h"
#include "x_fixture.h"

namespace {

constexpr const char* LOST = "carblast: the display went away";
// When the server is gone before SDL looks for it, there never was a window.
constexpr const char* NO_WINDOW = "carblast: cannot open the window";

class DisplayLost : public xh::XTest {
  protected:
    DisplayLost() : XTest(800, 600, "lost", CARBLAST_SOURCE_DIR "/dat") {}

    // The game's end: exit code 1, not a signal, and its own sentence.
    void expect_clean_end(const char* sentence, const char* or_sentence = nullptr) {
        ASSERT_TRUE(xh::wait_exit(game, xh::START_TIMEOUT_MS)) << xh::output_of(game);
        const std::string output = xh::output_of(game);
        ASSERT_TRUE(WIFEXITED(game.status))
            << "ended by signal " << WTERMSIG(game.status) << ": " << output;
        EXPECT_EQ(WEXITSTATUS(game.status), 1) << output;
        const bool said = output.find(sentence) != std::string::npos ||
                          (or_sentence != nullptr && output.find(or_sentence) != std::string::npos);
        EXPECT_TRUE(said) << output;
        EXPECT_EQ(output.find("X connection to"), std::string::npos) << output;
        EXPECT_EQ(output.find("X Error of failed request"), std::string::npos) << output;
    }

    // Until the window shows the game's picture (more than one colour): from
    // then on a game is being played, and its run is there to keep.
    bool wait_playing() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            const xh::Image image = xh::screenshot(session, window);
            if (std::any_of(image.pixels.begin(), image.pixels.end(),
                            [&image](const xh::Rgb& p) { return !(p == image.pixels[0]); })) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < deadline && xh::running(game));
        return false;
    }

    xh::Child game;
};

// From before SDL opens the display to after the window shows: each delay
// lands somewhere else in start-up, depending on the machine.
TEST_F(DisplayLost, KillingTheServerDuringStartUpEndsWithOneSentence) {
    for (const int delay_ms : {0, 20, 40, 70, 100, 140, 200, 300, 450, 700}) {
        SCOPED_TRACE(testing::Message() << "killed after " << delay_ms << " ms");
        if (delay_ms > 0) {
            // A fresh server for every run but the first.
            xh::end_session(session);
            SetUp();
        }
        ASSERT_TRUE(xh::spawn(session, game, {CARBLAST_GAME}, dir));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        xh::kill_server(session);
        expect_clean_end(LOST, NO_WINDOW);
        game = xh::Child{};
    }
}

// The game played so far is kept as the last run however the game ends:
// a run file whose level is the shipped one.
void expect_run_kept(const std::string& state_home, const std::string& output) {
    std::ifstream file(state_home + "/carblast/last.run", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    RunFile run;
    RunPlace place{};
    EXPECT_EQ(read_run_file(text.str(), run, place), RUN_OK)
        << text.str().substr(0, 80) << "\ngame: " << output;
}

TEST_F(DisplayLost, KillingTheServerWhileTheGameRunsEndsWithOneSentenceAndKeepsTheRun) {
    ASSERT_NO_FATAL_FAILURE(open_window(game, {CARBLAST_GAME}, dir, xh::Keyboard::leave));
    ASSERT_TRUE(wait_playing()) << xh::output_of(game);
    xh::kill_server(session);
    expect_clean_end(LOST);
    const std::string output = xh::output_of(game);
    EXPECT_EQ(output.find(LOST), output.rfind(LOST)) << "said more than once: " << output;
    expect_run_kept(session.state_home, output);
}

// A signal that asks the process to end (a closed terminal's SIGHUP, a
// system's SIGTERM) ends it as the signal does, with the run kept.
TEST_F(DisplayLost, ASignalToEndKeepsTheRunAndEndsByTheSignal) {
    for (const int signal_number : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal_number);
        std::filesystem::remove_all(session.state_home + "/carblast");
        ASSERT_NO_FATAL_FAILURE(open_window(game, {CARBLAST_GAME}, dir, xh::Keyboard::leave));
        ASSERT_TRUE(wait_playing()) << xh::output_of(game);
        ASSERT_EQ(kill(game.pid, signal_number), 0);
        ASSERT_TRUE(xh::wait_exit(game, xh::START_TIMEOUT_MS)) << xh::output_of(game);
        ASSERT_TRUE(WIFSIGNALED(game.status)) << xh::output_of(game);
        EXPECT_EQ(WTERMSIG(game.status), signal_number);
        expect_run_kept(session.state_home, xh::output_of(game));
        game = xh::Child{};
    }
}

TEST_F(DisplayLost, AnotherClientDestroyingTheWindowEndsWithOneSentence) {
    ASSERT_NO_FATAL_FAILURE(open_window(game, {CARBLAST_GAME}, dir, xh::Keyboard::leave));
    XDestroyWindow(session.x, window);
    XSync(session.x, False);
    expect_clean_end("carblast: the display refused a request");
}

}  // namespace
