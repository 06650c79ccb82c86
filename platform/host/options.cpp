// The one file that knows CLI11: it turns the rooms' option tables into one parser, and
// checks for all of them what the tables say (empty values, commands that take no other
// option, options that need another or a mode).
#include "options.h"

#include <CLI/CLI.hpp>
#include <deque>
#include <iostream>
#include <map>
#include <stdexcept>

#include "desktop/desktop_options.h"
#include "input/backends.h"
#include "input/key_bindings.h"
#include "lesson/lesson_options.h"
#include "paths.h"
#include "pointer/backends.h"
#include "program_end.h"
#include "video.h"
#include "video/backends.h"

#ifndef VANTREL_VERSION
// Must be a string literal, because it is joined to the " " literal beside it where the version
// flag is set.
#define VANTREL_VERSION "unknown"
#endif

namespace vantrel {

namespace {

// The word is what the user types; the number is what the parser leaves in its place and what ends
// up in tvStandard.
const OptionWord kTvStandards[] = {{"ntsc", VI_NTSC}, {"pal", VI_PAL}, {"pal-m", VI_MPAL}};

const OptionSpec kProgramOptions[] = {
    {.name = "--headless",
     .kind = OptionKind::kFlag,
     .help = "No window: a script runs as fast as it can, real Remotes at the TV's pace"},
    {.name = "--screenshot",
     .kind = OptionKind::kText,
     .help = "When the program ends, write the picture shown last as a PNG",
     .valueName = "FILE"},
    {.name = "--frames-dir",
     .kind = OptionKind::kText,
     .help = "Write every presented picture as DIR/frame-NNNNNN.png",
     .valueName = "DIR"},
    {.name = "--record",
     .kind = OptionKind::kText,
     .help = "Write the session as a script that replays it",
     .valueName = "FILE"},
    {.name = "--tv",
     .kind = OptionKind::kWord,
     .help = "The TV standard: ntsc (60 Hz, the default), pal (50 Hz) or pal-m (60 Hz)",
     .valueName = "ntsc|pal|pal-m",
     .words = kTvStandards},
};

std::string footer() {
    return "Keys in the window (the keyboard is Remote #1, the mouse the pen seen by Remote "
           "#2):\n" +
           keyHelp() + "Closing the window ends the program like HOME.\n";
}

std::string inputHelp() {
    std::string help =
        "Who plays the Remotes: auto (the default) takes the first of these that "
        "is ready, or else the first that waits for its devices:";
    for (const InputBackend* b : inputBackends())
        help += std::string("\n  ") + b->name + ": " + b->description;
    return help;
}

// "a, b and c"
std::string spokenList(const std::vector<std::string>& items) {
    std::string out;
    // The first item is tested before the last, so a single item stands alone without "and"; two
    // items give "a and b".
    for (size_t i = 0; i < items.size(); i++)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// Lets an empty value through, for the one check of empty values after parsing.
CLI::Validator unlessEmpty(CLI::Validator inner) {
    // A validator answers with an empty string when the value is fine, so an empty value counts as
    // passed here. The value goes on by reference because the inner validator may be a transformer
    // that rewrites it. The description is copied over from the inner one.
    const std::string description = inner.get_description();
    return CLI::Validator(
        [inner](std::string& value) { return value.empty() ? std::string() : inner(value); },
        description);
}

// The words are copied into the validator, so it does not depend on the span later. With the TV
// standards, "secam" gives "'secam' is not one of ntsc, pal, pal-m".
CLI::Validator oneOf(std::span<const OptionWord> words) {
    std::vector<std::string> names;
    for (const OptionWord& w : words) names.emplace_back(w.word);
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return CLI::Validator(
        [names, list](std::string& value) {
            for (const std::string& n : names)
                if (value == n) return std::string();
            return "'" + value + "' is not one of " + list;
        },
        "");
}

// The parser's view of the tables: each option as CLI11 holds it, beside its row.
class Parser {
   public:
    explicit Parser(CLI::App& app) : app_(app) {}

    // A titled group becomes a CLI11 option group of its own, and one without a title goes
    // straight into the app. Pointers to the rows are kept, so the tables behind the groups must
    // outlive the parser.
    void add(const OptionGroup& group) {
        CLI::App* target = &app_;
        if (group.title != nullptr) target = app_.add_option_group(group.title);
        for (const OptionSpec& spec : group.options) add(*target, spec);
    }

    // A table that says what the messages cannot use is a fault of the program, found by the
    // first run of any build.
    void validate() const {
        // Call this after the last add: `needs` may name an option from a table added later, and
        // specOf throws for a name it cannot find.
        for (const Entry& e : entries_) {
            const OptionSpec& spec = *e.spec;
            if (spec.command && (spec.kind != OptionKind::kFlag || spec.does == nullptr))
                throw std::logic_error(std::string(spec.name) +
                                       ": a command is a flag with `does`");
            if (spec.needs != nullptr && specOf(spec.needs).does == nullptr)
                throw std::logic_error(std::string(spec.name) + " needs " + spec.needs +
                                       ", which does not say what it does");
            if (spec.kind == OptionKind::kWord && spec.words.empty())
                throw std::logic_error(std::string(spec.name) + ": a word option without words");
        }
    }

    // What the command line gave, by the tables, or a usage error.
    std::string read(CommandLine* line) const {
        // The result follows the order of the tables, not that of the command line, and holds one
        // entry for each option used. Values are taken after CLI11 has transformed them, so "--tv
        // pal" leaves the number of VI_PAL as text. A flag is recorded without values.
        for (const Entry& e : entries_) {
            if (e.option->count() == 0) continue;
            GivenOption given{e.spec->name, {}};
            if (e.spec->kind != OptionKind::kFlag) {
                given.values = e.option->results();
                for (const std::string& value : given.values)
                    if (value.empty())
                        return given.name +
                               " was given an empty value; give it one, or leave it out";
            }
            line->given.push_back(std::move(given));
        }
        return {};
    }

    // What the tables say of the options given together.
    std::string check(const CommandLine& line) const {
        // Commands are checked first. Beside a command, an option may stand only if its own
        // `needs` names that command; the first other one is refused, with the allowed companions
        // listed in the message. Two commands given together are therefore refused unless one
        // needs the other.
        for (const GivenOption& g : line.given) {
            const OptionSpec& spec = specOf(g.name);
            if (!spec.command) continue;
            for (const GivenOption& other : line.given) {
                if (&other == &g) continue;
                const char* needs = specOf(other.name).needs;
                // Null is ruled out before the comparison, which is by text because two tables may
                // hold the same name at different addresses.
                if (needs != nullptr && needs == std::string_view(spec.name)) continue;
                const std::vector<std::string> takes = companionsOf(spec);
                return g.name + " only " + spec.does + "; it takes " +
                       (takes.empty() ? "" : spokenList(takes) + ", and ") +
                       "no other option (not " + other.name + ")";
            }
        }
        // A missing companion is reported before a wrong mode. validate has made sure that the
        // needed option has a `does` text to put into the message.
        for (const GivenOption& g : line.given) {
            const OptionSpec& spec = specOf(g.name);
            if (spec.needs != nullptr && !line.has(spec.needs))
                return g.name + " goes with " + spec.needs + ", which " + specOf(spec.needs).does +
                       "; give " + spec.needs + " too, or leave " + g.name + " out";
            // whyNot gives an empty string when the mode fits; otherwise its text is added
            // directly after the mode's name, so it has to bring its own leading space or
            // punctuation.
            if (spec.mode != nullptr)
                if (const std::string why = spec.mode->whyNot(line); !why.empty())
                    return g.name + " is for " + spec.mode->name + why;
        }
        return {};
    }

   private:
    // Neither pointer owns anything: the row belongs to its table and the option to the CLI11 app.
    struct Entry {
        const OptionSpec* spec;
        CLI::Option* option;
    };

    void add(CLI::App& target, const OptionSpec& spec) {
        if (spec.help == nullptr && spec.helpFrom == nullptr)
            throw std::logic_error(std::string(spec.name) + " has no help");
        // A const string, so that CLI11 takes it as the description and not a variable.
        const std::string help = spec.helpFrom != nullptr ? spec.helpFrom() : spec.help;
        CLI::Option* option = nullptr;
        switch (spec.kind) {
            case OptionKind::kFlag:
                option = target.add_flag(spec.name, help);
                break;
            case OptionKind::kText:
                if (spec.repeatable) {
                    // A list as the target lets CLI11 take the option more than once. The target
                    // only sets that behaviour, since read takes the values from the option's
                    // results.
                    option = target.add_option(spec.name, lists_.emplace_back(), help);
                } else {
                    option = target.add_option(spec.name, texts_.emplace_back(), help);
                }
                if (spec.check != nullptr)
                    option->check(unlessEmpty(CLI::Validator(
                        [check = spec.check](std::string& value) { return check(value); }, "")));
                break;
            case OptionKind::kWhole:
                // Both bounds are allowed values.
                option = target.add_option(spec.name, texts_.emplace_back(), help)
                             ->check(unlessEmpty(CLI::Range(spec.low, spec.high)));
                break;
            case OptionKind::kWord: {
                // CheckedTransformer alone would also take the mapped numbers as input. Because
                // the word check runs before it, "--input 1" is refused unless a row has that
                // name.
                std::map<std::string, int> numbers;
                for (const OptionWord& w : spec.words) numbers.emplace(w.word, w.number);
                // Each transform goes before those added earlier: the word is checked, then
                // turned into its number.
                option = target.add_option(spec.name, texts_.emplace_back(), help)
                             ->transform(unlessEmpty(CLI::CheckedTransformer(numbers)))
                             ->transform(unlessEmpty(oneOf(spec.words)));
                break;
            }
        }
        if (spec.valueName != nullptr) option->option_text(spec.valueName);
        // Stores the address of the row, so spec must refer to the table's own element and not to
        // a copy.
        entries_.push_back({&spec, option});
    }

    const OptionSpec& specOf(std::string_view name) const {
        // An unknown name is a mistake in the tables or the code, not in what the user typed,
        // hence a logic_error and not a usage message.
        for (const Entry& e : entries_)
            if (e.spec->name == name) return *e.spec;
        throw std::logic_error("no option " + std::string(name) + " in the tables");
    }

    // The reverse of `needs`: the options that name this command, in table order.
    std::vector<std::string> companionsOf(const OptionSpec& command) const {
        std::vector<std::string> names;
        for (const Entry& e : entries_)
            if (e.spec->needs != nullptr && e.spec->needs == std::string_view(command.name))
                names.emplace_back(e.spec->name);
        return names;
    }

    CLI::App& app_;
    std::vector<Entry> entries_;
    // CLI11 keeps references to these strings. A deque leaves its elements in place when one is
    // added at the end, where a vector could move them and leave the references dangling.
    std::deque<std::string> texts_;  // what CLI11 writes the values into
    std::deque<std::vector<std::string>> lists_;
};

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options* options) {
    *options = Options{};
    const std::string program = nameOf(argc > 0 && argv[0] != nullptr ? argv[0] : "vantrel");
    CLI::App app{"Vantrel: an interactive whiteboard from a TV, two Wii Remotes and an IR pen.",
                 program};
    app.set_version_flag("--version", program + " " VANTREL_VERSION);

    // --input is the rows': its words and its help come from their list.
    std::vector<OptionWord> inputWords{{"auto", 0}};
    // Row i gets the number i + 1, because "auto" already holds 0 and the size is read before the
    // push. The lookup after parsing subtracts the 1 again: the second row is stored as 2 and
    // found at index 1.
    for (const InputBackend* b : inputBackends())
        inputWords.push_back({b->name, static_cast<int>(inputWords.size())});
    // The row holds a view of inputWords, so the list must be complete by now; adding a word later
    // could move its storage.
    const OptionSpec inputSpec[] = {{.name = "--input",
                                     .kind = OptionKind::kWord,
                                     .valueName = "NAME",
                                     .words = inputWords,
                                     .helpFrom = inputHelp}};

    Parser parser(app);
    parser.add({nullptr, kProgramOptions});
    parser.add({nullptr, inputSpec});
    for (const InputBackend* b : inputBackends())
        for (const OptionGroup& group : b->options) parser.add(group);
    for (const PresenterBackend* b : presenterBackends())
        for (const OptionGroup& group : b->options) parser.add(group);
    parser.add(kLessonOptions);
    for (const OptionGroup& group : desktopOptionGroups()) parser.add(group);
    for (const PointerBackend* b : pointerBackends())
        for (const OptionGroup& group : b->options) parser.add(group);
    parser.validate();
    app.footer(footer());

    const auto usage = [&program](const std::string& message) {
        std::cerr << program << ": " << message << "\n"
                  << "Run with --help for the options.\n";
        return static_cast<int>(kExitUsage);
    };
    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must stand before the general one, or they would be reported as usage errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }

