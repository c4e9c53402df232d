// carblast-check levels (LEVELS_OPTIONS in check_options.h)
//
// Reads the collection's manifest, DIR/levels/levels.txt, with the game's
// own reader and prints its levels in order, one a line, five fields
// separated by TABs: the manifest's line, the short name, the level file,
// the title and the author. The scripts that check and record the
// collection's levels read it from here, so that a manifest the game
// refuses is refused by them too, with the game's sentence.
#include <cstdio>
#include <string>

#include "check.h"
#include "check_options.h"
#include "platform/files.h"
#include "program/level_collection.h"

namespace {

int usage(const std::string& message) {
    return options_wrong(LEVELS_PROGRAM, LEVELS_OPTIONS, message);
}

int help() {
    const std::string more = "Exit codes: 0 done, " + std::to_string(LEVELS_REFUSED) +
                             " the manifest is refused, " + std::to_string(CHECK_CANNOT_OPEN) +
                             " it cannot be read, " + std::to_string(CHECK_USAGE) +
                             " wrong\narguments, " + std::to_string(CHECK_OUTPUT_FAILED) +
                             " the levels could not be written. " + see_more("carblast-check(1)");
    std::fputs(
        options_help(LEVELS_PROGRAM, LEVELS_OPTIONS,
                     "Reads levels/levels.txt as the game does and prints each level of the\n"
                     "collection on a line: the manifest's line, the short name, the level\n"
                     "file, the title and the author, separated by TABs. A manifest the game\n"
                     "refuses is one sentence, file:line and what is wrong.\n",
                     more)
            .c_str(),
        stdout);
    return CHECK_OK;
}

}  // namespace

int check_levels(int argc, char** argv) {
    LevelsCommandLine line;
    std::string error;
    if (!parse_options(LEVELS_OPTIONS, argc, argv, line, error)) {
        return usage(error);
    }
    if (line.help) {
        return help();
    }
    // Without --data: the working folder's, or the installed collection.
    const std::string folder =
        line.data != nullptr ? line.data : data_folder_from_program(CARBLAST_DATA_FROM_TOOLS);
    std::string path = COLLECTION_MANIFEST;
    if (!folder.empty()) {
        path = folder + "/" + COLLECTION_MANIFEST;
    }
    std::string bytes;
    std::string reason;
    if (read_regular_file(path.c_str(), COLLECTION_MAX_BYTES, bytes, reason) != FILE_READ_OK) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return CHECK_CANNOT_OPEN;
    }
    LevelCollection collection;
    if (!read_level_collection(bytes, path, collection, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return LEVELS_REFUSED;
    }
    for (const CollectionLevel& level : collection.levels) {
        std::printf("%d\t%s\t%s\t%s\t%s\n", level.line, level.name.c_str(), level.file.c_str(),
                    level.title.c_str(), level.author.c_str());
    }
    return CHECK_OK;
}
