// Script replay: the controllers as a text file sets them, frame by frame.
//
// The whole file is parsed and checked at load time into a compact list of commands, so a
// bad line stops the program before its first frame and replay itself cannot fail (except
// for a screenshot that cannot be written). Whether a Remote is connected depends on the
// script alone, so that check is made at load time too. The file is read a piece at a time
// and held to a size and a line length, so that memory stays bounded whatever it holds.
#include "input/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "files/file_claims.h"
#include "input/buttons.h"
#include "program_end.h"
#include "text.h"

namespace vantrel {

namespace {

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

struct ScriptError {
    std::string what;
};

// One word of a line: as written, or the text between double quotes with its escapes read.
struct Word {
    std::string text;
    bool quoted = false;
    std::string_view cutByHash;  // unquoted and ended by a '#': the text up to the next space
};

class Parser {
   public:
    Parser(const std::string& name, std::vector<Command>* commands, std::vector<DotSlots>* dots,
           std::vector<std::string>* paths, std::vector<size_t>* pathLines)
        : name_(name), commands_(commands), dots_(dots), paths_(paths), pathLines_(pathLines) {}

    size_t nextLine() const { return line_ + 1; }

    // One line, without its '\n'.
    void parse(std::string_view line) {
        line_++;
        // Tolerate files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            parseLine(line);
        } catch (const ScriptError& error) {
            throw ProgramEnd{kExitUsage, name_ + ":" + std::to_string(line_) + ": " + error.what};
        }
    }

   private:
    static bool isSpace(char c) { return c == ' ' || c == '\t'; }

