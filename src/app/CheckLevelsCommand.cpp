#include "app/CheckLevelsCommand.h"

#include "app/JsonFieldLocator.h"
#include "app/Options.h"
#include "game/LevelDataCheck.h"
#include "game/LevelDataLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace App {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListFile = "levels.json";

// The .json files of the folder other than the list, by name, in name order.
std::vector<std::string> JsonFiles(const fs::path& folder, std::vector<std::string>& problems,
                                   const std::string& shown) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->path().extension() == ".json" && name != kListFile) {
            names.push_back(name);
        }
    }
    if (error) {
        problems.push_back(fmt::format("{}: cannot list the folder: {}", shown, error.message()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A problem "file: field: what" placed where the field is in the file's text:
// "file:12:5: field: what". Messages without a field (or whose field the text does not hold) stay
// as they are.
std::string Placed(const std::string& message, const std::string& file, std::string_view text) {
    const std::string head = file + ": ";
    if (message.rfind(head, 0) != 0) {
        return message;
    }
    const std::size_t fieldEnd = message.find(": ", head.size());
    if (fieldEnd == std::string::npos) {
        return message;
    }
    const std::string_view field = std::string_view(message).substr(head.size(), fieldEnd - head.size());
    if (field.find(' ') != std::string_view::npos) {
        return message; // a sentence, not a field
    }
    const auto offset = JsonFieldOffset(text, field);
    if (!offset) {
        return message;
    }
    const auto [line, column] = LevelDataLoader::LineAndColumn(text, *offset);
    return fmt::format("{}:{}:{}: {}", file, line, column, message.substr(head.size()));
}

bool WriteStdout(const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    std::fprintf(stderr, "mosquito check-levels: cannot write the output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return false;
}

} // namespace

std::string ShippedLevelsDirectory() {
    return AssetsDirectory() + "/Resources/Levels";
}

LevelFolderCheck CheckLevelFolder(const std::string& directory) {
    LevelFolderCheck check;
    // Every message of the loader begins with the file as the folder names it; shown with the folder
    // as the caller gave it.
    const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        check.problems.push_back(fmt::format("{}: not a folder{}", directory,
                                             error ? " (" + error.message() + ")" : std::string()));
        return check;
    }
    // The same loader the game uses, on a resource folder that is the levels folder itself: no path
    // from the list reaches outside it.
    Engine::Log log;
    Engine::Resources resources(directory, log);
    std::vector<std::string> files;
    std::vector<std::string> entryProblems;
    if (auto listed = LevelDataLoader::LoadList(resources, kListFile, &entryProblems)) {
        files = std::move(*listed);
    } else {
        check.problems.push_back(prefix + listed.ErrorMessage());
    }
    const std::string listText = ReadFile(fs::path(directory) / kListFile);
    for (const std::string& problem : entryProblems) {
        check.problems.push_back(prefix + Placed(problem, kListFile, listText));
    }
    // Then the folder's other level files: a level being worked on is checked before it is listed.
    for (std::string& name : JsonFiles(directory, check.problems, directory)) {
        if (std::find(files.begin(), files.end(), name) == files.end()) {
            files.push_back(std::move(name));
        }
    }
    std::set<std::string> seen;
    for (const std::string& file : files) {
        if (!seen.insert(file).second) {
            continue; // listed twice: one check, one message
        }
        ++check.levelFiles;
        // The format first (the first bad field stops the read), then every broken level rule, where
        // the game's loading stops at the first.
        auto level = LevelDataLoader::Read(resources, file);
        const std::string text = ReadFile(fs::path(directory) / file);
        if (!level) {
            check.problems.push_back(prefix + Placed(level.ErrorMessage(), file, text));
            continue;
        }
        for (const LevelProblem& problem : LevelDataCheck::CheckLevel(*level)) {
            check.problems.push_back(prefix + Placed(problem.Message(), file, text));
        }
        for (const LevelProblem& problem : LevelDataCheck::CheckLooks(*level)) {
            check.problems.push_back(prefix + Placed(problem.Message(), file, text));
        }
    }
    return check;
}

int RunCheckLevelsCommand(const std::vector<std::string>& arguments) {
    std::string directory;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return WriteStdout("usage: mosquito check-levels [DIR]\n"
                               "  checks every level file of DIR (default: the shipped levels) and its\n"
                               "  levels.json without playing; prints one line per problem and exits 1 if\n"
                               "  there is any, 0 otherwise\n")
                       ? 0
                       : 1;
        }
        if (argument.starts_with("-") || !directory.empty()) {
            std::fprintf(stderr, "mosquito check-levels: unexpected argument %s (try --help)\n",
                         argument.c_str());
            return 2;
        }
        directory = argument;
    }
    if (directory.empty()) {
        directory = ShippedLevelsDirectory();
    }
    const LevelFolderCheck check = CheckLevelFolder(directory);
    std::string out;
    for (const std::string& problem : check.problems) {
        out += problem + "\n";
    }
    if (check.problems.empty()) {
        out += fmt::format("{}: {} level files, no problems\n", directory, check.levelFiles);
    }
    if (!WriteStdout(out)) {
        return 1;
    }
    if (!check.problems.empty()) {
        std::fprintf(stderr, "mosquito check-levels: %zu %s in %s\n", check.problems.size(),
                     check.problems.size() == 1 ? "problem" : "problems", directory.c_str());
        return 1;
    }
    return 0;
}

} // namespace App
