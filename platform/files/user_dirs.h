// Where the user's folders are, as the desktop's conventions name them, and making a folder
// when it is first needed.
//
// Serves:      the features that keep things for the user: the board's pictures go to the
//              Pictures folder, the last calibration to the state folder.
// Gives:       the home folder ($HOME, else the password database); the Pictures folder as
//              $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs) names it in
//              XDG_PICTURES_DIR, else ~/Pictures; the state folder $XDG_STATE_HOME, else
//              ~/.local/state.
// Limits:      user-dirs.dirs is read as the desktop writes it: "$HOME/..." or an absolute
//              path in double quotes, backslash escapes; any other form is passed over, as a
//              relative $XDG_* variable is.
// Depends on:  the environment and the POSIX file calls.
#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Each gives nothing, with the reason in *error, when no home folder can be found.
std::optional<std::string> homeFolder(std::string* error);
std::optional<std::string> picturesFolder(std::string* error);
std::optional<std::string> stateFolder(std::string* error);

// The value XDG_PICTURES_DIR has in the text of a user-dirs.dirs file, with $HOME expanded to
// `home`; nothing when the text does not set it in a form we read.
std::optional<std::string> picturesInUserDirs(const std::string& text, const std::string& home);

}  // namespace vantrel
