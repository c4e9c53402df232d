// The links of carblast: a file's bytes carried in a URL fragment, a key
// ("#level=" for a level file, "#run=" for a run file) followed by the
// bytes compressed as a raw DEFLATE stream (no zlib or gzip header) and
// written in base64url without padding. Both kinds share the codec, its
// limit and its refusals; only the key and the sentences differ. The game
// page and the workshop read the same links in the browser (level-link.mjs);
// carblast-check link and unlink and carblast-replay make and read them here.
//
// The codec needs zlib and is built where links are made and read
// (link_codec.cpp); the text side, keys, payloads and the alphabet, builds
// everywhere, the browser too (link_text.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A link that inflates to more than this is refused: a short link must not
// be able to fill memory.
inline constexpr size_t LINK_MAX_BYTES = size_t{1} << 20;

// What a link's fragment starts with.
inline constexpr std::string_view LEVEL_LINK_KEY = "#level=";
inline constexpr std::string_view RUN_LINK_KEY = "#run=";

enum LinkStatus : int32_t {
    LINK_OK,
    LINK_NOT_BASE64URL,  // a character outside A-Z a-z 0-9 - _, or a length no
                         // encoder makes
    LINK_NOT_DEFLATE,    // not one whole raw DEFLATE stream and nothing after it
    LINK_TOO_LARGE,      // inflates to more than LINK_MAX_BYTES
    LINK_NO_MEMORY,
};

// Compresses bytes (at most LINK_MAX_BYTES; more gives false) at
// level 9 and writes the payload, the text after "#level=". False only when
// zlib fails.
bool link_encode(std::string_view bytes, std::string& payload);

// bytes in base64url without padding, as a payload writes them.
std::string link_base64url(std::string_view bytes);

// The payload of a link: after "#level=" when the text holds it (a whole
// URL or just its fragment), otherwise the whole text, blanks around it
// removed.
std::string_view level_link_payload(std::string_view link);
// The same for a link of any kind: key is LEVEL_LINK_KEY or RUN_LINK_KEY.
std::string_view link_payload(std::string_view link, std::string_view key);

// True when text holds a link of the key's kind: the key anywhere (a whole
// address or its fragment), or at its start without the '#' ("run=...").
bool holds_link_key(std::string_view text, std::string_view key);

// True when text is one or more base64url characters (A-Z a-z 0-9 - _) and
// nothing else: what a bare payload looks like.
bool is_base64url(std::string_view text);
// The value of one base64url character, or 64 for any other byte.
uint32_t base64url_value(char c);

// Decodes a payload into the level file's bytes. Inflation is streamed and
// stops as soon as the output would pass LINK_MAX_BYTES, so memory
// stays bounded whatever the payload claims. bytes is empty unless the
// result is LINK_OK.
LinkStatus link_decode(std::string_view payload, std::string& bytes);

// One sentence for a level maker on why a link was refused.
const char* level_link_message(LinkStatus status);
// One sentence for a player on why a run link was refused.
const char* run_link_message(LinkStatus status);
