/*
 * Reads one run from a source named on the command line: "-" means standard input, text holding
 * the link key is decoded as a link, and anything else is a file path. Text from standard input or
 * a file is routed by looks_like_run_link to link decoding or the run-file parser. Decoded link
 * bytes go through the same run-text parser. Every failure leaves one line in message that begins
 * with where the text came from.
 */
#include "program/run_source.h"

#include "data/link_codec.h"
#include "platform/files.h"

namespace {

// On failure message becomes "where:line:column: sentence", e.g. "a.run:3:7: …", or just "where:
// sentence" when the reader gave no line.
bool read_run_text(std::string_view text, const std::string& where, RunFile& run,
                   std::string& message) {
    RunPlace place{};
    const RunStatus status = read_run_file(text, run, place);
    if (status == RUN_OK) {
        return true;
    }
    message = where;
    if (place.line > 0) {
        // Appended piece by piece: g++ 12 at -O3 warns of an overlap that
        // cannot happen in ":" + std::to_string(…) (-Wrestrict).
        message += ':';
        message += std::to_string(place.line);
        message += ':';
        message += std::to_string(place.column);
    }
    message += std::string(": ") + run_status_message(status);
    return false;
}

bool read_run_link(std::string_view link, const std::string& where, RunFile& run,
                   std::string& message) {
    std::string bytes;
    const LinkStatus status = link_decode(link_payload(link, RUN_LINK_KEY), bytes);
    if (status != LINK_OK) {
        message = where + ": " + run_link_message(status);
        return false;
    }
    // The suffix tells a fault in the decoded run apart from a fault in the link itself.
    return read_run_text(bytes, where + " (the run it holds)", run, message);
}

}  // namespace

bool looks_like_run_link(std::string_view text) {
    // A run file's first bytes, even cut short ("carbl"), are a run file's:
    // judged as a run, not as a damaged link.
    constexpr std::string_view HEADER = "carblast run ";
    // Empty text also passes this test, since every string starts with "", so it is read as a run
    // file.
    if (HEADER.starts_with(text.substr(0, HEADER.size()))) {
        return false;
    }
    return holds_link_key(text, RUN_LINK_KEY) || is_base64url(link_payload(text, RUN_LINK_KEY));
}

bool read_run_source_text(std::string_view text, const std::string& where, RunFile& run,
                          std::string& message) {
    return looks_like_run_link(text) ? read_run_link(text, where, run, message)
                                     : read_run_text(text, where, run, message);
}

bool load_run(const std::string& source, RunFile& run, std::string& message) {
    if (source == "-") {
        std::string text;
        std::string reason;
        // The reader's reason is dropped here: an oversized or unreadable input gets the same
        // fixed message.
        if (read_standard_input(RUN_STDIN_MAX_BYTES, text, reason) != FILE_READ_OK) {
            message =
                "standard input: more than 4 MiB or unreadable, more than any run or run "
                "link";
            return false;
        }
        return read_run_source_text(text, "standard input", run, message);
    }
    // Such a source is never opened as a file path.
    if (source.find(RUN_LINK_KEY) != std::string::npos) {
        return read_run_link(source, "the run link", run, message);
    }
    std::string text;
    std::string reason;
    const FileReadStatus status =
        read_regular_file(source.c_str(), RUN_MAX_FILE_BYTES, text, reason);
    if (status != FILE_READ_OK) {
        message = source + ": cannot read the run: " + reason;
        return false;
    }
    return read_run_source_text(text, source, run, message);
}
