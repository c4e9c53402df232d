// carblast-check link FILE [--base URL]
// carblast-check unlink LINK -o FILE
//
// link prints the level link of a level file, so that a level made in a
// text editor can be shared like one made in the workshop; unlink writes
// the level file a link holds, byte for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "data/level_link.h"
#include "platform/files.h"

namespace {

constexpr const char* LINK_USAGE = "usage: carblast-check link FILE [--base URL]";
constexpr const char* UNLINK_USAGE = "usage: carblast-check unlink LINK -o FILE";

constexpr const char* DEFAULT_BASE = "carblast.html";

int usage(const char* command, const char* usage_line, const char* message, const char* argument) {
    std::fprintf(stderr, "carblast-check %s: %s%s%s\n%s\n", command, message,
                 argument != nullptr ? ": " : "", argument != nullptr ? argument : "", usage_line);
    return CHECK_USAGE;
}

// Reads a regular file of at most LEVEL_LINK_MAX_BYTES. A message on
// standard error and false otherwise.
bool read_level_file(const char* path, std::string& bytes) {
    std::string reason;
    switch (read_regular_file(path, LEVEL_LINK_MAX_BYTES, bytes, reason)) {
        case FILE_READ_OK:
            return true;
        case FILE_READ_TOO_LARGE:
            std::fprintf(stderr,
                         "carblast-check link: %s: larger than 1 MiB, which no page opens; a "
                         "level file is about 10 KiB\n",
                         path);
            return false;
        case FILE_READ_NOT_REGULAR:
            std::fprintf(stderr, "carblast-check link: %s: cannot open: not a regular file\n",
                         path);
            return false;
        case FILE_READ_MISSING:
        case FILE_READ_FAILED:
            break;
    }
    std::fprintf(stderr, "carblast-check link: %s: cannot open: %s\n", path, reason.c_str());
    return false;
}

// Writes bytes to path through a temporary file beside it, so that a failed
// write never leaves half a level where a whole one was; "-" is standard
// output.
bool write_level_file(const char* path, const std::string& bytes) {
    if (std::strcmp(path, "-") == 0) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
               std::fflush(stdout) == 0;
    }
    const std::string temporary = std::string(path) + ".unlink-tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "carblast-check unlink: %s: cannot write: %s\n", path,
                     std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
        std::fprintf(stderr, "carblast-check unlink: %s: cannot write: %s\n", path,
                     std::strerror(written && closed ? errno : saved));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int check_link(int argc, char** argv) {
    const char* path = nullptr;
    std::string base = DEFAULT_BASE;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--base") == 0) {
            if (k + 1 == argc) {
                return usage("link", LINK_USAGE, "--base needs a URL", nullptr);
            }
            base = argv[++k];
            // A base with a fragment of its own keeps only what comes before it.
            base = base.substr(0, base.find('#'));
        } else if (std::strcmp(argv[k], "--help") == 0) {
            std::printf(
                "%s\n\nPrints the level link of FILE: BASE#level= and the file's bytes, "
                "compressed\n(raw DEFLATE) and written in base64url. --base is the "
                "address of the game\npage (default: %s).\n",
                LINK_USAGE, DEFAULT_BASE);
            return CHECK_OK;
        } else if (argv[k][0] == '-' && argv[k][1] != '\0') {
            return usage("link", LINK_USAGE, "unknown option", argv[k]);
        } else if (path == nullptr) {
            path = argv[k];
        } else {
            return usage("link", LINK_USAGE, "one file only", argv[k]);
        }
    }
    if (path == nullptr) {
        return usage("link", LINK_USAGE, "name the level file", nullptr);
    }
    std::string bytes;
    if (!read_level_file(path, bytes)) {
        return CHECK_CANNOT_OPEN;
    }
    std::string payload;
    if (!level_link_encode(bytes, payload)) {
        std::fprintf(stderr, "carblast-check link: %s: cannot compress\n", path);
        return CHECK_OUTPUT_FAILED;
    }
    std::printf("%s%.*s%s\n", base.c_str(), static_cast<int>(LEVEL_LINK_KEY.size()),
                LEVEL_LINK_KEY.data(), payload.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "carblast-check link: cannot write the link: %s\n",
                     std::strerror(errno));
        return CHECK_OUTPUT_FAILED;
    }
    return CHECK_OK;
}

int check_unlink(int argc, char** argv) {
    const char* link = nullptr;
    const char* output = nullptr;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "-o") == 0 || std::strcmp(argv[k], "--output") == 0) {
            if (k + 1 == argc) {
                return usage("unlink", UNLINK_USAGE, "-o needs a file name", nullptr);
            }
            output = argv[++k];
        } else if (std::strcmp(argv[k], "--help") == 0) {
            std::printf(
                "%s\n\nWrites the level file that LINK holds to FILE (- for standard "
                "output).\nLINK may be the whole address, its #level= fragment or just "
                "the text after\n#level=.\n",
                UNLINK_USAGE);
            return CHECK_OK;
        } else if (argv[k][0] == '-' && argv[k][1] != '\0') {
            return usage("unlink", UNLINK_USAGE, "unknown option", argv[k]);
        } else if (link == nullptr) {
            link = argv[k];
        } else {
            return usage("unlink", UNLINK_USAGE, "one link only", argv[k]);
        }
    }
    if (link == nullptr || output == nullptr) {
        return usage("unlink", UNLINK_USAGE,
                     link == nullptr ? "give the link" : "name the output file with -o", nullptr);
    }
    std::string bytes;
    const LevelLinkStatus status = level_link_decode(level_link_payload(link), bytes);
    if (status != LEVEL_LINK_OK) {
        std::fprintf(stderr, "carblast-check unlink: %s\n", level_link_message(status));
        return LINK_REFUSED;
    }
    return write_level_file(output, bytes) ? CHECK_OK : CHECK_OUTPUT_FAILED;
}
