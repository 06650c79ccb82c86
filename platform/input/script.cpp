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
#include <span>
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

// A script as read: its commands, and the tables their values index.
struct Program {
    std::vector<Command> commands;
    std::vector<DotSlots> dots;
    std::vector<std::string> paths;
    std::vector<size_t> pathLines;  // the line of each path's screenshot command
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
    Parser(const std::string& name, Program* program) : name_(name), program_(*program) {}

    size_t nextLine() const { return line_ + 1; }

    // One line, without its '\n'.
    void parse(std::string_view line) {
        line_++;
        // Tolerate files saved with CRLF line ends, or with a byte order mark.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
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

    // One command of the script language: the words it takes, its own included, and what
    // makes its commands of them.
    struct CommandRow {
        const char* name;
        size_t leastWords;
        size_t mostWords;
        const char* usage;
        void (Parser::*read)();
        Op op = Op::Frame;  // for the rows that share a reader
    };
    static std::span<const CommandRow> commands();  // the table, below the class

    void parseLine(std::string_view line) {
        split(line);
        if (wordCount_ == 0) return;
        keyword_ = lowered(word(0));
        for (const CommandRow& row : commands()) {
            if (keyword_ != row.name) continue;
            if (wordCount_ < row.leastWords || wordCount_ > row.mostWords)
                fail("wrong number of words; expected '" + std::string(row.usage) + "'");
            row_ = &row;
            (this->*row.read)();
            return;
        }
        throw ScriptError{"unknown command " + quoted(word(0)) + "; expected " + commandNames()};
    }

    static std::string commandNames() {
        std::string names;
        const std::span<const CommandRow> rows = commands();
        for (size_t i = 0; i < rows.size(); i++)
            names += std::string(i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + rows[i].name;
        return names;
    }

    void readRemote() {
        const u8 channel = parseChannel(word(1));
        const std::string state = lowered(word(2));
        if (state != "on" && state != "off")
            fail("expected 'on' or 'off' after the channel, not " + quoted(word(2)));
        connected_[channel] = state == "on";
        add({connected_[channel] ? Op::RemoteOn : Op::RemoteOff, channel, {}, 0});
    }

    void readAccel() {
        Command command{Op::Accel, parseChannel(word(1)), {}, 0};
        static const char* const kAxes[] = {"X", "Y", "Z"};
        for (size_t axis = 0; axis < 3; axis++)
            command.accel[axis] = static_cast<u8>(
                number(word(2 + axis), 0, 255, std::string("accelerometer ") + kAxes[axis]));
        requireConnected(command.channel);
        add(command);
    }

    void readDots() {
        const u8 channel = parseChannel(word(1));
        const size_t slots = wordCount_ - 2;
        if (slots > 4)
            fail(std::to_string(slots) + " dots given; the camera has 4 slots, give at most 4");
        DotSlots dots{};
        for (size_t slot = 0; slot < slots; slot++) parseDot(word(2 + slot), &dots[2 * slot]);
        requireConnected(channel);
        add({Op::Dots, channel, {}, static_cast<u32>(program_.dots.size())});
        program_.dots.push_back(dots);
    }

    // hold, release and press: the row says which.
    void readButtons() {
        const u8 channel = parseChannel(word(1));
        u32 mask = 0;
        for (size_t w = 2; w < wordCount_; w++) mask |= parseButton(word(w));
        requireConnected(channel);
        add({row_->op, channel, {}, mask});
    }

    void readPad() {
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
    }

    void readFrame() {
        u32 count = 1;
        if (wordCount_ == 2) count = static_cast<u32>(number(word(1), 1, kMaxFrames, "count"));
        add({Op::Frame, 0, {}, count});
    }

    void readScreenshot() {
        const Word& path = words_[1];
        if (!path.cutByHash.empty())
            fail("the '#' in " + quoted(path.cutByHash) +
                 " starts a comment, so the path would end before it; write a path that holds "
                 "'#' or spaces in double quotes: screenshot " +
                 scriptWord(path.cutByHash));
        if (path.text.empty()) fail("the path is empty");
        if (path.text.find('\0') != std::string::npos)
            fail("the path holds a NUL byte, which no file name can");
        add({Op::Screenshot, 0, {}, static_cast<u32>(program_.paths.size())});
        program_.paths.push_back(path.text);
        program_.pathLines.push_back(line_);
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ScriptError{keyword_ + ": " + what};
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

    void add(const Command& command) { program_.commands.push_back(command); }

    const std::string& name_;
    Program& program_;
    size_t line_ = 0;
    std::vector<Word> words_;  // kept from line to line, so that their text is reused
    size_t wordCount_ = 0;
    std::string keyword_;
    const CommandRow* row_ = nullptr;  // the command being read
    bool connected_[kRemotes] = {};
};

constexpr size_t kAnyWords = SIZE_MAX;

// The script language, a row a command: name, least and most words (its name included),
// usage, reader, and the op of a reader that several rows share.
std::span<const Parser::CommandRow> Parser::commands() {
    static const CommandRow kCommands[] = {
        {"remote", 3, 3, "remote C on|off", &Parser::readRemote},
        {"accel", 5, 5, "accel C X Y Z", &Parser::readAccel},
        {"dots", 2, kAnyWords, "dots C [X,Y|- ...]", &Parser::readDots},
        {"hold", 3, kAnyWords, "hold C BUTTON...", &Parser::readButtons, Op::Hold},
        {"release", 3, kAnyWords, "release C BUTTON...", &Parser::readButtons, Op::Release},
        {"press", 3, kAnyWords, "press C BUTTON...", &Parser::readButtons, Op::Press},
        {"pad", 3, 3, "pad hold|release|press START", &Parser::readPad},
        {"frame", 1, 2, "frame [N]", &Parser::readFrame},
        {"screenshot", 2, 2, "screenshot PATH", &Parser::readScreenshot},
    };
    return kCommands;
}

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

// The one set-up of load and parse: `read` hands the script's bytes to the feeder as it gets
// them.
template <typename Read>
Program readProgram(const std::string& name, Read read) {
    Program program;
    Parser parser(name, &program);
    LineFeeder feeder(name, parser);
    read(feeder);
    feeder.finish();
    return program;
}

}  // namespace

struct ScriptSource::Impl {
    Impl(Program p, Screenshot s) : program(std::move(p)), screenshot(std::move(s)) {}

    const Program program;
    const Screenshot screenshot;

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
        while (next < program.commands.size()) {
            const Command& command = program.commands[next];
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
                const DotSlots& slots = program.dots[command.value];
                for (size_t i = 0; i < 4; i++) {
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
                if (screenshot) screenshot(program.paths[command.value]);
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
    Program program = readProgram(name, [text](LineFeeder& feeder) { feeder.feed(text); });
    return std::unique_ptr<ScriptSource>(
        new ScriptSource(std::make_unique<Impl>(std::move(program), std::move(screenshot))));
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

    Program program = readProgram(path, [&](LineFeeder& feeder) {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got == 0) return;
            if (got < 0) {
                if (errno == EINTR) continue;
                throw cannotRead(errno);
            }
            feeder.feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
        }
    });
    return std::unique_ptr<ScriptSource>(
        new ScriptSource(std::make_unique<Impl>(std::move(program), std::move(screenshot))));
}

std::vector<ScriptSource::ScreenshotLine> ScriptSource::screenshotLines() const {
    std::vector<ScreenshotLine> lines;
    const Program& program = impl_->program;
    for (size_t i = 0; i < program.paths.size(); i++)
        lines.push_back({program.pathLines[i], program.paths[i]});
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
        s.framesLeft = s.program.commands[s.next].value;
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
           "; docs/command-line.md gives the format); in a window too, to watch a session";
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
    return InputChoice::ready(std::move(script), "the script " + *path + " plays the Remotes");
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
