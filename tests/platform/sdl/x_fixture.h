// The set-up the window tests share: a private X server of the fixture's
// size for every test, a fresh folder to start the program in (with a copy
// of the game's data where the program is the game), the start of a program
// up to its window and its end with Esc. Whatever the test started on the
// server ends with it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "x_harness.h"

namespace xh {

enum class Keyboard { give, leave };

class XTest : public ::testing::Test {
  protected:
    // A screen of width x height pixels. With dir_tag, every test has `dir`,
    // a new folder below TMPDIR; with data_dir, that folder holds a copy of
    // it as dat/.
    XTest(int32_t width, int32_t height, const char* dir_tag = nullptr,
          const char* data_dir = nullptr)
        : width_(width), height_(height), dir_tag_(dir_tag), data_dir_(data_dir) {}

    // Starts the server and makes the folder.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(start_xvfb(session, width_, height_, error)) << error;
        if (dir_tag_ != nullptr) {
            dir = make_temp_dir(session, dir_tag_);
            ASSERT_FALSE(dir.empty());
            if (data_dir_ != nullptr) {
                ASSERT_TRUE(copy_tree(session, data_dir_, dir + "/dat"))
                    << "the game's data files are missing";
            }
        }
    }

    void TearDown() override { end_session(session); }

    // Ends everything the test started so far and starts afresh, on a
    // screen of width x height, with `dir` made afresh.
    void restart(int32_t width, int32_t height) {
        end_session(session);
        width_ = width;
        height_ = height;
        SetUp();
    }

    // Starts argv in cwd and waits until its window, named carblast,
    // shows; it is then in `window`, with the keyboard focus unless told to
    // leave it. A caller in a test body wraps it in ASSERT_NO_FATAL_FAILURE.
    void open_window(Child& child, const std::vector<std::string>& argv, const std::string& cwd,
                     Keyboard keyboard = Keyboard::give) {
        ASSERT_TRUE(spawn(session, child, argv, cwd));
        window = find_window(session, "carblast", START_TIMEOUT_MS, &child);
        ASSERT_NE(window, 0U) << output_of(child);
        if (keyboard == Keyboard::give) {
            ASSERT_TRUE(focus(session, window));
        }
    }

    // Holds Esc until the program has ended, then lets go; it must end
    // with exit code 0. A caller in a test body wraps it in
    // ASSERT_NO_FATAL_FAILURE.
    void quit_with_esc(Child& child) {
        ASSERT_TRUE(xdotool(session, {"keydown", "Escape"}));
        ASSERT_TRUE(wait_exit(child, STEP_TIMEOUT_MS)) << output_of(child);
        xdotool(session, {"keyup", "Escape"});
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
            << "status " << child.status << "\n"
            << output_of(child);
    }

    Session session;
    std::string dir;
    Window window = 0;

  private:
    int32_t width_;
    int32_t height_;
    const char* dir_tag_;
    const char* data_dir_;
};

}  // namespace xh
