// Script replay: the controllers as a text file sets them, frame by frame.
//
// The whole file is parsed and checked at load time into a compact list of commands, so a
// bad line stops the program before its first frame and replay itself cannot fail (except
// for a screenshot that cannot be written). Whether a Remote is connected depends on the
// script alone, so that check is made at load time too.
#include "input/script.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "input/buttons.h"
#include "program_end.h"

namespace vantrel {

namespace {

constexpr u32 kMaxFrames = 1000000000;

enum class Op : u8 {
    RemoteOn,
    RemoteOff,
    Accel,
    Dots,
    Hold,
    Release,
    Press,
    PadHold,
    PadRelease,
    PadPress,
    Frame,
    Screenshot,
};

// Kept small: a script may have millions of lines.
struct Command {
    Op op;
    u8 channel;
    u8 accel[3];
    u32 value;  // button mask, frame count, or index into the dot or path tables
};

using DotSlots = std::array<u32, 8>;  // x, y of each slot; (0, 0) is empty

const char* const kUsage[] = {
    "remote C on|off",     "accel C X Y Z",     "dots C [X,Y|- ...]",           "hold C BUTTON...",
    "release C BUTTON...", "press C BUTTON...", "pad hold|release|press START", "frame [N]",
    "screenshot PATH",
};

std::string lowered(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A word from the file as a message shows it: quoted, unprintable bytes escaped, and cut
// short, since the file may hold anything.
std::string quoted(std::string_view word) {
    constexpr size_t kShown = 40;
    std::string out = "'";
    for (size_t i = 0; i < word.size() && i < kShown; i++) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (word.size() > kShown) out += "...";
    return out + "'";
}

enum class NumberError { None, NotANumber, OutOfRange };

// Decimal digits with an optional leading '-', nothing else; anything past the 64-bit range
// is out of range for every field anyway.
NumberError parseInteger(std::string_view text, int64_t low, int64_t high, int64_t* out) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return NumberError::NotANumber;
    int64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size(); i++) {
        const char c = text[i];
        if (c < '0' || c > '9') return NumberError::NotANumber;
        if (magnitude > (INT64_MAX - 9) / 10) overflow = true;
        if (!overflow) magnitude = magnitude * 10 + (c - '0');
    }
    if (overflow) return NumberError::OutOfRange;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) return NumberError::OutOfRange;
    *out = value;
    return NumberError::None;
}

struct ScriptError {
    std::string what;
};

class Parser {
   public:
    Parser(const std::string& name, std::vector<Command>* commands, std::vector<DotSlots>* dots,
           std::vector<std::string>* paths)
        : name_(name), commands_(commands), dots_(dots), paths_(paths) {}

