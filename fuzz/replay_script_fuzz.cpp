// The replay tool's script parser on arbitrary bytes: it never crashes, what
// it accepts is well ordered and in range, its messages are printable, and
// the three line-break forms read alike.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "replay_script.h"

namespace {

bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < 32 || c > 126) {
            return false;
        }
    }
    return true;
}

// The same text with every CR LF and every lone CR as an LF.
std::string with_lf_only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r') {
            if (k + 1 < text.size() && text[k + 1] == '\n') {
                ++k;
            }
            out += '\n';
        } else {
            out += text[k];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayScript script;
    ScriptError error;
    const bool ok = parse_replay_script(text, script, error);
    if (ok) {
        int64_t previous_ms = 0;
        int32_t previous_line = 0;
        for (const ReplayEntry& entry : script.entries) {
            FUZZ_CHECK(entry.at_ms >= previous_ms && entry.at_ms <= REPLAY_MAX_MS);
            FUZZ_CHECK(entry.line > previous_line);
            FUZZ_CHECK(entry.stall_ms >= 0 && entry.stall_ms <= REPLAY_MAX_MS);
            FUZZ_CHECK(entry.scan_code >= 0 && entry.scan_code < 128);
            previous_ms = entry.at_ms;
            previous_line = entry.line;
        }
    } else {
        FUZZ_CHECK(error.line >= 1 && error.column >= 1);
        FUZZ_CHECK(!error.message.empty() && printable(error.message));
    }

    ReplayScript lf_script;
    ScriptError lf_error;
    FUZZ_CHECK(parse_replay_script(with_lf_only(text), lf_script, lf_error) == ok);
    if (ok) {
        FUZZ_CHECK(lf_script.entries.size() == script.entries.size());
        for (size_t k = 0; k < script.entries.size(); ++k) {
            const ReplayEntry& a = script.entries[k];
            const ReplayEntry& b = lf_script.entries[k];
            FUZZ_CHECK(a.at_ms == b.at_ms && a.action == b.action && a.scan_code == b.scan_code &&
                       a.stall_ms == b.stall_ms && a.line == b.line);
        }
    } else {
        FUZZ_CHECK(lf_error.line == error.line && lf_error.column == error.column &&
                   lf_error.message == error.message);
    }
    return 0;
}
