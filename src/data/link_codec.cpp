#include "data/link_codec.h"

// zlib's const-correct interface: next_in points to const bytes.
#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <limits>

#include "platform/shared/byte_view.h"

namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t k = 0;
    const auto at = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]));
    };
    for (; k + 3 <= bytes.size(); k += 3) {
        const uint32_t v = at(k) << 16 | at(k + 1) << 8 | at(k + 2);
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += ALPHABET[(v >> shift) & 63U];
        }
    }
    const size_t rest = bytes.size() - k;
    if (rest > 0) {
        const uint32_t v = at(k) << 16 | (rest == 2 ? at(k + 1) << 8 : 0U);
        out += ALPHABET[(v >> 18) & 63U];
        out += ALPHABET[(v >> 12) & 63U];
        if (rest == 2) {
            out += ALPHABET[(v >> 6) & 63U];
        }
    }
    return out;
}

// Strict: no padding, no other characters, and the unused low bits of the
// last character zero, so that every byte string has exactly one spelling.
bool unbase64url(std::string_view text, std::string& out) {
    if (text.size() % 4 == 1) {
        return false;
    }
    out.clear();
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int32_t bits = 0;
    for (const char c : text) {
        const uint32_t v = base64url_value(c);
        if (v == 64) {
            return false;
        }
        acc = (acc << 6 | v) & 0xFFFFFFU;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(static_cast<uint8_t>(acc >> bits));
        }
    }
    return (acc & ((1U << bits) - 1U)) == 0;
}

}  // namespace

std::string link_base64url(std::string_view bytes) {
    return base64url(bytes);
}

bool link_encode(std::string_view bytes, std::string& payload) {
    payload.clear();
    if (bytes.size() > LINK_MAX_BYTES) {
        return false;
    }
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    std::string packed(deflateBound(&s, static_cast<uLong>(bytes.size())), '\0');
    s.next_in = unsigned_bytes(bytes.data());
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = unsigned_bytes(packed.data());
    s.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&s, Z_FINISH);
    const uLong produced = s.total_out;
    deflateEnd(&s);
    if (result != Z_STREAM_END) {
        return false;
    }
    packed.resize(produced);
    payload = base64url(packed);
    return true;
}

LinkStatus link_decode(std::string_view payload, std::string& bytes) {
    bytes.clear();
    std::string packed;
    if (!unbase64url(payload, packed)) {
        return LINK_NOT_BASE64URL;
    }
    if (packed.size() > std::numeric_limits<uInt>::max()) {
        return LINK_TOO_LARGE;
    }
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) {
        return LINK_NO_MEMORY;
    }
    s.next_in = unsigned_bytes(packed.data());
    s.avail_in = static_cast<uInt>(packed.size());
    // Chunks of output, never more than one past the limit in all: an
    // output that fills the limit and still has more to give is too large.
    std::array<Bytef, 16384> chunk{};
    LinkStatus status = LINK_NOT_DEFLATE;
    for (;;) {
        s.next_out = chunk.data();
        s.avail_out = static_cast<uInt>(chunk.size());
        const int result = inflate(&s, Z_NO_FLUSH);
        const size_t got = chunk.size() - s.avail_out;
        if (bytes.size() + got > LINK_MAX_BYTES) {
            status = LINK_TOO_LARGE;
            break;
        }
        bytes.append(char_bytes(chunk.data(), got));
        if (result == Z_STREAM_END) {
            // Bytes after the stream's end are no part of a link we make.
            status = s.avail_in == 0 ? LINK_OK : LINK_NOT_DEFLATE;
            break;
        }
        if (result == Z_MEM_ERROR) {
            status = LINK_NO_MEMORY;
            break;
        }
        // Z_BUF_ERROR with input left cannot happen (the output had room);
        // without input it is a stream cut short.
        if (result != Z_OK || (got == 0 && s.avail_in == 0)) {
            break;
        }
    }
    inflateEnd(&s);
    if (status != LINK_OK) {
        bytes.clear();
    }
    return status;
}

namespace {

// What each status says to a player, for a level link and for a run link,
// in the order of LinkStatus.
struct LinkSentences {
    const char* level;
    const char* run;
};
constexpr std::array<LinkSentences, LINK_NO_MEMORY + 1> LINK_SENTENCES{{
    {"The link holds a level.", "The link holds a run."},
    {"This level link is damaged: it holds characters a level link never has, or it was cut "
     "short.",
     "This run link is damaged: it holds characters a run link never has, or it was cut short."},
    {"This level link is damaged: its level cannot be unpacked.",
     "This run link is damaged: its run cannot be unpacked."},
    {"This level link unpacks to more than 1 MiB, far more than any level, so it is not opened.",
     "This run link unpacks to more than 1 MiB, more than a run link may carry, so it is not "
     "opened."},
    {"There is not enough memory to unpack this level link.",
     "There is not enough memory to unpack this run link."},
}};

const LinkSentences& sentences(LinkStatus status) {
    const auto index = static_cast<size_t>(status);
    return LINK_SENTENCES[index < LINK_SENTENCES.size() ? index : size_t{LINK_NO_MEMORY}];
}

}  // namespace

const char* level_link_message(LinkStatus status) {
    return sentences(status).level;
}

const char* run_link_message(LinkStatus status) {
    return sentences(status).run;
}