    void parse(std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            line_++;
            std::string_view line = text.substr(start, end - start);
            // Tolerate files saved with CRLF line ends.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            try {
                parseLine(line);
            } catch (const ScriptError& error) {
                throw ProgramEnd{kExitUsage,
                                 name_ + ":" + std::to_string(line_) + ": " + error.what};
            }
            if (end == text.size()) break;
            start = end + 1;
        }
    }

   private:
    void parseLine(std::string_view line) {
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        words_.clear();
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
            const size_t from = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
            if (i > from) words_.push_back(line.substr(from, i - from));
        }
        if (words_.empty()) return;

        keyword_ = lowered(words_[0]);
        if (keyword_ == "remote") {
            expectWords(3, 3, 0);
            const u8 channel = parseChannel(words_[1]);
            const std::string state = lowered(words_[2]);
            if (state != "on" && state != "off")
                fail("expected 'on' or 'off' after the channel, not " + quoted(words_[2]));
            connected_[channel] = state == "on";
            add({connected_[channel] ? Op::RemoteOn : Op::RemoteOff, channel, {}, 0});
        } else if (keyword_ == "accel") {
            expectWords(5, 5, 1);
            Command command{Op::Accel, parseChannel(words_[1]), {}, 0};
            static const char* const kAxes[] = {"X", "Y", "Z"};
            for (int axis = 0; axis < 3; axis++)
                command.accel[axis] = static_cast<u8>(
                    number(words_[2 + axis], 0, 255, std::string("accelerometer ") + kAxes[axis]));
            requireConnected(command.channel);
            add(command);
        } else if (keyword_ == "dots") {
            expectWords(2, SIZE_MAX, 2);
            const u8 channel = parseChannel(words_[1]);
            const size_t slots = words_.size() - 2;
            if (slots > 4)
                fail(std::to_string(slots) + " dots given; the camera has 4 slots, give at most 4");
            DotSlots dots{};
            for (size_t slot = 0; slot < slots; slot++) parseDot(words_[2 + slot], &dots[2 * slot]);
            requireConnected(channel);
            add({Op::Dots, channel, {}, static_cast<u32>(dots_->size())});
            dots_->push_back(dots);
        } else if (keyword_ == "hold" || keyword_ == "release" || keyword_ == "press") {
            const size_t usage = keyword_ == "hold" ? 3 : keyword_ == "release" ? 4 : 5;
            expectWords(3, SIZE_MAX, usage);
            const u8 channel = parseChannel(words_[1]);
            u32 mask = 0;
            for (size_t w = 2; w < words_.size(); w++) mask |= parseButton(words_[w]);
            requireConnected(channel);
            const Op op = keyword_ == "hold"      ? Op::Hold
                          : keyword_ == "release" ? Op::Release
                                                  : Op::Press;
            add({op, channel, {}, mask});
        } else if (keyword_ == "pad") {
            expectWords(3, 3, 6);
            const std::string action = lowered(words_[1]);
            Op op;
            if (action == "hold")
                op = Op::PadHold;
            else if (action == "release")
                op = Op::PadRelease;
            else if (action == "press")
                op = Op::PadPress;
            else
                fail("expected 'hold', 'release' or 'press' after 'pad', not " + quoted(words_[1]));
            if (lowered(words_[2]) != "start")
                fail("unknown pad button " + quoted(words_[2]) + "; the pad has only START");
            add({op, 0, {}, 0});
        } else if (keyword_ == "frame") {
            expectWords(1, 2, 7);
            u32 count = 1;
            if (words_.size() == 2)
                count = static_cast<u32>(number(words_[1], 1, kMaxFrames, "count"));
            add({Op::Frame, 0, {}, count});
        } else if (keyword_ == "screenshot") {
            expectWords(2, 2, 8);
            add({Op::Screenshot, 0, {}, static_cast<u32>(paths_->size())});
            paths_->emplace_back(words_[1]);
        } else {
            throw ScriptError{"unknown command " + quoted(words_[0]) +
                              "; expected remote, accel, dots, hold, release, press, pad, frame "
                              "or screenshot"};
        }
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ScriptError{keyword_ + ": " + what};
    }

    void expectWords(size_t least, size_t most, size_t usage) const {
        if (words_.size() < least || words_.size() > most)
            fail("wrong number of words; expected '" + std::string(kUsage[usage]) + "'");
    }

    int64_t number(std::string_view word, int64_t low, int64_t high,
                   const std::string& what) const {
        int64_t value = 0;
        const std::string range =
            "; expected a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        switch (parseInteger(word, low, high, &value)) {
            case NumberError::None:
                return value;
            case NumberError::NotANumber:
                fail(what + " " + quoted(word) + " is not a number" + range);
            case NumberError::OutOfRange:
                fail(what + " " + quoted(word) + " is out of range" + range);
        }
        return value;
    }

    u8 parseChannel(std::string_view word) const {
        return static_cast<u8>(number(word, 0, kRemotes - 1, "channel"));
    }

    void parseDot(std::string_view word, u32* xy) const {
        if (word == "-") return;
        const size_t comma = word.find(',');
        if (comma == std::string_view::npos)
            fail("dot " + quoted(word) + " is not X,Y or '-' (an empty slot)");
        for (int i = 0; i < 2; i++) {
            const std::string_view part = i == 0 ? word.substr(0, comma) : word.substr(comma + 1);
            const int64_t value =
                number(part, INT32_MIN, INT32_MAX,
                       std::string("in dot ") + quoted(word) + (i == 0 ? ", X" : ", Y"));
            xy[i] = static_cast<u32>(static_cast<s32>(value));
        }
    }

    u32 parseButton(std::string_view word) const {
        const std::string name = lowered(word);
        for (const ButtonName& button : kRemoteButtonNames)
            if (lowered(button.name) == name) return button.mask;
        fail("unknown button " + quoted(word) + "; expected " + buttonNameList());
    }

    void requireConnected(u8 channel) const {
        if (connected_[channel]) return;
        const std::string c = std::to_string(channel);
        fail("remote " + c + " is off; connect it first with 'remote " + c + " on'");
    }

    void add(const Command& command) { commands_->push_back(command); }

    const std::string& name_;
    std::vector<Command>* commands_;
    std::vector<DotSlots>* dots_;
    std::vector<std::string>* paths_;
    size_t line_ = 0;
    std::vector<std::string_view> words_;
    std::string keyword_;
    bool connected_[kRemotes] = {};
};

}  // namespace

struct ScriptSource::Impl {
    Screenshot screenshot;
    std::vector<Command> commands;
    std::vector<DotSlots> dots;
    std::vector<std::string> paths;

    size_t next = 0;             // the command to run next
    u32 framesLeft = 0;          // of the `frame N` being replayed
    Sample held;                 // the state as set; buttons are the held ones
    u32 pressed[kRemotes] = {};  // down in the next sample only
    u16 padPressed = 0;

    Sample current() const {
        Sample sample = held;
        for (int c = 0; c < kRemotes; c++) sample.remotes[c].buttons |= pressed[c];
        sample.padButtons = static_cast<u16>(sample.padButtons | padPressed);
        return sample;
    }

