// Level service: the level being played, as the window's title names it,
// and levels dropped onto the window on their way to the game.
//
// Every backend implements these. Only the window backend takes drops and
// has a title; the others name nothing and never have a level waiting.
#pragma once

#include <string>
#include <string_view>

// Names the level in the window's title: "carblast — NAME — Esc quits", or
// "carblast — Esc quits" for "" (the level file). Called by main before
// platform_run; the text (UTF-8, or any bytes, which are shown as well as
// they can be) is copied.
void set_level_title(const char* name);

// Names the level in the title anew while the window is open (a watched
// run's frame and speed, say): the same title as set_level_title gives, at
// the window's next refresh (within about 10 ms). Called by the game's
// thread at any time; the text is copied. A refused drop's sentence, while
// it shows, keeps its place; the name shows after it. From the first call
// on, a full screen, which hides the title, shows the same words in a
// caption line under the picture.
void show_in_title(const char* name);

// Called by the game's thread at a frame boundary (between two iterations of
// the frame loop). True when a level was dropped onto the window since the
// last call: its bytes are moved into `bytes` and the name the drop reader
// gave it into `title`, and under the screen lock the backend has already
// let go of every key, cleared the typed-key flag and emptied the event
// queue, as at start-up. False, with both untouched, when no level waits.
bool take_dropped_level(std::string& bytes, std::string& title);
inline bool take_dropped_level(std::string& bytes) {
    std::string title;
    return take_dropped_level(bytes, title);
}

// What the program makes of something dropped onto the window: `dropped`
// is a file's path (is_file) or a text (UTF-8). True when it holds a level:
// its bytes in `bytes` and the title's name for it in `title`. False, with
// one sentence for the player in `sentence`, when it does not. Called on the
// window's thread, so it must not block (files are read bounded, FIFOs not
// waited on) and must touch nothing of the game's.
using DropReader = bool (*)(std::string_view dropped, bool is_file, std::string& bytes,
                            std::string& title, std::string& sentence);

// Tells the backend how to read drops. Called by main before platform_run;
// until then, and on backends without a window, drops are not taken.
void set_drop_reader(DropReader reader);
