// The window backend in a real X server, through a stand-in game that shows
// a known picture and reports what it is told (probe_main.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/shared/vga_palette.h"
#include "x_fixture.h"

// After the harness: X11 defines names that gtest uses too.
#include <X11/Xutil.h>

namespace {

class ProbeWindow : public xh::XTest {
  protected:
    ProbeWindow() : XTest(1600, 1200, "probe") {}

    // Starts the probe and waits until its window is shown and focused;
    // with_pads gives it virtual controllers.
    void start_probe(bool with_pads = false) {
        std::vector<std::string> argv{CARBLAST_PROBE};
        if (with_pads) {
            pads = dir + "/pads";
            std::ofstream(pads).flush();
            argv.push_back(pads);
        }
        ASSERT_NO_FATAL_FAILURE(open_window(probe, argv, dir));
        ASSERT_TRUE(xh::wait_line(probe, "ready", xh::START_TIMEOUT_MS)) << xh::output_of(probe);
    }

    // Waits for a line the probe prints after this call's `mark`.
    void expect_line(const std::string& text, size_t mark) {
        EXPECT_TRUE(xh::wait_line(probe, text, xh::STEP_TIMEOUT_MS, mark))
            << "no line \"" << text << "\" in:\n"
            << xh::output_of(probe);
    }

    // The picture's frame, found as the white pixels' bounding box.
    struct Box {
        int32_t left, top, right, bottom;
    };
    static Box white_box(const xh::Image& image) {
        Box box{image.width, image.height, -1, -1};
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                if (image.at(x, y) == xh::Rgb{255, 255, 255}) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        return box;
    }

    // Resizes the window and waits until the picture's frame shows where
    // `want` says (within `slack` pixels); the last screenshot.
    // The window may refuse a size below its minimum: it then shows at
    // shown_w x shown_h.
    xh::Image resize_and_expect(int32_t width, int32_t height, int32_t shown_w, int32_t shown_h,
                                const Box& want, int32_t slack) {
        EXPECT_TRUE(xh::xdotool(session, {"windowsize", std::to_string(window),
                                          std::to_string(width), std::to_string(height)}));
        const auto near = [slack](int32_t a, int32_t b) { return std::abs(a - b) <= slack; };
        xh::Image image;
        Box box{};
        for (int32_t attempt = 0; attempt < 200; ++attempt) {
            image = xh::screenshot(session, window);
            if (image.width == shown_w && image.height == shown_h) {
                box = white_box(image);
                if (near(box.left, want.left) && near(box.top, want.top) &&
                    near(box.right, want.right) && near(box.bottom, want.bottom)) {
                    return image;
                }
            }
            xh::wait_line(probe, "never printed", xh::POLL_MS);
        }
        ADD_FAILURE() << "the frame shows at " << box.left << "," << box.top << " - " << box.right
                      << "," << box.bottom << ", not at " << want.left << "," << want.top << " - "
                      << want.right << "," << want.bottom;
        return image;
    }

