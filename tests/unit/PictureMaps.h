#pragma once
// The game's four pictures as a player sees them, one character a pixel, top row first:
// "." the picture's transparent colour (white in Enemy, black in the others), R red
// (255, 0, 0), O white (255, 255, 255), T dark teal (48, 128, 128), B blue (0, 0, 255).
// Written out here by hand, apart from the tool that draws the assets, so that the tests
// check the stored files against what the pictures must show.
#include <string>
#include <vector>

namespace picturemaps {

inline const std::vector<std::string> Enemy = {
    ".......RRRRRR.......", ".....RRRRRRRRRR.....", "...RRRRRRRRRRRRRR...", "..RRRRRRRRRRRRRRRR..",
    "..RRRRRRRRRRRRRRRR..", ".RRRRRRRRRRRRRRRRRR.", ".RRRRRRRRRRRRRRRRRR.", "RRRRRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRRRRRR", ".RRRRRRRRRRRRRRRRRR.", ".RRRRRRRRRRRRRRRRRR.", "..RRRRRRRRRRRRRRRR..",
    "..RRRRRRRRRRRRRRRR..", "...RRRRRRRRRRRRRR...", ".....RRRRRRRRRR.....", ".......RRRRRR.......",
};

inline const std::vector<std::string> Player = {
    "....OOOOO....", "..OOOOOOOOO..", ".OOOOOOOOOOO.", ".OOOOOOOOOOO.", "OOOOTTTTTOOOO",
    "OOOOTTTTTOOOO", "OOOOTTTTTOOOO", "OOOOTTTTTOOOO", "OOOOTTTTTOOOO", ".OOOOOOOOOOO.",
    ".OOOOOOOOOOO.", "..OOOOOOOOO..", "....OOOOO....",
};

inline const std::vector<std::string> Bullet = {
    "..BBBBB..", ".BBBBBBB.", "BBBBBBBBB", "BBBOOOBBB", "BBBOOOBBB",
    "BBBOOOBBB", "BBBBBBBBB", ".BBBBBBB.", "..BBBBB..",
};

inline const std::vector<std::string> BulletEx = {
    "..BBBBB..", ".BBBBBBB.", "BBBBBBBBB", "BBBBBBBBB", "BBBBBBBBB",
    "BBBBBBBBB", "BBBBBBBBB", ".BBBBBBB.", "..BBBBB..",
};

}  // namespace picturemaps
