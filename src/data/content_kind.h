// What a file's bytes, or a text, hold: the one judgement the game's LEVEL,
// a drop onto the window and carblast-check lint all make before they read
// anything, so that a run is watched wherever it arrives and a picture or a
// UTF-16 text is refused with a sentence instead of being read as numbers.
//
// It looks only at the bytes: a run's first line (also with a byte order
// mark or CR LF, so that the run reader names those), a link's key, common
// magic numbers, a UTF-16 text, NUL bytes. A bare link payload (base64url
// and nothing else) is not told from a level here: "7" is both; whoever
// takes links as text tries to decode it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum ContentKind : int32_t {
    CONTENT_LEVEL,       // text for the number reader: a level (or a font or sprite file)
    CONTENT_LEVEL_LINK,  // holds "#level=", or starts with "level="
    CONTENT_RUN,         // starts as a run file
    CONTENT_RUN_LINK,    // holds "#run=", or starts with "run="
    CONTENT_UTF16,       // a text saved as UTF-16, with or without a byte order mark
    CONTENT_FOREIGN,     // a picture, an archive, a program, or other bytes with NUL in them
};

struct Content {
    ContentKind kind;
    // For CONTENT_UTF16 and CONTENT_FOREIGN, what it is, as a clause to
    // follow "NAME: " ("a PNG picture, which carblast does not read");
    // "" for the kinds carblast reads.
    const char* sentence;
};

Content judge_content(std::string_view bytes);

// True for the kinds that hold nothing carblast reads.
inline bool content_refused(const Content& content) {
    return content.kind == CONTENT_UTF16 || content.kind == CONTENT_FOREIGN;
}

// "NAME: <sentence>" for a refused content.
inline std::string content_refusal(std::string_view name, const Content& content) {
    return std::string(name) + ": " + content.sentence;
}