    // How the picture at (x, y), w x h, shows the probe's pattern. A screen
    // pixel whose square lies inside one framebuffer pixel must have that
    // pixel's colour exactly; one that a seam between framebuffer pixels
    // crosses may blend the colours it covers (so each seam is one screen
    // pixel wide at most); anything else is wrong.
    struct Sharpness {
        int32_t exact = 0;
        int32_t blended = 0;
        int32_t wrong = 0;
        std::string first_wrong;
    };
    static int32_t pattern_index(int32_t fx, int32_t fy) {
        const bool frame = fx < 8 || fy < 8 || fx >= 640 - 8 || fy >= 480 - 8;
        return frame ? 15 : (fy * 16 / 480) * 16 + fx * 16 / 640;
    }
    static Sharpness sharpness(const xh::Image& image, int32_t x, int32_t y, int32_t w, int32_t h) {
        Sharpness s;
        const auto rgb = [](int32_t index) {
            const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(index)];
            return xh::Rgb{c.r, c.g, c.b};
        };
        // The first and last framebuffer pixel under screen pixel `offset`.
        const auto first_fb = [](int32_t offset, int32_t size, int32_t extent) {
            return static_cast<int32_t>(int64_t{offset} * extent / size);
        };
        const auto last_fb = [](int32_t offset, int32_t size, int32_t extent) {
            return static_cast<int32_t>((int64_t{offset + 1} * extent - 1) / size);
        };
        for (int32_t sy = y; sy < y + h && sy < image.height; ++sy) {
            for (int32_t sx = x; sx < x + w && sx < image.width; ++sx) {
                const int32_t fx0 = first_fb(sx - x, w, 640), fx1 = last_fb(sx - x, w, 640);
                const int32_t fy0 = first_fb(sy - y, h, 480), fy1 = last_fb(sy - y, h, 480);
                const xh::Rgb got = image.at(sx, sy);
                int32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
                bool same = false;
                for (int32_t fy = fy0; fy <= fy1; ++fy) {
                    for (int32_t fx = fx0; fx <= fx1; ++fx) {
                        const xh::Rgb c = rgb(pattern_index(fx, fy));
                        same = same || c == got;
                        const int32_t v[3] = {c.r, c.g, c.b};
                        for (int32_t k = 0; k < 3; ++k) {
                            lo[k] = std::min(lo[k], v[k]);
                            hi[k] = std::max(hi[k], v[k]);
                        }
                    }
                }
                const bool one = fx0 == fx1 && fy0 == fy1;
                const int32_t g[3] = {got.r, got.g, got.b};
                bool inside = true;
                for (int32_t k = 0; k < 3; ++k) {
                    inside = inside && g[k] >= lo[k] - 1 && g[k] <= hi[k] + 1;
                }
                if (same) {
                    ++s.exact;
                } else if (!one && inside) {
                    ++s.blended;
                } else if (s.wrong++ == 0) {
                    s.first_wrong = "pixel " + std::to_string(sx) + "," + std::to_string(sy);
                }
            }
        }
        return s;
    }

    // Holds a key until the probe has seen it down at a sample, then lets go:
    // a press and release between two samples would never be seen.
    void press_until_seen(const std::string& key, int32_t code) {
        const size_t mark = probe.lines.size();
        ASSERT_TRUE(xh::xdotool(session, {"keydown", key}));
        expect_line("down " + std::to_string(code), mark);
        xh::xdotool(session, {"keyup", key});
    }