    // Words are separated by spaces or tabs; '#' starts a comment outside quotes. In quotes,
    // a backslash escapes a quote or a backslash.
    void split(std::string_view line) {
        wordCount_ = 0;
        size_t i = 0;
        while (true) {
            while (i < line.size() && isSpace(line[i])) i++;
            if (i == line.size() || line[i] == '#') return;
            if (wordCount_ == words_.size()) words_.emplace_back();
            Word& word = words_[wordCount_++];
            word.text.clear();
            word.cutByHash = {};
            word.quoted = line[i] == '"';
            const size_t from = i;
            if (!word.quoted) {
                while (i < line.size() && !isSpace(line[i]) && line[i] != '#') i++;
                word.text.assign(line.substr(from, i - from));
                if (i < line.size() && line[i] == '#') {
                    size_t end = i;
                    while (end < line.size() && !isSpace(line[end])) end++;
                    word.cutByHash = line.substr(from, end - from);
                }
                continue;
            }
            const std::string column = std::to_string(from + 1);
            for (i++;; i++) {
                if (i == line.size())
                    throw ScriptError{"the quote at column " + column + " is not closed"};
                const char c = line[i];
                if (c == '"') break;
                if (c == '\\') {
                    if (i + 1 == line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
                        throw ScriptError{"in quotes a backslash (column " + std::to_string(i + 1) +
                                          ") goes only before a quote or a backslash"};
                    i++;
                }
                word.text += line[i];
            }
            i++;
            if (i < line.size() && !isSpace(line[i]) && line[i] != '#')
                throw ScriptError{"a space must follow the closing quote at column " +
                                  std::to_string(i)};
        }
    }

    std::string_view word(size_t i) const { return words_[i].text; }

    void parseLine(std::string_view line) {
        split(line);
        if (wordCount_ == 0) return;

        keyword_ = lowered(word(0));
        if (keyword_ == "remote") {
            expectWords(3, 3, 0);
            const u8 channel = parseChannel(word(1));
            const std::string state = lowered(word(2));
            if (state != "on" && state != "off")
                fail("expected 'on' or 'off' after the channel, not " + quoted(word(2)));
            connected_[channel] = state == "on";
            add({connected_[channel] ? Op::RemoteOn : Op::RemoteOff, channel, {}, 0});
        } else if (keyword_ == "accel") {
            expectWords(5, 5, 1);
            Command command{Op::Accel, parseChannel(word(1)), {}, 0};
            static const char* const kAxes[] = {"X", "Y", "Z"};
            for (int axis = 0; axis < 3; axis++)
                command.accel[axis] = static_cast<u8>(
                    number(word(2 + axis), 0, 255, std::string("accelerometer ") + kAxes[axis]));
            requireConnected(command.channel);
            add(command);
        } else if (keyword_ == "dots") {
            expectWords(2, SIZE_MAX, 2);
            const u8 channel = parseChannel(word(1));
            const size_t slots = wordCount_ - 2;
            if (slots > 4)
                fail(std::to_string(slots) + " dots given; the camera has 4 slots, give at most 4");
            DotSlots dots{};
            for (size_t slot = 0; slot < slots; slot++) parseDot(word(2 + slot), &dots[2 * slot]);
            requireConnected(channel);
            add({Op::Dots, channel, {}, static_cast<u32>(dots_->size())});
            dots_->push_back(dots);
        } else if (keyword_ == "hold" || keyword_ == "release" || keyword_ == "press") {
            const size_t usage = keyword_ == "hold" ? 3 : keyword_ == "release" ? 4 : 5;
            expectWords(3, SIZE_MAX, usage);
            const u8 channel = parseChannel(word(1));
            u32 mask = 0;
            for (size_t w = 2; w < wordCount_; w++) mask |= parseButton(word(w));
            requireConnected(channel);
            const Op op = keyword_ == "hold"      ? Op::Hold
                          : keyword_ == "release" ? Op::Release
                                                  : Op::Press;
            add({op, channel, {}, mask});
        } else if (keyword_ == "pad") {
            expectWords(3, 3, 6);
            const std::string action = lowered(word(1));
            Op op;
            if (action == "hold")
                op = Op::PadHold;
            else if (action == "release")
                op = Op::PadRelease;
            else if (action == "press")
                op = Op::PadPress;
            else
                fail("expected 'hold', 'release' or 'press' after 'pad', not " + quoted(word(1)));
            if (lowered(word(2)) != "start")
                fail("unknown pad button " + quoted(word(2)) + "; the pad has only START");
            add({op, 0, {}, 0});
        } else if (keyword_ == "frame") {
            expectWords(1, 2, 7);
            u32 count = 1;
            if (wordCount_ == 2) count = static_cast<u32>(number(word(1), 1, kMaxFrames, "count"));
            add({Op::Frame, 0, {}, count});
        } else if (keyword_ == "screenshot") {
            expectWords(2, 2, 8);
            const Word& path = words_[1];
            if (!path.cutByHash.empty())
                fail("the '#' in " + quoted(path.cutByHash) +
                     " starts a comment, so the path would end before it; write a path that "
                     "holds '#' or spaces in double quotes: screenshot " +
                     scriptWord(path.cutByHash));
            if (path.text.empty()) fail("the path is empty");
            if (path.text.find('\0') != std::string::npos)
                fail("the path holds a NUL byte, which no file name can");
            add({Op::Screenshot, 0, {}, static_cast<u32>(paths_->size())});
            paths_->push_back(path.text);
            pathLines_->push_back(line_);
        } else {
            throw ScriptError{"unknown command " + quoted(word(0)) +
                              "; expected remote, accel, dots, hold, release, press, pad, frame "
                              "or screenshot"};
        }
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ScriptError{keyword_ + ": " + what};
    }

    void expectWords(size_t least, size_t most, size_t usage) const {
        if (wordCount_ < least || wordCount_ > most)
            fail("wrong number of words; expected '" + std::string(kUsage[usage]) + "'");
    }

    int64_t number(std::string_view word, int64_t low, int64_t high,
                   const std::string& what) const {
        int64_t value = 0;
        const std::string range =
            "; expected a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        switch (parseWhole(word, &value, low, high)) {
            case WholeError::kNone:
                return value;
            case WholeError::kNotANumber:
                fail(what + " " + quoted(word) + " is not a number" + range);
            case WholeError::kOutOfRange:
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
    std::vector<size_t>* pathLines_;
    size_t line_ = 0;
    std::vector<Word> words_;  // kept from line to line, so that their text is reused
    size_t wordCount_ = 0;
    std::string keyword_;
    bool connected_[kRemotes] = {};
};

// Cuts what is read into lines for the parser, holding the script to its limits as the
// bytes come, so that a file without end (a pipe, /dev/zero) is refused once it passes them.
class LineFeeder {
   public:
    LineFeeder(const std::string& name, Parser& parser) : name_(name), parser_(parser) {}

    void feed(std::string_view bytes) {
        total_ += bytes.size();
        if (total_ > kMaxScriptBytes)
            throw ProgramEnd{kExitUsage, name_ + ": the script is larger than " +
                                             std::to_string(kMaxScriptBytes >> 20) +
                                             " MiB, the most a script may hold"};
        while (!bytes.empty()) {
            const size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (carry_.size() + piece.size() > kMaxLineBytes)
                throw ProgramEnd{kExitUsage, name_ + ":" + std::to_string(parser_.nextLine()) +
                                                 ": the line is longer than " +
                                                 std::to_string(kMaxLineBytes) +
                                                 " bytes, the most a line may hold"};
            if (end == std::string_view::npos) {
                carry_.append(piece);
                return;
            }
            if (carry_.empty()) {
                parser_.parse(piece);
            } else {
                carry_.append(piece);
                parser_.parse(carry_);
                carry_.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }

    // The last line, when the file does not end with a line end.
    void finish() {
        if (!carry_.empty()) parser_.parse(carry_);
        carry_.clear();
    }

   private:
    const std::string& name_;
    Parser& parser_;
    uint64_t total_ = 0;
    std::string carry_;  // the line read so far
};

}  // namespace

struct ScriptSource::Impl {
    Screenshot screenshot;
    std::vector<Command> commands;
    std::vector<DotSlots> dots;
    std::vector<std::string> paths;
    std::vector<size_t> pathLines;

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

std::unique_ptr<ScriptSource> ScriptSource::parse(const std::string& name, std::string_view text,
                                                  Screenshot screenshot) {
    auto impl = std::make_unique<Impl>();
    impl->screenshot = std::move(screenshot);
    Parser parser(name, &impl->commands, &impl->dots, &impl->paths, &impl->pathLines);
    LineFeeder feeder(name, parser);
    feeder.feed(text);
    feeder.finish();
    return std::unique_ptr<ScriptSource>(new ScriptSource(std::move(impl)));
}

std::unique_ptr<ScriptSource> ScriptSource::load(const std::string& path, Screenshot screenshot) {
    const auto cannotRead = [&path](int error) {
        return ProgramEnd{kExitUsage, path + ": cannot read the script: " + std::strerror(error)};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cannotRead(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        throw ProgramEnd{kExitUsage, path + " is a folder, not a script; give the script's file"};

    auto impl = std::make_unique<Impl>();
    impl->screenshot = std::move(screenshot);
    Parser parser(path, &impl->commands, &impl->dots, &impl->paths, &impl->pathLines);
    LineFeeder feeder(path, parser);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw cannotRead(errno);
        }
        feeder.feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
    feeder.finish();
    return std::unique_ptr<ScriptSource>(new ScriptSource(std::move(impl)));
}

std::vector<ScriptSource::ScreenshotLine> ScriptSource::screenshotLines() const {
    std::vector<ScreenshotLine> lines;
    for (size_t i = 0; i < impl_->paths.size(); i++)
        lines.push_back({impl_->pathLines[i], impl_->paths[i]});
    return lines;
}

std::string scriptWord(std::string_view text) {
    bool plain = !text.empty();
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '#' || c == '"' || c == '\\') plain = false;
    }
    if (plain) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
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

std::string scriptHelp() {
    return "Play the Remotes and the pad from FILE (buttons " + buttonNameList() +
           "; see the README for the format); in a window too, to watch a session";
}

const OptionSpec kScriptOptionList[] = {
    {.name = "--script", .kind = OptionKind::kText, .valueName = "FILE", .helpFrom = scriptHelp},
};

const OptionGroup kScriptOptions[] = {{"Script replay", kScriptOptionList}};

std::string checkScriptOptions(const CommandLine& line) {
    const bool script = line.has("--script");
    if (script && !line.input.empty() && line.input != "script")
        return "--script and --input both say who plays the Remotes; give one of them";
    if (!script && line.input == "script") return "--input script needs --script FILE";
    return {};
}

InputChoice createScript(const InputContext& context) {
    const std::optional<std::string> path = context.commandLine.text("--script");
    if (!path) return InputChoice::unavailable("no --script given");
    std::unique_ptr<ScriptSource> script = ScriptSource::load(*path, context.writePicture);
    // The outputs of the command line are claimed already: nothing may write over the
    // script, and its pictures may not go where another output goes.
    if (context.files != nullptr) {
        std::string error = context.files->input("--script", *path);
        for (const ScriptSource::ScreenshotLine& shot : script->screenshotLines()) {
            if (!error.empty()) break;
            error = context.files->output(*path + ":" + std::to_string(shot.line) + ": screenshot",
                                          shot.path, "script screenshots");
        }
        if (!error.empty()) throw ProgramEnd{kExitUsage, error};
    }
    return InputChoice::ready(std::move(script));
}

}  // namespace

const InputBackend kScriptInput = {
    .name = "script",
    .description = "replay --script FILE, frame by frame",
    .options = kScriptOptions,
    .check = checkScriptOptions,
    .create = createScript,
};

}  // namespace vantrel
