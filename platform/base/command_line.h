// The command line as data. Each room describes its options in a table of OptionSpec rows
// beside its backend's row; host/options.cpp, the one file that knows the parser, turns the
// tables into one and checks what every table says. What was given reaches the rooms as a
// CommandLine, in what their row's check, command and create are given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace vantrel {

class CommandLine;

enum class OptionKind {
    kFlag,   // given or not
    kText,   // a value as written (see OptionSpec::check and ::repeatable)
    kWhole,  // a whole number from `low` to `high`
    kWord,   // one of `words`, read as its number
};

struct OptionWord {
    const char* word;
    int number;
};

// What an option is for when not every run has it. Given where its mode does not play, the
// option is a usage error that says why ("--scale is for the window, and --headless asks for
// none"), rather than an option the run ignores.
struct OptionMode {
    const char* name;  // as the message names it: "the window"
    // Empty when the mode plays in this run; otherwise why not, as it follows the name.
    std::string (*whyNot)(const CommandLine& line);
};

// One option. Every option but a flag refuses an empty value (an unset shell variable must
// not pass for "not given"), in one wording for all.
struct OptionSpec {
    const char* name;  // "--scale"
    OptionKind kind;
    const char* help = nullptr;
    const char* valueName = nullptr;  // the value in the help: "N (1..8, default 2)"
    int low = 0;                      // kWhole: the range, both ends in it
    int high = 0;
    std::span<const OptionWord> words = {};  // kWord
    // kText: why a value is refused (said after the option's name), or empty. Null: any value.
    std::string (*check)(const std::string& value) = nullptr;
    bool repeatable = false;  // kText: may be given again; every value is kept
    // The option it goes with ("--pair"): without that one, a usage error saying what that
    // one does.
    const char* needs = nullptr;
    const OptionMode* mode = nullptr;  // the mode it is for, when not every run has it
    // What it does, in a few words, for the options that need it and for a command: "pairs
    // the Remotes".
    const char* does = nullptr;
    // A flag that runs instead of a session (and then exits): it takes no other option but
    // those that need it, since it would ignore them.
    bool command = false;
    // Help made from other tables (the button names, the rows), in place of `help`.
    std::string (*helpFrom)() = nullptr;
};

// A heading of the help and the options under it.
struct OptionGroup {
    const char* title;
    std::span<const OptionSpec> options;
};

struct GivenOption {
    std::string name;
    std::vector<std::string> values;  // as written; a kWord's as its number; none for a flag
};

// What the command line gave, checked against the tables.
class CommandLine {
   public:
    bool headless = false;
    std::string input;               // the --input row's name; empty for auto
    std::vector<GivenOption> given;  // in the order of the tables

    bool has(std::string_view option) const { return find(option) != nullptr; }
    // The value given, or nothing.
    std::optional<std::string> text(std::string_view option) const {
        const GivenOption* g = find(option);
        if (g == nullptr || g->values.empty()) return std::nullopt;
        return g->values.back();
    }
    // Every value given, in order.
    std::vector<std::string> texts(std::string_view option) const {
        const GivenOption* g = find(option);
        return g != nullptr ? g->values : std::vector<std::string>{};
    }
    // A kWhole's or a kWord's number, or nothing when not given.
    std::optional<int> number(std::string_view option) const {
        const std::optional<std::string> value = text(option);
        int n = 0;
        if (!value || parseWhole(*value, &n) != WholeError::kNone) return std::nullopt;
        return n;
    }

   private:
    const GivenOption* find(std::string_view option) const {
        for (const GivenOption& g : given)
            if (g.name == option) return &g;
        return nullptr;
    }
};

}  // namespace vantrel