    void end_with_esc() {
        press_until_seen("Escape", 1);
        ASSERT_TRUE(xh::wait_exit(probe, xh::STEP_TIMEOUT_MS)) << xh::output_of(probe);
        EXPECT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0)
            << "status " << probe.status << "\n"
            << xh::output_of(probe);
    }

    // On a 1366 x 768 laptop screen, the probe in full screen (F11).
    void start_full_screen_laptop() {
        ASSERT_NO_FATAL_FAILURE(restart(1366, 768));
        start_probe();
        ASSERT_TRUE(xh::xdotool(session, {"windowmove", std::to_string(window), "0", "0"}));
        xh::watch_fullscreen_requests(session);
        press_until_seen("F11", 87);
        ASSERT_TRUE(xh::grant_fullscreen(session, window, xh::STEP_TIMEOUT_MS));
    }

    // The whole screen once `done` holds for it, or as it was at the
    // deadline (200 polls).
    xh::Image screen_once(const std::function<bool(const xh::Image&)>& done) {
        xh::Image image;
        for (int32_t attempt = 0; attempt < 200; ++attempt) {
            image = xh::screenshot(session, DefaultRootWindow(session.x));
            if (done(image)) {
                break;
            }
            xh::wait_line(probe, "never printed", xh::POLL_MS);
        }
        return image;
    }

    // A command for the virtual controllers; true once the probe has done it.
    bool pad(const std::string& line) {
        const size_t mark = probe.lines.size();
        std::ofstream(pads, std::ios::app) << line << std::endl;
        size_t found = 0;
        return xh::wait_line(probe, "pad " + line, xh::STEP_TIMEOUT_MS, mark, &found) &&
               probe.lines[found] == "pad " + line;
    }

    // Whether a line holding `text` came between lines `from` and `to`.
    bool line_between(const std::string& text, size_t from, size_t to) const {
        for (size_t i = from; i < to && i < probe.lines.size(); ++i) {
            if (probe.lines[i].find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    xh::Child probe;
    std::string pads;
};

TEST_F(ProbeWindow, ShowsEveryPaletteEntryAtItsPlace) {
    start_probe();
    // Block i of the 16 x 16 grid holds colour i; the middle of each block
    // is clear of the white frame. The picture shows at the first refresh
    // after the probe drew it.
    const auto block = [](const xh::Image& image, int32_t index) {
        return image.at((index % 16) * 40 + 20, (index / 16) * 30 + 15);
    };
    const auto want = [](int32_t index) {
        const PaletteColour& c = VGA_PALETTE[static_cast<size_t>(index)];
        return xh::Rgb{c.r, c.g, c.b};
    };
    xh::Image image;
    for (int32_t attempt = 0; attempt < 200; ++attempt) {
        image = xh::screenshot(session, window);
        if (image.width == 640 && block(image, 255 - 8) == want(255 - 8)) {
            break;
        }
        xh::wait_line(probe, "never printed", xh::POLL_MS);
    }
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (int32_t index = 0; index < PALETTE_SIZE; ++index) {
        EXPECT_EQ(block(image, index), want(index)) << "palette index " << index;
    }
    end_with_esc();
}

TEST_F(ProbeWindow, FillsTheWindowCentredKeepingItsShapeAndBlocksEven) {
    struct Case {
        int32_t window_w, window_h;
        Box picture;    // left, top, right, bottom of the white frame
        int32_t slack;  // pixels of rounding allowed between whole factors
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1279, 959}, 0},    // factor 2 exactly
        {1400, 1000, {33, 0, 1365, 999}, 1},  // 2.08: the height decides
        {700, 1000, {0, 237, 699, 761}, 1},   // 1.09: the width decides
        {1279, 1000, {0, 20, 1278, 978}, 1},  // just short of factor 2
        {320, 300, {0, 30, 319, 269}, 1},     // smaller: 320 x 240
        {400, 240, {40, 0, 359, 239}, 1},     // the smallest window allowed
    };
    start_probe();
    // A screenshot needs the whole window on the screen.
    ASSERT_TRUE(xh::xdotool(session, {"windowmove", std::to_string(window), "0", "0"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_w) + "x" + std::to_string(c.window_h));
        const xh::Image image =
            resize_and_expect(c.window_w, c.window_h, c.window_w, c.window_h, c.picture, c.slack);
        const Box& p = c.picture;
        const Sharpness sharp =
            sharpness(image, p.left, p.top, p.right - p.left + 1, p.bottom - p.top + 1);
        EXPECT_EQ(sharp.wrong, 0) << sharp.first_wrong;
    }
    // The window manager is told the smallest size: 320 x 240.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(session.x, window, &hints, &supplied), 0);
    EXPECT_TRUE((hints.flags & PMinSize) != 0);
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.min_height, 240);
    // Nearest neighbour at factor 2: every framebuffer pixel is a sharp
    // 2 x 2 square, so the frame's inner edge is a clean step.
    const xh::Image image = resize_and_expect(1280, 960, 1280, 960, Box{0, 0, 1279, 959}, 0);
    ASSERT_EQ(image.width, 1280);
    EXPECT_EQ(image.at(15, 500), (xh::Rgb{255, 255, 255}));  // frame pixel 7
    EXPECT_NE(image.at(16, 500), (xh::Rgb{255, 255, 255}));  // pixel 8, inside
    end_with_esc();
}

// A 1366 x 768 laptop screen in full screen (F11): the picture fills its
// height, 1024 x 768, every block even, only the seams between blocks
// blended, one pixel wide at most.
TEST_F(ProbeWindow, FullScreenOnALaptopFillsItsHeight) {
    ASSERT_NO_FATAL_FAILURE(start_full_screen_laptop());
    const xh::Image image = screen_once([](const xh::Image& i) {
        const Box b = white_box(i);
        return b.left == 171 && b.right == 1194 && b.top == 0 && b.bottom == 767;
    });
    const Box box = white_box(image);
    EXPECT_EQ(box.left, 171);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right - box.left + 1, 1024);
    EXPECT_EQ(box.bottom - box.top + 1, 768);
    const Sharpness sharp = sharpness(image, 171, 0, 1024, 768);
    std::printf(
        "1366 x 768 full screen: picture %d x %d at %d,%d; %d pixels exact, %d blended "
        "on seams, %d wrong\n",
        box.right - box.left + 1, box.bottom - box.top + 1, box.left, box.top, sharp.exact,
        sharp.blended, sharp.wrong);
    EXPECT_EQ(sharp.wrong, 0) << sharp.first_wrong;
    end_with_esc();
}

