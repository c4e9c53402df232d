// The one rule for showing text from outside: nothing in it acts on a
// terminal or starts a line, and a person's names still read as written.
#include "data/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(PrintableText, ControlsAndBrokenUtf8AreEscapedAndNamesKeepTheirLetters) {
    const struct {
        std::string text;
        std::string name;     // printable_name
        std::string content;  // printable_text
    } cases[] = {
        {"level.dat", "level.dat", "level.dat"},
        {"evil\x1b]2;PWNED\a\x1b[2J.dat", "evil\\x1B]2;PWNED\\x07\\x1B[2J.dat",
         "evil\\x1B]2;PWNED\\x07\\x1B[2J.dat"},
        {"two\nlines\r", "two\\x0Alines\\x0D", "two\\x0Alines\\x0D"},
        {"Zo\xc3\xab's \xe2\x82\xac.dat", "Zo\xc3\xab's \xe2\x82\xac.dat",
         "Zo\\xC3\\xAB's \\xE2\\x82\\xAC.dat"},
        {"C:\\levels\\a.dat", "C:\\levels\\a.dat", "C:\\x5Clevels\\x5Ca.dat"},
        {"nul\0byte"s, "nul\\x00byte", "nul\\x00byte"},
        {"\x7f", "\\x7F", "\\x7F"},
        // C1 controls (U+009B is a terminal's CSI), a lone continuation, a
        // lead byte cut short, an overlong form and a surrogate.
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J", "\\xC2\\x9B2J"},
        {"\x80", "\\x80", "\\x80"},
        {"\xe2\x82", "\\xE2\\x82", "\\xE2\\x82"},
        {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"\xf0\x9f\x9a\x97", "\xf0\x9f\x9a\x97", "\\xF0\\x9F\\x9A\\x97"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable_name(c.text), c.name) << c.name;
        EXPECT_EQ(printable_text(c.text), c.content) << c.content;
    }
}

}  // namespace