    // Runs commands up to the next `frame`, which it leaves to run; false at the end.
    bool runToFrame() {
        while (next < commands.size()) {
            const Command& command = commands[next];
            if (command.op == Op::Frame) return true;
            next++;
            run(command);
        }
        return false;
    }

    void run(const Command& command) {
        RemoteState& remote = held.remotes[command.channel];
        switch (command.op) {
            case Op::RemoteOn:
                remote = RemoteState{};
                remote.connected = true;
                remote.accel = kAccelAtRest;
                pressed[command.channel] = 0;
                break;
            case Op::RemoteOff:
                remote = RemoteState{};
                pressed[command.channel] = 0;
                break;
            case Op::Accel:
                remote.accel = {command.accel[0], command.accel[1], command.accel[2]};
                break;
            case Op::Dots: {
                const DotSlots& slots = dots[command.value];
                for (int i = 0; i < 4; i++) {
                    remote.dots[i] = ir_dot_t{};
                    remote.dots[i].x = slots[2 * i];
                    remote.dots[i].y = slots[2 * i + 1];
                    remote.dots[i].visible = (slots[2 * i] != 0 || slots[2 * i + 1] != 0) ? 1 : 0;
                }
                break;
            }
            case Op::Hold:
                remote.buttons |= command.value;
                pressed[command.channel] &= ~command.value;
                break;
            case Op::Release:
                remote.buttons &= ~command.value;
                pressed[command.channel] &= ~command.value;
                break;
            case Op::Press:
                // Down for one frame, then up, even if it was held.
                remote.buttons &= ~command.value;
                pressed[command.channel] |= command.value;
                break;
            case Op::PadHold:
                held.padButtons |= PAD_BUTTON_START;
                padPressed = 0;
                break;
            case Op::PadRelease:
                held.padButtons = 0;
                padPressed = 0;
                break;
            case Op::PadPress:
                held.padButtons = 0;
                padPressed = PAD_BUTTON_START;
                break;
            case Op::Screenshot:
                if (screenshot) screenshot(paths[command.value]);
                break;
            case Op::Frame:
                break;
        }
    }
};

ScriptSource::ScriptSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ScriptSource::~ScriptSource() = default;

std::unique_ptr<ScriptSource> ScriptSource::parse(const std::string& name, const std::string& text,
                                                  Screenshot screenshot) {
    auto impl = std::make_unique<Impl>();
    impl->screenshot = std::move(screenshot);
    Parser(name, &impl->commands, &impl->dots, &impl->paths).parse(text);
    return std::unique_ptr<ScriptSource>(new ScriptSource(std::move(impl)));
}

std::unique_ptr<ScriptSource> ScriptSource::load(const std::string& path, Screenshot screenshot) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw ProgramEnd{kExitUsage, path + ": cannot read the script: " + std::strerror(errno)};
    std::string text;
    char buffer[65536];
    size_t got;
    errno = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (failed)
        throw ProgramEnd{kExitUsage, path + ": cannot read the script: " + std::strerror(error)};
    return parse(path, text, std::move(screenshot));
}

Sample ScriptSource::startup() {
    impl_->runToFrame();
    return impl_->current();
}

std::optional<Sample> ScriptSource::next() {
    Impl& s = *impl_;
    if (s.framesLeft == 0) {
        if (!s.runToFrame()) return std::nullopt;
        s.framesLeft = s.commands[s.next].value;
        s.next++;
    }
    s.framesLeft--;
    const Sample sample = s.current();
    for (u32& mask : s.pressed) mask = 0;
    s.padPressed = 0;
    return sample;
}

namespace {

std::string scriptPath;

void addScriptOptions(CLI::App& app) {
    scriptPath.clear();
    CLI::Option_group* group = app.add_option_group("Script replay");
    group
        ->add_option("--script", scriptPath,
                     "Play the Remotes and the pad from FILE (buttons " + buttonNameList() +
                         "; see the README for the format); in a window too, to watch a session")
        ->option_text("FILE");
}

std::string checkScriptOptions(const CommonChoices& chosen) {
    if (!scriptPath.empty() && !chosen.input.empty() && chosen.input != "script")
        return "--script and --input both say who plays the Remotes; give one of them";
    if (scriptPath.empty() && chosen.input == "script") return "--input script needs --script FILE";
    return {};
}

InputChoice createScript(const InputContext& context) {
    if (scriptPath.empty()) return InputChoice::unavailable("no --script given");
    return InputChoice::ready(ScriptSource::load(scriptPath, context.writePicture));
}

}  // namespace

const InputBackend kScriptInput = {"script",         "replay --script FILE, frame by frame",
                                   addScriptOptions, checkScriptOptions,
                                   nullptr,          createScript};

}  // namespace vantrel
