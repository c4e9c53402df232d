// carblast-check link and unlink (LINK_OPTIONS and UNLINK_OPTIONS in
// check_options.h)
//
// link prints the level link of a level file, so that a level made in a
// text editor can be shared like one made in the workshop; unlink writes
// the level file a link holds, byte for byte. Both do the same for runs:
// a file whose first line is a run's gives a #run= link, and a link that
// holds a run gives back the run file. A run is checked as every reader of
// runs checks it before it travels either way.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "check_options.h"
#include "data/link_codec.h"
#include "data/run_file.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "program/messages.h"

namespace {

// The most text a link read from a file or standard input may have. The
// link of a level file of LINK_MAX_BYTES is at most about 1.4 MB (its
// DEFLATE stream stored, in base64url), and a command line takes no more
// than 128 KiB in one argument; room is left for the address before it.
constexpr size_t LINK_TEXT_MAX_BYTES = size_t{4} << 20;

constexpr const char* DEFAULT_BASE = "carblast.html";

// True when bytes begin as a run file does: the first line tells a run from
// a level, whose first line holds numbers.
bool is_run(std::string_view bytes) {
    return bytes.substr(0, 13) == "carblast run ";
}

// Refuses a run that any reader would refuse, with where and why, and one a
// link cannot carry. `where` names the file or the link for the message.
bool run_travels(const char* command, const std::string& where, std::string_view bytes) {
    RunFile run;
    RunPlace place{};
    const RunStatus status = read_run_file(bytes, run, place);
    if (status != RUN_OK) {
        say("carblast-check %s: %s:%lld:%lld: %s", command, where.c_str(),
            static_cast<long long>(place.line), static_cast<long long>(place.column),
            run_status_message(status));
        return false;
    }
    if (bytes.size() > LINK_MAX_BYTES) {
        say("carblast-check %s: %s: larger than 1 MiB, more than a run link may "
            "carry",
            command, where.c_str());
        return false;
    }
    return true;
}

// Reads a regular file of at most LINK_MAX_BYTES, or a run file of at
// most RUN_MAX_FILE_BYTES. A message on standard error and false otherwise.
bool read_level_file(const char* path, std::string& bytes) {
    std::string reason;
    FileReadStatus status = read_regular_file(path, RUN_MAX_FILE_BYTES, bytes, reason);
    if (status == FILE_READ_OK && !is_run(bytes) && bytes.size() > LINK_MAX_BYTES) {
        status = FILE_READ_TOO_LARGE;
    }
    switch (status) {
        case FILE_READ_OK:
            return true;
        case FILE_READ_TOO_LARGE:
            say("carblast-check link: %s: larger than 1 MiB, which no page opens; a "
                "level file is about 10 KiB",
                path);
            return false;
        case FILE_READ_NOT_REGULAR:
            say("carblast-check link: %s: cannot open: not a regular file", path);
            return false;
        case FILE_READ_MISSING:
        case FILE_READ_FAILED:
            break;
    }
    say("carblast-check link: %s: cannot open: %s", path, reason.c_str());
    return false;
}

// Reads the text of a link from standard input ("-") or a regular file, at
// most LINK_TEXT_MAX_BYTES of it, for links too long for a command line. A
// message on standard error and false otherwise.
bool read_link_text(const char* path, std::string& text) {
    const bool standard_input = std::strcmp(path, "-") == 0;
    std::string reason;
    const FileReadStatus status = standard_input
                                      ? read_standard_input(LINK_TEXT_MAX_BYTES, text, reason)
                                      : read_regular_file(path, LINK_TEXT_MAX_BYTES, text, reason);
    if (status == FILE_READ_OK) {
        return true;
    }
    if (status == FILE_READ_TOO_LARGE) {
        reason = "larger than 4 MiB, more than any level link holds";
    }
    say("carblast-check unlink: %s: cannot read the link: %s",
        standard_input ? "standard input" : path, reason.c_str());
    return false;
}

// --help of link and of unlink.
int link_help() {
    const std::string about =
        std::string(
            "Prints the level link of FILE: BASE#level= and the file's bytes, compressed\n"
            "(raw DEFLATE) and written in base64url, BASE being --base or ") +
        DEFAULT_BASE + ".\nA run file gives its run link, BASE#run=...\n";
    std::fputs(
        options_help(LINK_PROGRAM, LINK_OPTIONS, about, see_more("carblast-check(1)")).c_str(),
        stdout);
    return CHECK_OK;
}

int unlink_help() {
    std::fputs(
        options_help(UNLINK_PROGRAM, UNLINK_OPTIONS,
                     "Writes the level file that LINK holds to FILE, byte for byte as it was\n"
                     "linked, or the run file of a run link (#run=). A level of up to 1 MiB is\n"
                     "taken; its link may be longer than a command line, so --from or - reads\n"
                     "it from a file or standard input.\n",
                     std::string("An ordinary FILE is replaced whole or not at all;\n") +
                         WRITTEN_THROUGH_SHOWN + " is written through. " +
                         see_more("carblast-check(1)"))
            .c_str(),
        stdout);
    return CHECK_OK;
}

}  // namespace

