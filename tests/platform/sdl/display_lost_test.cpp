// The display going away under the real game: the X server killed at
// several moments of start-up and after it, and the window destroyed by
// another client. Every time the game ends with exit code 1 and a sentence
// of its own, never a crash or Xlib's raw report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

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

TEST_F(DisplayLost, KillingTheServerWhileTheGameRunsEndsWithOneSentence) {
    ASSERT_NO_FATAL_FAILURE(open_window(game, {CARBLAST_GAME}, dir, xh::Keyboard::leave));
    xh::kill_server(session);
    expect_clean_end(LOST);
}

TEST_F(DisplayLost, AnotherClientDestroyingTheWindowEndsWithOneSentence) {
    ASSERT_NO_FATAL_FAILURE(open_window(game, {CARBLAST_GAME}, dir, xh::Keyboard::leave));
    XDestroyWindow(session.x, window);
    XSync(session.x, False);
    expect_clean_end("carblast: the display refused a request");
}

}  // namespace