// Full screen hides the title: once the game renames it while the window is
// open (a watched run's frame), the same words show in a caption under the
// picture, which moves up to make room and stays whole and sharp.
TEST_F(ProbeWindow, FullScreenShowsALiveTitleUnderThePicture) {
    ASSERT_NO_FATAL_FAILURE(start_full_screen_laptop());
    const xh::Rgb white{255, 255, 255};
    // The caption's band: rows 758..767, the glyphs on 759..766.
    const auto caption_ink = [&white](const xh::Image& image) {
        std::string ink;
        for (int32_t y = 759; y < 767; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                ink += image.at(x, y) == white ? '#' : '.';
            }
        }
        return ink;
    };
    // Before: the whole height, no caption.
    xh::Image image = screen_once([](const xh::Image& i) {
        const Box box = white_box(i);
        return box.left == 171 && box.bottom == 767;
    });
    EXPECT_EQ(white_box(image).left, 171);
    const size_t mark = probe.lines.size();
    press_until_seen("t", 20);
    expect_line("title 1", mark);
    // After: 1010 x 758 at 178,0 (its white frame's edges), the caption below.
    const auto captioned = [&white, &caption_ink](const xh::Image& i) {
        return i.at(178, 300) == white && i.at(177, 300) != white && i.at(600, 757) == white &&
               i.at(600, 758) != white && caption_ink(i).find('#') != std::string::npos;
    };
    image = screen_once(captioned);
    ASSERT_TRUE(captioned(image));
    const Sharpness sharp = sharpness(image, 178, 0, 1010, 758);
    EXPECT_EQ(sharp.wrong, 0) << sharp.first_wrong;
    // The next frame's title: the caption follows.
    const std::string first = caption_ink(image);
    const size_t again = probe.lines.size();
    press_until_seen("t", 20);
    expect_line("title 2", again);
    image =
        screen_once([&](const xh::Image& i) { return captioned(i) && caption_ink(i) != first; });
    EXPECT_NE(caption_ink(image), first);
    end_with_esc();
}

