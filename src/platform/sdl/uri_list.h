// What a drag source's text/uri-list names, read as RFC 2483 writes it:
// lines ended by CR LF (or LF alone, as some sources write them), '#'
// lines are comments, and a file: URI names a file on this computer once
// its %XX escapes are undone. The list comes from any X client, so every
// byte of it is untrusted: nothing here reads outside the list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class DropKind {
    LOCAL_FILE,  // value: a local path, without its escapes
    TEXT,        // value: a text (a link of another scheme) for the drop reader to judge
    REFUSED,     // value: one sentence for the player
};

struct DropItem {
    DropKind kind = DropKind::REFUSED;
    std::string value;
    // The URIs the list held, comments left out; only the first is taken,
    // as the game plays one level at a time.
    size_t entries = 0;
};

// The first URI of `list`: a file: URI on this computer (no host,
// "localhost" or `hostname`) as its path; a URI of any other scheme as a
// text; anything else refused with a sentence.
DropItem read_uri_list(std::string_view list, std::string_view hostname);
