// What each row's option check sees of the command line as a whole: the choices every row
// may depend on, and which options were given, so that a row can refuse options that its
// mode would ignore.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct CommonChoices {
    bool headless = false;
    std::string input;               // the --input name; empty for auto
    std::vector<std::string> given;  // the options on the command line, by long name

    bool has(std::string_view option) const {
        return std::find(given.begin(), given.end(), option) != given.end();
    }
    // The first option given other than `option`, or empty.
    std::string otherThan(std::string_view option) const {
        for (const std::string& g : given)
            if (g != option) return g;
        return {};
    }
};

}  // namespace vantrel
