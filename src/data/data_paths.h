// The five data files the game loads at start-up, relative to the working
// directory, written as the data set names them (backslashes; the reader
// turns them into the system's separators). The game, the lint tool and the
// replay tool all take them from here.
#pragma once

inline constexpr const char* LEVEL_FILE = "dat\\map\\lev1.dat";
inline constexpr const char* FONT_FILE = "dat\\font.dat";
inline constexpr const char* CAR_FILE = "dat\\sprites\\car.dat";
inline constexpr const char* WALL_FILE = "dat\\sprites\\wall.dat";
inline constexpr const char* PROJECTILE_FILE = "dat\\sprites\\proj.dat";
