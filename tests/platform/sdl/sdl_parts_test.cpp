// The window backend's pure parts: where the picture goes in a window of any
// size and how it is enlarged, the characters that keys type, and the keys a
// controller holds, and what a dropped uri-list names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/keymap.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/uri_list.h"
#include "platform/sdl/window_title.h"
#include "platform/shared/pad_map.h"

namespace {

// The cases live in a table that the browser page's layout tests read too.
TEST(FitPicture, TheLargestFourByThreeRectangleCentredAndItsEnlargement) {
    // The table is found through CARBLAST_SOURCE_DIR rather than the working directory, so the
    // test reads the same file wherever it runs.
    std::ifstream table(std::string(CARBLAST_SOURCE_DIR) + "/tests/data/picture_fit_cases.txt");
    ASSERT_TRUE(table.good());
    std::string line;
    int32_t cases = 0;
    while (std::getline(table, line)) {
        // Blank lines and lines starting with '#' are skipped; a '#' anywhere else is not taken as
        // a comment and would make the parse below fail.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int32_t out_w = 0, out_h = 0, whole = 0;
        PictureRect want{};
        PictureScale want_scale{};
        // Each case line holds eight integers: the output width and height, the wanted x, y, w and
        // h, the wanted factor, and 0 or 1 for whether it is whole. A short or non-numeric line
        // stops the test and prints that line.
        ASSERT_TRUE(fields >> out_w >> out_h >> want.x >> want.y >> want.w >> want.h >>
                    want_scale.factor >> whole)
            << line;
        const PictureRect got = fit_picture(out_w, out_h);
        EXPECT_EQ(got.x, want.x) << line;
        EXPECT_EQ(got.y, want.y) << line;
        EXPECT_EQ(got.w, want.w) << line;
        EXPECT_EQ(got.h, want.h) << line;
        // The scale is taken from the rectangle fit_picture returned, not from the table's, so the
        // scale check sees the fit as the window would use it.
        const PictureScale scale = picture_scale(got);
        EXPECT_EQ(scale.factor, want_scale.factor) << line;
        EXPECT_EQ(scale.whole, whole != 0) << line;
        ++cases;
    }
    // Requiring more than ten cases catches a table that is cut short or mostly commented out,
    // which would otherwise pass with little or nothing checked.
    EXPECT_GT(cases, 10);
}

// In full screen the caption's band takes the bottom; the picture moves up
// into what is left only when the black below it is too low.
TEST(FitPicture, ACaptionBandAtTheBottomThePictureAboveItWhole) {
    struct Case {
        int32_t out_w, out_h;
        PictureRect picture;
        int32_t scale, band_y, band_h;
    };
    // The first row traced: 1366 x 768 less a 10-row band leaves 758 rows, 758 * 4 / 3 = 1010
    // wide, centred at (1366 - 1010) / 2 = 178. In these rows the band is ten rows per unit of
    // scale; at 700 x 1000 the 238 black rows under a centred picture already hold the band, so
    // the picture stays at y 237.
    const Case cases[] = {
        {1366, 768, {178, 0, 1010, 758}, 1, 758, 10},     // a laptop: the picture shrinks
        {1920, 1080, {253, 0, 1413, 1060}, 2, 1060, 20},  // glyphs twice their size
        {1600, 1200, {13, 0, 1573, 1180}, 2, 1180, 20},   // 4:3: no black below at all
        {3840, 2160, {507, 0, 2826, 2120}, 4, 2120, 40},  // the largest glyphs
        {700, 1000, {0, 237, 700, 525}, 2, 980, 20},      // room below already
        {640, 10, {313, 0, 13, 10}, 1, 10, 0},            // no room for a band
        {0, 0, {0, 0, 0, 0}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
        const CaptionedPicture got = fit_picture_with_caption(c.out_w, c.out_h);
        EXPECT_EQ(got.picture.x, c.picture.x);
        EXPECT_EQ(got.picture.y, c.picture.y);
        EXPECT_EQ(got.picture.w, c.picture.w);
        EXPECT_EQ(got.picture.h, c.picture.h);
        EXPECT_EQ(got.scale, c.scale);
        EXPECT_EQ(got.band_y, c.band_y);
        EXPECT_EQ(got.band_h, c.band_h);
    }
}

TEST(FitPicture, WholeFactorsByNearestNeighbourOtherwiseFromTheNextFactorUp) {
    struct Case {
        int32_t w, h;
        PictureScale want;
    };
    // Only an exact multiple of 640 x 480 is whole; anything else gets the next factor up, as 1024
    // x 768 (1.6) gives 2 and 1440 x 1080 (2.25) gives 3, while anything smaller than 640 x 480,
    // down to 0 x 0, gives 1 and not whole.
    const Case cases[] = {
        {640, 480, {1, true}},   {1280, 960, {2, true}},  {2560, 1920, {4, true}},
        {1024, 768, {2, false}}, {1278, 959, {2, false}}, {1440, 1080, {3, false}},
        {1281, 960, {3, false}}, {320, 240, {1, false}},  {639, 479, {1, false}},
        {0, 0, {1, false}},
    };
    for (const Case& c : cases) {
        const PictureScale got = picture_scale(PictureRect{0, 0, c.w, c.h});
        EXPECT_EQ(got.factor, c.want.factor) << c.w << "x" << c.h;
        EXPECT_EQ(got.whole, c.want.whole) << c.w << "x" << c.h;
    }
}

TEST(FitPicture, PointerPositionsBecomeFramebufferPixelsClampedToThePicture) {
    const PictureRect doubled{60, 20, 1280, 960};
    struct Case {
        int32_t px, py, x, y;
    };
    // With the picture doubled at (60, 20), screen pixel (62, 22) becomes ((62 - 60) / 2, (22 -
    // 20) / 2) = (1, 1); points left of, above or beyond the picture clamp to its edges, and
    // 2000000000 must still give 639, so the arithmetic may not wrap.
    const Case cases[] = {
        {60, 20, 0, 0}, {61, 21, 0, 0},        {62, 22, 1, 1},       {1339, 979, 639, 479},
        {0, 0, 0, 0},   {1399, 999, 639, 479}, {-5000, 500, 0, 240}, {2000000000, 20, 639, 0},
    };
    for (const Case& c : cases) {
        const FramebufferPoint p = picture_point(doubled, c.px, c.py);
        EXPECT_EQ(p.x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(p.y, c.y) << c.px << "," << c.py;
    }
    // A zero-size picture must still answer, with (0, 0).
    const FramebufferPoint none = picture_point(PictureRect{0, 0, 0, 0}, 10, 10);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(PadMap, TheStickPastItsDeadZoneAndTheButtonsHoldTheirKeys) {
    constexpr uint32_t UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, CTRL = 16, ESC = 32;
    // stick builds a reading with only the stick moved; negative y is up, so full up is -32768 and
    // full down 32767.
    const auto stick = [](int32_t x, int32_t y) {
        PadReading r;
        r.stick_x = x;
        r.stick_y = y;
        return r;
    };
    PadReading dpad_and_fire;
    dpad_and_fire.dpad_left = true;
    dpad_and_fire.dpad_down = true;
    dpad_and_fire.fire = true;
    PadReading quit_with_stick_up = stick(0, -32768);
    quit_with_stick_up.quit = true;
    struct Case {
        const char* what;
        PadReading pad;
        uint32_t want;
    };
    // Exactly PAD_STICK_DEAD_ZONE on an axis still counts as inside; one past it sets the bit.
    // D-pad, buttons and stick combine, so several bits can be set at once.
    const Case cases[] = {
        {"nothing", PadReading{}, 0},
        {"just inside the dead zone", stick(PAD_STICK_DEAD_ZONE, -PAD_STICK_DEAD_ZONE), 0},
        {"just past it, right", stick(PAD_STICK_DEAD_ZONE + 1, 0), RIGHT},
        {"just past it, up", stick(0, -PAD_STICK_DEAD_ZONE - 1), UP},
        {"full left", stick(-32768, 0), LEFT},
        {"full down", stick(0, 32767), DOWN},
        {"diagonal up right", stick(23170, -23170), UP | RIGHT},
        {"diagonal down left", stick(-23170, 23170), DOWN | LEFT},
        {"D-pad and a button", dpad_and_fire, LEFT | DOWN | CTRL},
        {"Start with the stick up", quit_with_stick_up, UP | ESC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad_keys(c.pad), c.want) << c.what;
    }
    // The bits stand for Up, Down, Left, Right, Ctrl and Esc.
    EXPECT_EQ(PAD_KEY_CODES, (std::array<int32_t, 6>{72, 80, 75, 77, 29, 1}));
}

TEST(Keymap, CharactersFollowShiftCapsLockAndNumLock) {
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        int32_t want;
    };
    // Caps Lock changes letters only, and Caps with Shift gives lower case again; keypad digits
    // and the keypad period type nothing without Num Lock, while keypad plus types '+' either way;
    // keys with no character, such as arrows, F11, Ctrl and Delete, give 0. Alt does not stop
    // Return from giving 13.
    const Case cases[] = {
        {SDLK_a, KMOD_NONE, 'a'},       {SDLK_a, KMOD_LSHIFT, 'A'},
        {SDLK_a, KMOD_CAPS, 'A'},       {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 'a'},
        {SDLK_1, KMOD_NONE, '1'},       {SDLK_1, KMOD_LSHIFT, '!'},
        {SDLK_1, KMOD_CAPS, '1'},       {SDLK_SLASH, KMOD_RSHIFT, '?'},
        {SDLK_QUOTE, KMOD_LSHIFT, '"'}, {SDLK_SPACE, KMOD_LSHIFT, ' '},
        {SDLK_ESCAPE, KMOD_NONE, 27},   {SDLK_RETURN, KMOD_LALT, 13},
        {SDLK_KP_ENTER, KMOD_NONE, 13}, {SDLK_BACKSPACE, KMOD_NONE, 8},
        {SDLK_TAB, KMOD_NONE, 9},       {SDLK_KP_8, KMOD_NUM, '8'},
        {SDLK_KP_8, KMOD_NONE, 0},      {SDLK_KP_0, KMOD_NUM, '0'},
        {SDLK_KP_PERIOD, KMOD_NONE, 0}, {SDLK_KP_PLUS, KMOD_NONE, '+'},
        {SDLK_UP, KMOD_NONE, 0},        {SDLK_F11, KMOD_NONE, 0},
        {SDLK_LCTRL, KMOD_LCTRL, 0},    {SDLK_DELETE, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed_char(c.key, c.modifiers), c.want)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
    }
}

// Every scancode SDL defines must map into 0..127, the set-one range; 0 means the key has no code.
TEST(Keymap, EveryCodeIsASetOneCodeAndUnknownKeysHaveNone) {
    for (int32_t i = 0; i < SDL_NUM_SCANCODES; ++i) {
        const int32_t code = pc_scan_code(static_cast<SDL_Scancode>(i));
        EXPECT_GE(code, 0);
        EXPECT_LT(code, 128);
    }
    EXPECT_EQ(pc_scan_code(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(pc_scan_code(SDL_SCANCODE_MUTE), 0);
    // One past the last scancode must also be answered, with 0, so a value outside SDL's range is
    // handled too.
    EXPECT_EQ(pc_scan_code(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

TEST(WindowTitle, SaysTheLevelOrTheMessageAndHowToQuit) {
    // With no level or message the title is just the name and the Esc hint; a message replaces
    // both the level and the hint.
    EXPECT_EQ(window_title("", ""), "carblast \u2014 Esc quits");
    EXPECT_EQ(window_title("friend.dat", ""), "carblast \u2014 friend.dat \u2014 Esc quits");
    EXPECT_EQ(window_title("friend.dat", "x: no such file"), "carblast \u2014 x: no such file");
}

TEST(WindowTitle, AnyBytesBecomeValidUtf8AndLatin1) {
    // valid_utf8 turns each byte of a bad sequence into one U+FFFD (two for the cut-short pair,
    // three for the surrogate) and control characters into spaces; latin1_text turns anything
    // outside Latin-1 into '?', except the dash and curly quotes, which become '-' and '"'.
    const struct {
        std::string in;
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"plain.dat", "plain.dat", "plain.dat"},
        {"caf\xC3\xA9.dat", "caf\xC3\xA9.dat", "caf\xE9.dat"},
        {"caf\xE9.dat", "caf\uFFFD.dat", "caf?.dat"},        // Latin-1 bytes in a file name
        {"a\xE2\x80", "a\uFFFD\uFFFD", "a??"},               // cut short
        {"\xC0\xAF", "\uFFFD\uFFFD", "??"},                  // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "???"},       // a surrogate
        {"tab\tnew\nline", "tab new line", "tab new line"},  // control characters
        {"\u2014 \u201Cq\u201D \u20AC", "\u2014 \u201Cq\u201D \u20AC", "- \"q\" ?"},
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97", "?"},  // outside the BMP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.utf8) << c.in;
        // latin1_text is fed valid_utf8's output, so here it only ever sees valid UTF-8.
        EXPECT_EQ(latin1_text(valid_utf8(c.in)), c.latin1) << c.in;
    }
}

// What a drag source's uri-list names, from a host called "here". Any
// bytes may come; none is read outside the list.
TEST(UriList, TheFirstEntryIsAFileHereALinkOrASentence) {
    // The three sentences are compared word for word, so changing the text read_uri_list returns
    // means changing them here too.
    const std::string nothing = "The dropped list names no file or link.";
    const std::string elsewhere =
        "The dropped file is on another computer; only a file on this one can be played.";
    const std::string malformed = "The dropped file's link is malformed, so it names no file.";
    // Only the first entry decides the kind; entries counts lines that are neither empty nor
    // comments, ending in CRLF, LF or nothing. The scheme and host compare without regard to case,
    // localhost counts as here, and a single slash after file: works. Escapes are decoded (%25 to
    // '%'); a short or non-hex escape, %00, a raw NUL, a missing or relative path, or no scheme is
    // malformed. Other schemes come back unchanged as TEXT.
    const struct {
        std::string list;
        DropKind kind;
        std::string value;
        size_t entries;
    } cases[] = {
        {"file:///home/a.dat\r\n", DropKind::LOCAL_FILE, "/home/a.dat", 1},
        {"#comment\r\nfile:///home/a.dat\r\n", DropKind::LOCAL_FILE, "/home/a.dat", 1},
        {"#comment", DropKind::REFUSED, nothing, 0},
        {"#", DropKind::REFUSED, nothing, 0},
        {"", DropKind::REFUSED, nothing, 0},
        {"\r\n\n\r\n", DropKind::REFUSED, nothing, 0},
        {"file:///a.dat\nfile:///b.dat\n#c\n", DropKind::LOCAL_FILE, "/a.dat", 2},
        {"file:///a.dat", DropKind::LOCAL_FILE, "/a.dat", 1},
        {"FILE:/a%20b%C3%A9%25.dat\r\n", DropKind::LOCAL_FILE, "/a b\xC3\xA9%.dat", 1},
        {"file://localhost/a.dat", DropKind::LOCAL_FILE, "/a.dat", 1},
        {"file://HERE/a.dat", DropKind::LOCAL_FILE, "/a.dat", 1},
        {"file://there/a.dat", DropKind::REFUSED, elsewhere, 1},
        {"file://here", DropKind::REFUSED, malformed, 1},
        {"file:a.dat", DropKind::REFUSED, malformed, 1},
        {"file:///a%2", DropKind::REFUSED, malformed, 1},
        {"file:///a%", DropKind::REFUSED, malformed, 1},
        {"file:///a%zz", DropKind::REFUSED, malformed, 1},
        {"file:///a%00b", DropKind::REFUSED, malformed, 1},
        {"/home/a.dat", DropKind::REFUSED, malformed, 1},
        {":/", DropKind::REFUSED, malformed, 1},
        {"https://example.org/#level=AB\r\n", DropKind::TEXT, "https://example.org/#level=AB", 1},
        {"https://example.org/\r\nfile:///a.dat\r\n", DropKind::TEXT, "https://example.org/", 2},
        {std::string("file:///a\0b", 11), DropKind::REFUSED, malformed, 1},
    };
    for (const auto& c : cases) {
        // "here" stands for this computer's host name, so a file URI's host must match it or be
        // localhost to count as a local file.
        const DropItem item = read_uri_list(c.list, "here");
        EXPECT_EQ(item.kind, c.kind) << c.list;
        EXPECT_EQ(item.value, c.value) << c.list;
        EXPECT_EQ(item.entries, c.entries) << c.list;
    }
}

}  // namespace