TEST_F(ProbeWindow, KeysGiveSetOneCodesAndTheirCharacters) {
    struct Case {
        const char* key;  // X keysym name
        int32_t code;
        int32_t character;
    };
    const Case cases[] = {
        {"Escape", 1, 27},  {"Return", 28, 13}, {"KP_Enter", 28, 13}, {"space", 57, 32},
        {"a", 30, 'a'},     {"1", 2, '1'},      {"BackSpace", 14, 8}, {"Tab", 15, 9},
        {"F1", 59, 0},      {"F12", 88, 0},     {"Up", 72, 0},        {"Down", 80, 0},
        {"Left", 75, 0},    {"Right", 77, 0},   {"Control_L", 29, 0}, {"Control_R", 29, 0},
        {"Shift_L", 42, 0}, {"Shift_R", 54, 0}, {"Alt_L", 56, 0},     {"Alt_R", 56, 0},
        {"KP_Up", 72, 0},   {"KP_Down", 80, 0}, {"KP_Left", 75, 0},   {"KP_Right", 77, 0},
        {"KP_Home", 71, 0}, {"Home", 71, 0},    {"Delete", 83, 0},
    };
    start_probe();
    // A screenshot needs the whole window on the screen.
    ASSERT_TRUE(xh::xdotool(session, {"windowmove", std::to_string(window), "0", "0"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        size_t mark = probe.lines.size();
        ASSERT_TRUE(xh::xdotool(session, {"keydown", c.key}));
        expect_line(
            "event 1 " + std::to_string(c.code) + " " + std::to_string(c.character) + " 0 0", mark);
        expect_line("down " + std::to_string(c.code), mark);
        if (c.code == 1) {
            // Esc would end the probe: stop here, the case is made.
            ASSERT_TRUE(xh::xdotool(session, {"keyup", c.key}));
            ASSERT_TRUE(xh::wait_exit(probe, xh::STEP_TIMEOUT_MS));
            break;
        }
        mark = probe.lines.size();
        ASSERT_TRUE(xh::xdotool(session, {"keyup", c.key}));
        // Releases carry the code; a Ctrl release is what fires in the game.
        expect_line("event 2 " + std::to_string(c.code) + " 0 0 0", mark);
        expect_line("up " + std::to_string(c.code), mark);
    }
}

TEST_F(ProbeWindow, KeypadDigitsDriveWhateverTheNumLock) {
    start_probe();
    // With NumLock on, the keypad's 8 types '8' and still reports the Up code.
    press_until_seen("Num_Lock", 69);
    const std::vector<std::pair<const char*, int32_t>> keys = {
        {"KP_8", 72}, {"KP_4", 75}, {"KP_6", 77}, {"KP_2", 80}};
    for (const auto& [key, code] : keys) {
        SCOPED_TRACE(key);
        const size_t mark = probe.lines.size();
        ASSERT_TRUE(xh::xdotool(session, {"keydown", key}));
        expect_line("down " + std::to_string(code), mark);
        ASSERT_TRUE(xh::xdotool(session, {"keyup", key}));
        expect_line("up " + std::to_string(code), mark);
    }
    end_with_esc();
}

TEST_F(ProbeWindow, HeldKeyRepeatsAndShiftMakesCapitals) {
    start_probe();
    size_t mark = probe.lines.size();
    ASSERT_TRUE(xh::xdotool(session, {"keydown", "shift+a"}));
    expect_line("event 1 30 65 0 0", mark);
    // The server repeats a held key after its delay; each repeat is type 3.
    expect_line("event 3 30 65 0 0", mark);
    ASSERT_TRUE(xh::xdotool(session, {"keyup", "shift+a"}));
    expect_line("up 30", mark);
    end_with_esc();
}

TEST_F(ProbeWindow, LosingTheFocusClearsHeldKeys) {
    start_probe();
    size_t mark = probe.lines.size();
    ASSERT_TRUE(xh::xdotool(session, {"keydown", "Up"}));
    expect_line("down 72", mark);
    mark = probe.lines.size();
    // Focus to the root window: the game's window loses it with Up held.
    xh::focus_root(session);
    expect_line("event 12 0 0 0 0", mark);
    expect_line("up 72", mark);
    ASSERT_TRUE(xh::xdotool(session, {"keyup", "Up"}));
    mark = probe.lines.size();
    ASSERT_TRUE(xh::focus(session, window));
    expect_line("event 11 0 0 0 0", mark);
    end_with_esc();
}

TEST_F(ProbeWindow, PointerEventsComeInFramebufferPixels) {
    start_probe();
    const std::string id = std::to_string(window);
    struct Step {
        std::vector<std::string> command;
        const char* line;
    };
    // The window is 640 x 480 at first, then 1400 x 1000 with the picture
    // at (33, 0), 1333 x 1000: the same framebuffer pixel either way.
    const Step steps[] = {
        {{"mousemove", "--window", id, "100", "50"}, "event 4 0 0 100 50"},
        {{"click", "1"}, "event 5 1 0 100 50"},
        {{"click", "3"}, "event 6 3 0 100 50"},
        {{"click", "--repeat", "2", "--delay", "60", "1"}, "event 7 1 0 100 50"},
        {{"click", "4"}, "event 8 0 1 100 50"},
        {{"click", "5"}, "event 8 0 -1 100 50"},
        {{"click", "7"}, "event 14 0 1 100 50"},
        {{"mousemove", "0", "0"}, "event 10 0 0 0 0"},
        {{"windowsize", id, "1400", "1000"}, ""},
        {{"mousemove", "--window", id, "241", "104"}, "event 9 0 0 0 0"},
        {{"mousemove", "--window", id, "242", "105"}, "event 4 0 0 100 50"},
        {{"mousemove", "--window", id, "10", "10"}, "event 4 0 0 0 4"},  // over the black
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        const size_t mark = probe.lines.size();
        ASSERT_TRUE(xh::xdotool(session, step.command));
        if (*step.line != '\0') {
            expect_line(step.line, mark);
        }
    }
    end_with_esc();
}

TEST_F(ProbeWindow, ControllersGiveTheKeysEventsAndStatesOfTheKeyboard) {
    start_probe(true);
    ASSERT_TRUE(pad("attach 0")) << xh::output_of(probe);
    struct Step {
        const char* command;
        std::vector<const char*> lines;  // each awaited after the command
    };
    const Step steps[] = {
        {"button 0 dpup 1", {"event 1 72 0 0 0", "down 72"}},
        {"button 0 dpup 0", {"event 2 72 0 0 0", "up 72"}},
        {"button 0 dpleft 1", {"down 75"}},
        {"button 0 dpleft 0", {"up 75"}},
        {"button 0 dpdown 1", {"down 80"}},
        {"button 0 dpdown 0", {"up 80"}},
        // Inside the dead zone nothing; past it the arrow; diagonally two.
        {"axis 0 leftx 9000", {}},
        {"axis 0 lefty -32768", {"event 1 72 0 0 0", "down 72"}},
        {"axis 0 leftx 32767", {"event 1 77 0 0 0", "down 77"}},
        {"axis 0 leftx 0", {"event 2 77 0 0 0", "up 77"}},
        {"axis 0 lefty 0", {"event 2 72 0 0 0", "up 72"}},
        // Every face and shoulder button is Ctrl, firing on release.
        {"button 0 a 1", {"event 1 29 0 0 0", "down 29"}},
        {"button 0 a 0", {"event 2 29 0 0 0", "up 29"}},
        {"button 0 y 1", {"event 1 29 0 0 0"}},
        {"button 0 y 0", {"event 2 29 0 0 0"}},
        {"button 0 leftshoulder 1", {"event 1 29 0 0 0"}},
        {"button 0 leftshoulder 0", {"event 2 29 0 0 0"}},
    };
    size_t dead_zone_from = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const size_t mark = probe.lines.size();
        if (std::string(step.command) == "axis 0 leftx 9000") {
            dead_zone_from = mark;
        }
        if (std::string(step.command) == "axis 0 leftx 32767") {
            // The stick was past the dead zone up, within it to the right.
            EXPECT_FALSE(line_between(" 77", dead_zone_from, mark)) << xh::output_of(probe);
        }
        ASSERT_TRUE(pad(step.command)) << xh::output_of(probe);
        for (const char* line : step.lines) {
            expect_line(line, mark);
        }
    }

    // Two controllers: one letting go releases nothing the other holds.
    ASSERT_TRUE(pad("attach 1"));
    size_t mark = probe.lines.size();
    ASSERT_TRUE(pad("button 0 rightshoulder 1"));
    expect_line("down 29", mark);
    ASSERT_TRUE(pad("button 1 x 1"));
    ASSERT_TRUE(pad("button 1 x 0"));
    // A later press queued behind anything those two made.
    ASSERT_TRUE(pad("button 1 dpdown 1"));
    size_t marker = 0;
    ASSERT_TRUE(xh::wait_line(probe, "event 1 80 0 0 0", xh::STEP_TIMEOUT_MS, mark, &marker));
    EXPECT_FALSE(line_between("event 2 29", mark, marker)) << xh::output_of(probe);
    EXPECT_FALSE(line_between("up 29", mark, marker)) << xh::output_of(probe);

    // Unplugged while held: its buttons let go, the other's stay held.
    mark = probe.lines.size();
    ASSERT_TRUE(pad("detach 1"));
    expect_line("event 2 80 0 0 0", mark);
    expect_line("up 80", mark);
    mark = probe.lines.size();
    ASSERT_TRUE(pad("button 0 rightshoulder 0"));
    expect_line("event 2 29 0 0 0", mark);

    // Start is Esc: it types Esc, so the wait after it ends at once.
    mark = probe.lines.size();
    ASSERT_TRUE(pad("button 0 start 1"));
    expect_line("event 1 1 27 0 0", mark);
    ASSERT_TRUE(xh::wait_exit(probe, xh::STEP_TIMEOUT_MS)) << xh::output_of(probe);
    EXPECT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0) << xh::output_of(probe);
}

