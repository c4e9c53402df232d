// The collection of levels that ships with the game: its manifest,
// levels/levels.txt below the data folder (the file's top comment says the
// format), read by one reader for the game, the tools and the tests; the
// pages read the same file with web/collection.mjs, and both are held to
// the cases of tests/data/level_collection_cases.txt.
//
// The manifest comes from whoever proposes a level, so it is read as
// hostile input: bounded in size and count, every field checked, and the
// first fault refused with a sentence that names its file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/named_level.h"

// The manifest's path, relative to the data folder.
inline constexpr const char* COLLECTION_MANIFEST = "levels/levels.txt";

// A manifest is about 1 KiB; these bound what a hostile one costs.
inline constexpr size_t COLLECTION_MAX_BYTES = size_t{64} << 10;
inline constexpr size_t COLLECTION_MAX_LEVELS = 500;
inline constexpr size_t LEVEL_NAME_MAX = 24;   // bytes: a short name is ASCII
inline constexpr size_t LEVEL_FILE_MAX = 120;  // bytes
inline constexpr size_t LEVEL_TEXT_MAX = 40;   // characters of a title or an author

// One line of the manifest.
struct CollectionLevel {
    int32_t line = 0;    // where it stands in the manifest, from 1
    std::string name;    // what a player types: "maze"
    std::string file;    // the level file, relative to the data folder
    std::string title;   // what players read: "The Hedge Maze"
    std::string author;  // who made it
};

// The levels in the order they are played.
struct LevelCollection {
    std::vector<CollectionLevel> levels;
};

// A short name: 1 to LEVEL_NAME_MAX lower-case ASCII letters, digits and
// '-', a letter first.
bool is_level_short_name(std::string_view text);

// Reads the manifest's bytes; `source` names it in the sentence. True with
// every level in `collection`; false, with `collection` empty and one
// sentence "SOURCE:LINE: what is wrong" (or "SOURCE: ..." for the whole
// file), at the first fault: larger than COLLECTION_MAX_BYTES, a line not
// valid UTF-8, a CR, a last line without its LF, a line that is not four
// TAB-separated fields, a field that breaks its rule, a name or a title
// given twice, more than COLLECTION_MAX_LEVELS levels, or no level at all.
bool read_level_collection(std::string_view bytes, std::string_view source,
                           LevelCollection& collection, std::string& sentence);

// Reads COLLECTION_MANIFEST below the working folder (the data folder, once
// main has entered it) through read_level_collection. False with one
// sentence as above, or "levels/levels.txt: no such file" and the like.
bool load_level_collection(LevelCollection& collection, std::string& sentence);

// The level called `name`, or nullptr.
const CollectionLevel* find_collection_level(const LevelCollection& collection,
                                             std::string_view name);

// What carblast --levels prints: a line per level, its name in a column as
// wide as the longest and its title.
std::string collection_listing(const LevelCollection& collection);

// True when the command line's LEVEL should be looked up in the collection:
// a short name, and no file (of any kind) of that name in the folder the
// game was started in, which would win.
bool names_collection_level(const char* argument);

// The level a short name names: its file read below the working folder (the
// data folder) as level_from_file does, titled by its title. False with one
// sentence for the player: no such level ("NAME: no such file, and no level
// of the collection has that name (carblast --levels lists them)"), a
// manifest that cannot be read, or a level file that cannot be read. `file`,
// when not null, gets the level file's path below the data folder.
bool level_from_collection(const char* name, NamedLevel& level, std::string& sentence,
                           std::string* file = nullptr);
