/*
 * Builds the desktop mode's table of options and turns a parsed command line into DesktopOptions.
 * The table's checks and desktopOptions go through the same two parsers, so a text the table
 * accepts is read the same way later. The words of --pointer come from the backend list, and each
 * word's number is its index there, which desktopOptions uses to get back from number to name.
 * checkDesktopOptions covers the rules that involve more than one option.
 */
#include "desktop/desktop_options.h"

#include <charconv>
#include <vector>

#include "pointer/backends.h"

namespace vantrel {

namespace {

// dwellCheck's message and the help of --dwell spell this limit out as 10, so the three change
// together.
constexpr double kMostDwellSeconds = 10;

// Each word carries its enum value as a number, which desktopOptions casts straight back to
// Smoothing.
const OptionWord kSmoothings[] = {
    {smoothingName(Smoothing::kOff), static_cast<int>(Smoothing::kOff)},
    {smoothingName(Smoothing::kLow), static_cast<int>(Smoothing::kLow)},
    {smoothingName(Smoothing::kHigh), static_cast<int>(Smoothing::kHigh)}};

std::string screenCheck(const std::string& value) {
    ScreenGeometry ignored;
    return parseScreenGeometry(value, &ignored);
}

// The whole text must be a number: "1.5" passes, "1.5s" leaves the s unread and fails. A NaN fails
// too, since it is not >= 0. A number out of range is still stored in *out before the false
// return.
bool readSeconds(const std::string& value, double* out) {
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *out);
    return ec == std::errc{} && end == value.data() + value.size() && *out >= 0 &&
           *out <= kMostDwellSeconds;
}

std::string dwellCheck(const std::string& value) {
    double seconds = 0;
    if (readSeconds(value, &seconds)) return {};
    return "'" + value + "' is not a number of seconds from 0 to 10";
}

std::string pointerHelp() {
    std::string help =
        "What moves the pointer: auto (the default) takes the first of these that can be opened, "
        "or none when --pointer-log keeps the events:";
    // The same filter as in pointerWords, so the help lists just the rows the option takes.
    for (const PointerBackend* b : pointerBackends())
        if (b->kind == PointerBackend::Kind::kPointer)
            help += std::string("\n  ") + b->name + ": " + b->description;
    return help;
}

// The words of --pointer: auto, then the pointer rows in their order.
std::span<const OptionWord> pointerWords() {
    static const std::vector<OptionWord> words = [] {
        std::vector<OptionWord> w{{"auto", 0}};
        // The size before the push is the new word's index: auto is 0, the first pointer row 1,
        // the next 2. Skipped backends use up no number.
        for (const PointerBackend* b : pointerBackends())
            if (b->kind == PointerBackend::Kind::kPointer)
                w.push_back({b->name, static_cast<int>(w.size())});
        return w;
    }();
    return words;
}

// "auto|uinput|xtest": the words of --pointer, for the help.
const char* pointerValues() {
    // Static because the option table keeps the bare pointer from c_str(), which must stay valid
    // after the call.
    static const std::string values = [] {
        std::string v;
        for (const OptionWord& w : pointerWords()) {
            if (!v.empty()) v += '|';
            v += w.word;
        }
        return v;
    }();
    return values.c_str();
}

std::span<const OptionGroup> groups() {
    // Built on the first call and kept for the rest of the run, as the returned span and the group
    // both point into these arrays.
    static const OptionSpec options[] = {
        {.name = "--desktop",
         .kind = OptionKind::kFlag,
         .help = "Make the pen the computer's pointer over one whole screen, after a full-screen "
                 "calibration on it (HOME ends, A calibrates again, B makes the next touch a "
                 "right click)"},
        {.name = "--pointer",
         .kind = OptionKind::kWord,
         .valueName = pointerValues(),
         .words = pointerWords(),
         .mode = &kDesktopMode,
         .helpFrom = pointerHelp},
        {.name = "--smooth",
         .kind = OptionKind::kWord,
         .help = "How much the pen's position is steadied: off, low (the default) or high",
         .valueName = "off|low|high",
         .words = kSmoothings,
         .mode = &kDesktopMode},
        {.name = "--screen",
         .kind = OptionKind::kText,
         .help = "The screen the pen points at, in the desktop's pixels; by default the one the "
                 "pointer is on, at its own resolution",
         .valueName = "WxH[+X+Y]",
         .check = screenCheck,
         .mode = &kDesktopMode},
        {.name = "--dwell",
         .kind = OptionKind::kText,
         .help = "Holding the pen still this long is a right click; 0 turns it off",
         .valueName = "SECONDS (0..10, default 1)",
         .check = dwellCheck,
         .mode = &kDesktopMode},
    };
    static const OptionGroup list[] = {{"The pen as the desktop's pointer", options}};
    return list;
}

}  // namespace

std::span<const OptionGroup> desktopOptionGroups() {
    return groups();
}

std::string checkDesktopOptions(const CommandLine& line) {
    if (!line.has("--desktop")) return {};
    // The first of these found is the one reported; a second shows up only once the first is gone.
    for (const char* option : {"--frames-dir", "--tv", "--save-dir", "--fullscreen", "--scale"})
        if (line.has(option))
            return std::string(option) +
                   " is for the board, and --desktop makes the pen the pointer instead";
    if (line.headless && !line.has("--screen"))
        return "--desktop --headless needs --screen WxH: the size of the screen the pen points "
               "at, which without a window nothing can tell";
    return {};
}

DesktopOptions desktopOptions(const CommandLine& line) {
    DesktopOptions d;
    d.on = line.has("--desktop");
    // 0 is auto and leaves the name empty, as does a missing option. With the words auto, uinput,
    // xtest, a 2 gives "xtest".
    if (const std::optional<int> n = line.number("--pointer"); n && *n > 0)
        d.pointer = pointerWords()[static_cast<size_t>(*n)].word;
    // A text that does not parse leaves d.screen as it was, with a width of 0, which stands for
    // the screen the pointer is on.
    if (const std::optional<std::string> screen = line.text("--screen"))
        parseScreenGeometry(*screen, &d.screen);
    d.settings.smoothing =
        static_cast<Smoothing>(line.number("--smooth").value_or(static_cast<int>(Smoothing::kLow)));
    // Without --dwell the setting keeps its default of 1 second.
    if (const std::optional<std::string> dwell = line.text("--dwell"))
        readSeconds(*dwell, &d.settings.dwellSeconds);
    return d;
}

}  // namespace vantrel
