// The window's title, as text: what it says, and the same text in the two
// encodings that X window managers read.
#pragma once

#include <string>
#include <string_view>

// "carblast — Esc quits"; "carblast — NAME — Esc quits" while a level named
// NAME is played; "carblast — MESSAGE" while a refused drop's sentence, or
// CLOSE_SENTENCE after the close button, shows. The close button ends
// nothing, so the title says what does. The name and the message may hold
// any bytes: they come out as valid UTF-8.
std::string window_title(std::string_view level_name, std::string_view message);

inline constexpr const char* CLOSE_SENTENCE = "Esc quits; closing the window does not end the game";

// text with every byte that starts no valid UTF-8 sequence (a file name in
// another encoding, a sequence cut short, an overlong or surrogate form)
// replaced by U+FFFD, and every control character by a blank.
std::string valid_utf8(std::string_view text);

// Valid UTF-8 in Latin-1 (ISO 8859-1), the encoding of WM_NAME: characters
// up to U+00FF as they are, dashes as '-', curly quotes as straight ones,
// anything else as '?'.
std::string latin1_text(std::string_view utf8);