TEST_F(ProbeWindow, ControllerUnpluggedAndPluggedInAgainIsPlayed) {
    start_probe(true);
    ASSERT_TRUE(pad("attach 0"));
    ASSERT_TRUE(pad("detach 0"));
    ASSERT_TRUE(pad("attach 0"));
    const size_t mark = probe.lines.size();
    ASSERT_TRUE(pad("button 0 back 1"));
    expect_line("event 1 1 27 0 0", mark);
    ASSERT_TRUE(xh::wait_exit(probe, xh::STEP_TIMEOUT_MS)) << xh::output_of(probe);
    EXPECT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 0);
}

TEST_F(ProbeWindow, ControllersCountOnlyWhileTheWindowHasTheFocus) {
    start_probe(true);
    ASSERT_TRUE(pad("attach 0"));
    size_t mark = probe.lines.size();
    ASSERT_TRUE(pad("button 0 a 1"));
    expect_line("down 29", mark);
    // Focus to the root window: the held button is let go with the focus,
    // and what is pressed meanwhile counts for nothing.
    mark = probe.lines.size();
    xh::focus_root(session);
    expect_line("event 12 0 0 0 0", mark);
    expect_line("up 29", mark);
    ASSERT_TRUE(pad("button 0 dpup 1"));
    ASSERT_TRUE(pad("button 0 dpup 0"));
    ASSERT_TRUE(pad("button 0 dpdown 1"));
    // Back in focus: what is still held is pressed anew, after the focus.
    ASSERT_TRUE(xh::focus(session, window));
    size_t gained = 0;
    ASSERT_TRUE(xh::wait_line(probe, "event 11 0 0 0 0", xh::STEP_TIMEOUT_MS, mark, &gained));
    expect_line("down 80", gained);
    expect_line("down 29", gained);
    EXPECT_FALSE(line_between(" 72 ", mark, probe.lines.size())) << xh::output_of(probe);
    EXPECT_FALSE(line_between("event 1 80", mark, gained)) << xh::output_of(probe);
    end_with_esc();
}

