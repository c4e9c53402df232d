// The level-link decoder on arbitrary text, as a page or carblast-check
// unlink meets it, and on arbitrary compressed bytes: it gives a level of at
// most 1 MiB or a refusal, and a level it gives comes back byte for byte
// through the encoder.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "data/link_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    const LinkStatus status = link_decode(level_link_payload(text), bytes);
    FUZZ_CHECK(bytes.size() <= LINK_MAX_BYTES);
    FUZZ_CHECK(status == LINK_OK || bytes.empty());
    FUZZ_CHECK(level_link_message(status) != nullptr);
    if (status == LINK_OK) {
        std::string payload;
        FUZZ_CHECK(link_encode(bytes, payload));
        std::string again;
        FUZZ_CHECK(link_decode(payload, again) == LINK_OK);
        FUZZ_CHECK(again == bytes);
    }
    // The input as the compressed stream itself, which the text above
    // rarely reaches through base64url: inflation of anything, bombs
    // included, stays inside the limit.
    std::string raw;
    const LinkStatus raw_status = link_decode(link_base64url(text), raw);
    FUZZ_CHECK(raw.size() <= LINK_MAX_BYTES);
    FUZZ_CHECK(raw_status == LINK_OK || raw.empty());
    FUZZ_CHECK(raw_status != LINK_NOT_BASE64URL);
    // The input as a level file's bytes: every file of up to 1 MiB travels.
    std::string payload;
    FUZZ_CHECK(link_encode(text, payload));
    std::string back;
    FUZZ_CHECK(link_decode(payload, back) == LINK_OK);
    FUZZ_CHECK(back == text);
    return 0;
}
