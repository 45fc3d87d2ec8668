#pragma once

#include <string>
#include <vector>

namespace App {

/// What checking a levels folder found: one line per problem, each naming its file and, where the
/// problem has a place in it (a JSON syntax error, a field), its line and column; and how many level
/// files were read.
struct LevelFolderCheck {
    std::vector<std::string> problems;
    int levelFiles = 0;
};

/// Checks a levels folder as the game's loading does, without playing: its levels.json (the list's
/// shape and every entry: a plain file name of a file beside it), every level file it names, and every
/// other .json file of the folder (a level being worked on), each against the level format and its
/// rules. Messages name the files as `directory` names them and place the problem where they can
/// ("DIR/03-desk.json:12:5: biteSpot.part: no body part named 'lefthand'").
LevelFolderCheck CheckLevelFolder(const std::string& directory);

/// `mosquito check-levels [DIR]` (default: the shipped levels): prints one line per problem on stdout
/// and returns 1 if there was any, 0 otherwise (saying so), 2 for a usage error.
int RunCheckLevelsCommand(const std::vector<std::string>& arguments);

/// The shipped levels folder (assets/Resources/Levels of the program's assets).
std::string ShippedLevelsDirectory();

} // namespace App