TEST_F(ProbeWindow, CloseButtonQueuesAnEventAndEndsNothing) {
    start_probe();
    const size_t mark = probe.lines.size();
    xh::request_close(session, window);
    expect_line("event 13 0 0 0 0", mark);
    // Still there: the event is the only effect.
    EXPECT_TRUE(xh::running(probe));
    EXPECT_TRUE(xh::window_exists(session, window));
    end_with_esc();
    EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
}

TEST_F(ProbeWindow, EndProgramPassesItsCodeAndTakesTheWindowAlong) {
    start_probe();
    press_until_seen("q", 16);
    ASSERT_TRUE(xh::wait_exit(probe, xh::STEP_TIMEOUT_MS)) << xh::output_of(probe);
    EXPECT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 7)
        << "status " << probe.status << "\n"
        << xh::output_of(probe);
    EXPECT_TRUE(xh::wait_window_gone(session, window, 1000));
}

TEST_F(ProbeWindow, WithoutAnXServerItSaysSoAndEnds) {
    // A display number that nothing serves: the session's own, plus a
    // thousand.
    const std::string nowhere = ":" + std::to_string(std::stoi(session.display.substr(1)) + 1000);
    ASSERT_TRUE(xh::spawn(session, probe, {CARBLAST_PROBE}, dir, {"DISPLAY=" + nowhere}));
    ASSERT_TRUE(xh::wait_exit(probe, xh::START_TIMEOUT_MS));
    EXPECT_TRUE(WIFEXITED(probe.status) && WEXITSTATUS(probe.status) == 1);
    EXPECT_NE(xh::output_of(probe).find("cannot open the window"), std::string::npos)
        << xh::output_of(probe);
}

}  // namespace