int check_link(int argc, char** argv) {
    LinkCommandLine line;
    std::string error;
    if (!parse_options(LINK_OPTIONS, argc, argv, line, error)) {
        return options_wrong(LINK_PROGRAM, LINK_OPTIONS, error);
    }
    if (line.help) {
        return link_help();
    }
    const char* path = line.file;
    std::string base = line.base != nullptr ? line.base : DEFAULT_BASE;
    // A base with a fragment of its own keeps only what comes before it.
    base = base.substr(0, base.find('#'));
    std::string bytes;
    if (!read_level_file(path, bytes)) {
        return CHECK_CANNOT_OPEN;
    }
    const bool run = is_run(bytes);
    if (run && !run_travels("link", path, bytes)) {
        return LINK_REFUSED;
    }
    std::string payload;
    if (!link_encode(bytes, payload)) {
        say("carblast-check link: %s: cannot compress", path);
        return CHECK_OUTPUT_FAILED;
    }
    const std::string_view key = run ? RUN_LINK_KEY : LEVEL_LINK_KEY;
    std::printf("%s%.*s%s\n", base.c_str(), static_cast<int>(key.size()), key.data(),
                payload.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        say("carblast-check link: cannot write the link: %s", std::strerror(errno));
        return CHECK_OUTPUT_FAILED;
    }
    return CHECK_OK;
}

int check_unlink(int argc, char** argv) {
    UnlinkCommandLine line;
    std::string error;
    if (!parse_options(UNLINK_OPTIONS, argc, argv, line, error)) {
        return options_wrong(UNLINK_PROGRAM, UNLINK_OPTIONS, error);
    }
    if (line.help) {
        return unlink_help();
    }
    const char* link = line.link;
    const char* from = line.from;
    const char* output = line.output;
    if (from != nullptr && output_clashes(output, from, true)) {
        return options_wrong(
            UNLINK_PROGRAM, UNLINK_OPTIONS,
            std::string("-o names the file the link is read from, which would be lost: ") + output);
    }
    std::string text;
    if (link != nullptr && std::strcmp(link, "-") != 0) {
        text = link;
    } else if (!read_link_text(from != nullptr ? from : "-", text)) {
        return CHECK_CANNOT_OPEN;
    }
    // A run link says so by its key; a bare payload by what it unpacks to.
    const bool run_key = holds_link_key(text, RUN_LINK_KEY);
    std::string bytes;
    const LinkStatus status =
        link_decode(run_key ? link_payload(text, RUN_LINK_KEY) : level_link_payload(text), bytes);
    if (status != LINK_OK) {
        say("carblast-check unlink: %s",
            run_key ? run_link_message(status) : level_link_message(status));
        return LINK_REFUSED;
    }
    const bool run = run_key || is_run(bytes);
    if (run && !run_travels("unlink", "the run in the link", bytes)) {
        return LINK_REFUSED;
    }
    std::string why;
    if (!write_output(output, bytes, why)) {
        say("carblast-check unlink: %s: cannot write the %s: %s", output, run ? "run" : "level",
            why.c_str());
        return CHECK_OUTPUT_FAILED;
    }
    return CHECK_OK;
}