    CommandLine& line = options->line;
    // Comes before everything below, since the lookups and checks work on the options that read
    // puts into the line.
    if (const std::string error = parser.read(&line); !error.empty()) return usage(error);
    line.headless = line.has("--headless");
    // Zero is "auto", which leaves the name empty just as leaving the option out does; chooseInput
    // takes an empty name as auto.
    if (const std::optional<int> input = line.number("--input"); input && *input > 0)
        line.input = inputBackends()[static_cast<size_t>(*input - 1)]->name;
    // The headless flag and the input name are filled in before this, because modes and the
    // backends' checks are handed the whole line. The first error ends the parsing.
    if (const std::string error = parser.check(line); !error.empty()) return usage(error);
    for (const InputBackend* b : inputBackends())
        if (b->check != nullptr)
            if (const std::string error = b->check(line); !error.empty()) return usage(error);
    for (const PresenterBackend* b : presenterBackends())
        if (b->check != nullptr)
            if (const std::string error = b->check(line); !error.empty()) return usage(error);
    if (const std::string error = checkDesktopOptions(line); !error.empty()) return usage(error);

    // Empty stands for "not given" in these fields. The two cannot be confused, since read has
    // already refused an empty value.
    options->screenshot = line.text("--screenshot").value_or("");
    options->framesDir = line.text("--frames-dir").value_or("");
    options->record = line.text("--record").value_or("");
    options->tvStandard = static_cast<u32>(line.number("--tv").value_or(VI_NTSC));
    return std::nullopt;
}

}  // namespace vantrel
