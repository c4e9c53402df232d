#include "data/content_kind.h"

#include "data/link_codec.h"
#include "data/run_file.h"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr const char* UTF16_SENTENCE = "saved as UTF-16; save it as UTF-8 or ASCII";

// What files that people send or drop by mistake start with.
struct Magic {
    std::string_view start;
    const char* sentence;
};
constexpr Magic MAGICS[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG picture, which carblast does not read"},
    {"GIF87a", "a GIF picture, which carblast does not read"},
    {"GIF89a", "a GIF picture, which carblast does not read"},
    {"\xFF\xD8\xFF", "a JPEG picture, which carblast does not read"},
    {"PK\x03\x04", "a ZIP archive, which carblast does not read; unpack it first"},
    {"PK\x05\x06", "a ZIP archive, which carblast does not read; unpack it first"},
    {"\x1F\x8B", "a gzip archive, which carblast does not read; unpack it first"},
    {"%PDF-", "a PDF document, which carblast does not read"},
    {"\x7F"
     "ELF",
     "a program, which carblast does not read"},
};

// ASCII saved as UTF-16 without a byte order mark: every other byte NUL,
// the bytes between not (looked at over the first 64 bytes). `low` is the
// place of the character's byte in each pair: 0 little-endian, 1 big.
bool ascii_as_utf16(std::string_view bytes, size_t low) {
    const size_t length = bytes.size() < 64 ? bytes.size() & ~size_t{1} : 64;
    if (length == 0) {
        return false;
    }
    for (size_t k = 0; k < length; k += 2) {
        if (bytes[k + low] == '\0' || bytes[k + 1 - low] != '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

Content judge_content(std::string_view bytes) {
    // The run reader names a byte order mark and CR LF itself; a run's
    // first line cut short is still a run's, refused as one.
    std::string_view text = bytes;
    if (text.starts_with(BYTE_ORDER_MARK)) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    const std::string_view header = RUN_FIRST_LINE.substr(0, RUN_FIRST_LINE.size() - 2);
    if (text.starts_with(header)) {
        return Content{CONTENT_RUN, ""};
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
        ascii_as_utf16(bytes, 0) || ascii_as_utf16(bytes, 1)) {
        return Content{CONTENT_UTF16, UTF16_SENTENCE};
    }
    for (const Magic& magic : MAGICS) {
        if (bytes.starts_with(magic.start)) {
            return Content{CONTENT_FOREIGN, magic.sentence};
        }
    }
    if (bytes.find('\0') != std::string_view::npos) {
        return Content{CONTENT_FOREIGN,
                       "binary data (it holds NUL bytes), which carblast does not read"};
    }
    if (holds_link_key(bytes, RUN_LINK_KEY)) {
        return Content{CONTENT_RUN_LINK, ""};
    }
    if (holds_link_key(bytes, LEVEL_LINK_KEY)) {
        return Content{CONTENT_LEVEL_LINK, ""};
    }
    return Content{CONTENT_LEVEL, ""};
}
