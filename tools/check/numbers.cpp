// carblast-check numbers (NUMBERS_OPTIONS in check_options.h)
//
// Prints, one per line, the numbers the game's reader gives for FILE: with
// --count N exactly N reads, as a loader makes them (zeros past the end),
// otherwise reads while unread bytes remain. --unsigned prints what
// read_uint gives.
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "check_options.h"
#include "data/number_list.h"
#include "program/messages.h"

namespace {

// The message and the option table go to options_wrong, and whatever it returns is the exit code.
int usage(const std::string& message) {
    return options_wrong(NUMBERS_PROGRAM, NUMBERS_OPTIONS, message);
}

int help() {
    const std::string more = "Exit codes: 0 done, " + std::to_string(CHECK_CANNOT_OPEN) +
                             " FILE cannot be opened, " + std::to_string(CHECK_USAGE) +
                             " wrong arguments, " + std::to_string(CHECK_OUTPUT_FAILED) +
                             " the\nnumbers could not be written. " + see_more("carblast-check(1)");
    std::fputs(options_help(NUMBERS_PROGRAM, NUMBERS_OPTIONS,
                            "Prints, one per line, the numbers the game's reader gives for FILE,\n"
                            "reading while unread bytes remain.\n",
                            more)
                   .c_str(),
               stdout);
    return CHECK_OK;
}

}  // namespace

int check_numbers(int argc, char** argv) {
    NumbersCommandLine line;
    std::string error;
    // Options are parsed before anything else, so help and usage errors never open FILE.
    if (!parse_options(NUMBERS_OPTIONS, argc, argv, line, error)) {
        return usage(error);
    }
    if (line.help) {
        return help();
    }
    const char* path = line.file;
    uint64_t count = 0;
    if (line.count != nullptr) {
        const char* text_end = line.count + std::strlen(line.count);
        // from_chars takes only plain digits, with no sign, blank or prefix. "12x" stops before
        // text_end, "-1" fails, and a number above the uint64_t range fails as out of range; all
        // are refused.
        const auto [end, failure] = std::from_chars(line.count, text_end, count);
        if (failure != std::errc() || end != text_end || line.count == text_end) {
            return usage(std::string("--count takes a whole number from 0 up: ") + line.count);
        }
    }
    // Kept apart from `count` because --count 0 is valid and reads nothing.
    const bool counted = line.count != nullptr;
    const bool as_unsigned = line.as_unsigned;

    NumberListReader reader;
    if (!reader.open(path)) {
        say("carblast-check numbers: %s: cannot open: %s", path, reader.failure_text());
        return CHECK_CANNOT_OPEN;
    }
    // With --count, exactly `count` reads are made, whatever the file holds. For example, "1 2"
    // with --count 4 prints two more numbers after 1 and 2. Without it, reading stops once
    // has_more is false.
    for (uint64_t done = 0; counted ? done < count : reader.has_more(); ++done) {
        if (as_unsigned) {
            std::printf("%" PRIu32 "\n", reader.read_uint());
        } else {
            std::printf("%" PRId32 "\n", reader.read_int());
        }
        // The first failed write ends the loop; the final flush check reports it.
        if (std::ferror(stdout) != 0) {
            break;
        }
    }
    // An oversized file is said on standard error after the numbers, and the exit code stays
    // CHECK_OK.
    if (reader.cut_short) {
        say("carblast-check numbers: %s: the file is larger than %" PRId64
            " bytes; the game reads only that much of it, and the rest as its end",
            path, NUMBER_FILE_LIMIT);
    }
    reader.close();
    // The flush brings out failures still buffered, such as a full disk.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        say("carblast-check numbers: cannot write the numbers: %s", std::strerror(errno));
        return CHECK_OUTPUT_FAILED;
    }
    return CHECK_OK;
}
