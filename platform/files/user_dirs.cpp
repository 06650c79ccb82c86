/*
 * Works out folder paths from environment variables, the password database and the text of
 * user-dirs.dirs. The Pictures folder always needs the home folder first, both to expand $HOME and
 * for its fallback, while the state folder asks for it only when XDG_STATE_HOME gives no absolute
 * path. A failure comes back as an empty optional, and homeFolder alone writes the reason to
 * *error.
 */
#include "files/user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace vantrel {

namespace {

// A variable that names a folder counts only when it is an absolute path.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, its first character being the terminating zero, so unset,
    // empty and relative values all fall back alike.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

// One line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/..." or ="/...".
std::optional<std::string> picturesInLine(const std::string& line, const std::string& home) {
    size_t i = line.find_first_not_of(" \t");
    const char* key = "XDG_PICTURES_DIR";
    if (i == std::string::npos || !std::string_view(line).substr(i).starts_with(key))
        return std::nullopt;
    // Only blanks may stand between the key and '=', so a longer name such as XDG_PICTURES_DIR_OLD
    // stops at its '_' and is rejected.
    i = line.find_first_not_of(" \t", i + std::strlen(key));
    if (i == std::string::npos || line[i] != '=') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') return std::nullopt;
    i++;
    std::string path;
    // The five characters of $HOME must end at '/' or the closing quote: "$HOMEWORK/a" is not
    // expanded, and is then rejected because it does not begin with '/'.
    if (std::string_view(line).substr(i).starts_with("$HOME") &&
        (i + 5 < line.size() && (line[i + 5] == '/' || line[i + 5] == '"'))) {
        path = home;
        i += 5;
    } else if (i >= line.size() || line[i] != '/') {
        return std::nullopt;
    }
    // A backslash makes the next character literal, so an escaped quote does not end the value:
    // "/a/\"b\"" gives /a/"b".
    for (; i < line.size() && line[i] != '"'; i++) {
        if (line[i] == '\\' && i + 1 < line.size()) i++;
        path += line[i];
    }
    if (i >= line.size()) return std::nullopt;  // no closing quote
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> homeFolder(std::string* error) {
    if (std::optional<std::string> home = absoluteVariable("HOME")) return home;
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // string at once.
    if (const passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return std::string(entry->pw_dir);
    *error = "no home folder: HOME is not set to a folder and the user has none";
    return std::nullopt;
}

std::optional<std::string> picturesInUserDirs(const std::string& text, const std::string& home) {
    // A later line that picturesInLine rejects leaves the earlier value standing.
    std::optional<std::string> found;
    std::istringstream lines(text);
    std::string line;
    // As in a shell, a later line sets the value again.
    while (std::getline(lines, line))
        if (std::optional<std::string> path = picturesInLine(line, home)) found = path;
    return found;
}

std::optional<std::string> picturesFolder(std::string* error) {
    const std::optional<std::string> home = homeFolder(error);
    if (!home) return std::nullopt;
    const std::string config = absoluteVariable("XDG_CONFIG_HOME").value_or(*home + "/.config");
    std::ifstream file(config + "/user-dirs.dirs");
    // A file that cannot be opened is no error: the result is then the Pictures folder under home.
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        if (std::optional<std::string> path = picturesInUserDirs(text.str(), *home)) return path;
    }
    return *home + "/Pictures";
}

std::optional<std::string> stateFolder(std::string* error) {
    if (std::optional<std::string> state = absoluteVariable("XDG_STATE_HOME")) return state;
    const std::optional<std::string> home = homeFolder(error);
    if (!home) return std::nullopt;
    return *home + "/.local/state";
}

}  // namespace vantrel
