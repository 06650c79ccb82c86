// The script format both ways: what a script replays, how a bad one is refused, and that a
// recorded session replays to the very samples it recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/recorder.h"
#include "input/script.h"
#include "program_end.h"

namespace vantrel {
namespace {

// What one run of a script yields, gathered so that a test can compare the start-up state, the
// frames and the screenshots separately.
struct Replay {
    Sample startup;
    std::vector<Sample> frames;
    // Each screenshot as "PATH@N": N frames had been delivered when it was taken.
    std::vector<std::string> screenshots;
};

Replay replay(const std::string& text) {
    Replay out;
    // The callback reaches the result through these pointers while next() is running. Since each
    // sample is pushed before the following next() call, frames->size() at the moment of a
    // screenshot is the number of frames already delivered.
    std::vector<std::string>* shots = &out.screenshots;
    std::vector<Sample>* frames = &out.frames;
    auto source = ScriptSource::parse("t.vscript", text, [shots, frames](const std::string& path) {
        shots->push_back(path + "@" + std::to_string(frames->size()));
    });
    // Start-up is read first, as the tests here all do. It looks at the state the first frame will
    // have without using that frame up, so the loop still gets every frame.
    out.startup = source->startup();
    while (std::optional<Sample> sample = source->next()) out.frames.push_back(*sample);
    // Over is over: asking again gives nothing and runs nothing again.
    EXPECT_FALSE(source->next().has_value());
    return out;
}

// The state that 'remote C on' gives before any other command: connected, accelerometer at rest,
// no dots and no buttons.
RemoteState atRest() {
    RemoteState r;
    r.connected = true;
    r.accel = kAccelAtRest;
    return r;
}

// Fills the slots from 0 in the order given and takes at most four pairs, one per slot. It leaves
// the visible flags alone; tests that care about those check them on the replayed sample. The
// state is passed by value, so these helpers can be nested.
RemoteState withDots(RemoteState r, std::initializer_list<std::pair<u32, u32>> dots) {
    int i = 0;
    for (auto [x, y] : dots) {
        r.dots[i].x = x;
        r.dots[i].y = y;
        i++;
    }
    return r;
}

RemoteState withButtons(RemoteState r, u32 buttons) {
    // Replaces the whole mask rather than adding to it.
    r.buttons = buttons;
    return r;
}

// --- Refused scripts ------------------------------------------------------------------------

struct BadScript {
    const char* text;
    int line;
    const char* says;  // a part of the message after "t.vscript:LINE: "
};

// The cases sit on the edges of the rules. Coordinates are signed 32-bit in the text, so
// 2147483648 is refused as one past the top. A dot splits at its first comma, so '1,2,3' has Y
// '2,3'. A Remote must be on at that point of the script, not just earlier: one that was switched
// off again is refused. Columns count from 1, so the quote after "screenshot " is at column 12.
const BadScript kBadScripts[] = {
    {"remote 0 on\njump 0\n", 2, "unknown command 'jump'"},
    {"remote 0\n", 1, "remote: wrong number of words; expected 'remote C on|off'"},
    {"remote 0 on extra\n", 1, "wrong number of words"},
    {"remote 4 on\n", 1, "channel '4' is out of range; expected a whole number from 0 to 3"},
    {"remote -1 on\n", 1, "channel '-1' is out of range"},
    {"remote x on\n", 1, "channel 'x' is not a number"},
    {"remote 0 maybe\n", 1, "expected 'on' or 'off' after the channel, not 'maybe'"},
    {"# lamp\n\nremote 1 on\naccel 1 1 2\n", 4,
     "accel: wrong number of words; expected 'accel C X Y Z'"},
    {"remote 1 on\naccel 1 1 2 256\n", 2,
     "accelerometer Z '256' is out of range; expected a whole number from 0 to 255"},
    {"remote 1 on\naccel 1 12x 2 3\n", 2, "accelerometer X '12x' is not a number"},
    {"remote 1 on\naccel 1 1.5 2 3\n", 2, "'1.5' is not a number"},
    {"accel 2 1 2 3\n", 1, "accel: remote 2 is off; connect it first with 'remote 2 on'"},
    {"remote 1 on\nframe\n\nremote 1 off\ndots 1 5,5\n", 5,
     "dots: remote 1 is off; connect it first with 'remote 1 on'"},
    {"remote 1 on\ndots 1 1,1 2,2 3,3 4,4 5,5\n", 2, "5 dots given"},
    {"remote 1 on\ndots 1 1;1\n", 2, "dot '1;1' is not X,Y or '-'"},
    {"remote 1 on\ndots 1 1,\n", 2, "in dot '1,', Y '' is not a number"},
    {"remote 1 on\ndots 1 +1,1\n", 2, "'+1' is not a number"},
    {"remote 1 on\ndots 1 1,2,3\n", 2, "'2,3' is not a number"},
    {"remote 1 on\ndots 1 2147483648,0\n", 2,
     "'2147483648' is out of range; expected a whole number from -2147483648 to 2147483647"},
    {"remote 1 on\ndots 1 0,-2147483649\n", 2, "'-2147483649' is out of range"},
    {"remote 1 on\ndots 1 99999999999999999999999,1\n", 2, "out of range"},
    {"remote 0 on\nhold 0 A C\n", 2,
     "hold: unknown button 'C'; expected A, B, HOME, PLUS, MINUS, ONE or TWO"},
    {"remote 0 on\nrelease 0\n", 2,
     "release: wrong number of words; expected 'release C BUTTON...'"},
    {"press 3 A\n", 1, "press: remote 3 is off"},
    {"remote 0 on\nremote 0 off\nhold 0 A\n", 3, "hold: remote 0 is off"},
    {"pad push START\n", 1, "expected 'hold', 'release' or 'press' after 'pad', not 'push'"},
    {"pad hold A\n", 1, "unknown pad button 'A'; the pad has only START"},
    {"pad hold\n", 1, "pad: wrong number of words"},
    {"frame 0\n", 1,
     "frame: count '0' is out of range; expected a whole number from 1 to 1000000000"},
    {"frame 1000000001\n", 1, "out of range"},
    {"frame 1 2\n", 1, "frame: wrong number of words; expected 'frame [N]'"},
    {"frame\nscreenshot\n", 2, "screenshot: wrong number of words; expected 'screenshot PATH'"},
    {"screenshot my picture.png\n", 1, "screenshot: wrong number of words"},
    // A '#' in an unquoted path would cut it short and write another file.
    {"frame\nscreenshot out#1.png\n", 2,
     "screenshot: the '#' in 'out#1.png' starts a comment, so the path would end before it; "
     "write a path that holds '#' or spaces in double quotes: screenshot \"out#1.png\""},
    {"screenshot \"\"\n", 1, "screenshot: the path is empty"},
    {"screenshot \"my picture.png\n", 1, "the quote at column 12 is not closed"},
    {"screenshot \"a\\b.png\"\n", 1,
     "in quotes a backslash (column 14) goes only before a quote or a backslash"},
    {"screenshot \"a\"b\n", 1, "a space must follow the closing quote at column 14"},
};

TEST(ScriptErrors, EachBadLineIsRefusedAtLoadWithItsLineNumber) {
    for (const BadScript& bad : kBadScripts) {
        SCOPED_TRACE(bad.text);
        // Counts callback runs. Parsing checks the script without replaying it, so a refused
        // script must leave this at 0.
        int shots = 0;
        try {
            ScriptSource::parse("t.vscript", bad.text, [&shots](const std::string&) { shots++; });
            ADD_FAILURE() << "accepted";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, kExitUsage);
            const std::string prefix = "t.vscript:" + std::to_string(bad.line) + ": ";
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the message begins with the place of the error.
            EXPECT_EQ(end.message.rfind(prefix, 0), 0u) << end.message;
            EXPECT_NE(end.message.find(bad.says), std::string::npos) << end.message;
        }
        EXPECT_EQ(shots, 0);
    }
}

TEST(ScriptErrors, NulAndUnprintableBytesAreEscapedInTheMessage) {
    // Built from pieces because a C string would end at the NUL. The callback may be null here, as
    // the script is refused before it could take a screenshot.
    const std::string text = std::string("frame\nab") + '\0' + "\x01\xff\n";
    try {
        ScriptSource::parse("t.vscript", text, nullptr);
        FAIL() << "accepted";
    } catch (const ProgramEnd& end) {
        EXPECT_NE(end.message.find("'ab\\x00\\x01\\xff'"), std::string::npos) << end.message;
    }
}

TEST(ScriptErrors, APathCannotHoldANulByte) {
    try {
        // The length keeps what follows the NUL. 20 bytes run up to the closing quote and leave
        // out the line end, so this also has a last line without one.
        ScriptSource::parse("t.vscript", std::string("screenshot \"a\0b.png\"\n", 20), nullptr);
        FAIL() << "accepted";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.message,
                  "t.vscript:1: screenshot: the path holds a NUL byte, which no file "
                  "name can");
    }
}

TEST(ScriptErrors, AMissingFileIsAUsageError) {
    const std::string path = testing::TempDir() + "/no-such-script.vscript";
    try {
        ScriptSource::load(path, nullptr);
        FAIL() << "loaded";
    } catch (const ProgramEnd& end) {
        // A script that cannot be read counts as wrong usage, unlike a recording that cannot be
        // written, which ends with kExitFailure.
        EXPECT_EQ(end.status, kExitUsage);
        EXPECT_NE(end.message.find(path), std::string::npos) << end.message;
        EXPECT_NE(end.message.find("No such file"), std::string::npos) << end.message;
    }
}

// Whatever bytes the file holds, the loader gives a script or one clean, printable error.
TEST(ScriptErrors, JunkNeverCrashesTheLoader) {
    // A fixed seed, so each run tries the same 300 texts and a failure can be repeated.
    std::mt19937 random(7);
    // The explicit length of 40 keeps the NUL and what follows it. "AB" is a literal of its own
    // because, joined to \x80, its letters would be read as more hex digits.
    const std::string alphabet(
        "remotn accelfrmdshp0123456789,- \t#\n\r\0\x80"
        "AB",
        40);
    for (int round = 0; round < 300; round++) {
        std::string text;
        // Even rounds use raw bytes. Odd rounds draw from the letters, digits and separators of
        // real commands, which gives the parser lines closer to valid ones.
        const bool binary = round % 2 == 0;
        const size_t size = random() % 400;
        for (size_t i = 0; i < size; i++)
            text +=
                binary ? static_cast<char>(random() & 0xff) : alphabet[random() % alphabet.size()];
        try {
            auto source = ScriptSource::parse("junk", text, nullptr);
            source->startup();
            // A frame count may be as high as 1000000000, so a text that happens to parse could
            // replay for a very long time; the cap bounds each round.
            for (int f = 0; f < 100000 && source->next(); f++) {
            }
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, kExitUsage);
            EXPECT_EQ(end.message.rfind("junk:", 0), 0u);
            // Random input holds control and high bytes, and the message may quote them, so each
            // character must come out as printable ASCII.
            for (char c : end.message) ASSERT_TRUE(c >= 0x20 && c < 0x7f) << end.message;
        }
    }
    // Over a million digits: a message that quoted the word whole would be as long, while the
    // check below allows fewer than 200 bytes.
    const std::string longLine = "frame " + std::string(1 << 20, '9') + "\n";
    try {
        ScriptSource::parse("long", longLine, nullptr);
        FAIL() << "accepted";
    } catch (const ProgramEnd& end) {
        EXPECT_LT(end.message.size(), 200u) << "a long word is cut short";
    }
}

TEST(ScriptErrors, AMillionLinesLoadAndReplay) {
    std::string text;
    // Six bytes a line makes about 6 MB, well inside the script size limit, so only the number of
    // lines is put to the test.
    for (int i = 0; i < 1000000; i++) text += "frame\n";
    text += "bogus\n";
    try {
        ScriptSource::parse("big", text, nullptr);
        FAIL() << "accepted";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.message.rfind("big:1000001: ", 0), 0u) << end.message;
    }
    // Cuts off the six bytes of "bogus\n", which leaves the million good lines.
    text.resize(text.size() - 6);
    auto source = ScriptSource::parse("big", text, nullptr);
    source->startup();
    int frames = 0;
    while (source->next()) frames++;
    EXPECT_EQ(frames, 1000000);
}

// --- Limits ---------------------------------------------------------------------------------

std::string refusal(const std::function<void()>& load) {
    // Turns the outcome into one string, the message or "accepted", so a single comparison shows
    // both whether the load was refused and why.
    try {
        load();
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, kExitUsage);
        return end.message;
    }
    return "accepted";
}

TEST(ScriptLimits, ALineOrAScriptPastItsLimitIsRefused) {
    // The '#' and kMaxLineBytes - 1 letters fill a line exactly to the limit; the line end is not
    // counted. One more '#' in front, as in the second check, makes it a byte too long.
    const std::string longest = "#" + std::string(kMaxLineBytes - 1, 'x') + "\n";
    EXPECT_NO_THROW(ScriptSource::parse("t", "frame\n" + longest, nullptr));
    EXPECT_EQ(refusal([&] { ScriptSource::parse("t", "frame\n#" + longest, nullptr); }),
              "t:2: the line is longer than 16384 bytes, the most a line may hold");

    // Every line here is within the line limit, so only the total size can be the cause. That
    // refusal names no line, as it concerns the whole script.
    std::string big;
    while (big.size() <= kMaxScriptBytes) big += longest;
    EXPECT_EQ(refusal([&] { ScriptSource::parse("t", big, nullptr); }),
              "t: the script is larger than 64 MiB, the most a script may hold");
}

TEST(ScriptLimits, FilesWithoutEndAreRefusedAsSoonAsTheyPassALimit) {
    // No line end at all.
    EXPECT_EQ(refusal([] { ScriptSource::load("/dev/zero", nullptr); }),
              "/dev/zero:1: the line is longer than 16384 bytes, the most a line may hold");

    // A pipe that never ends: read as it comes, and refused past the size limit.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Once the reader is gone, writing to the pipe raises SIGPIPE, which would end the test
    // program. Ignored, it leaves write() to return -1, and that ends the writer's loop.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([fd = fds[1]] {
        // 1003 bytes with the line end, far below the line limit, so the endless stream can be
        // stopped only by the size limit.
        const std::string line = "# " + std::string(1000, '-') + "\n";
        while (write(fd, line.data(), line.size()) > 0) {
        }
        close(fd);
    });
    // Gives the read end of the pipe a path, since load() takes a file name and not a descriptor.
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(refusal([&] { ScriptSource::load(path, nullptr); }),
              path + ": the script is larger than 64 MiB, the most a script may hold");
    // This must come before the join. The writer stops only when a write fails, and with a read
    // end still open it would block on a full pipe and the join would wait forever.
    close(fds[0]);
    writer.join();

    EXPECT_EQ(refusal([] { ScriptSource::load(testing::TempDir(), nullptr); }),
              testing::TempDir() + " is a folder, not a script; give the script's file");
}

// --- Replay ---------------------------------------------------------------------------------

TEST(ScriptReplay, StartupReadsTheStateBeforeTheFirstFrameThenFramesRepeatIt) {
    // Commands, buttons and on or off are read in either case, and tabs, leading space and
    // trailing comments are accepted. The accel line comes after three frames, so it changes only
    // the samples at indexes 3 and 4.
    const Replay r = replay(
        "# A lamp the tracker learns as static.\n"
        "REMOTE 1 On\n"
        "\tdots 1 900,100   # slot 0\n"
        "remote 0 on\n"
        "hold 0 b\n"
        "pad hold start\n"
        "frame 3\n"
        "accel 1 0 0 0\n"
        "frame 2\n");
    Sample expected;
    expected.remotes[0] = withButtons(atRest(), WPAD_BUTTON_B);
    expected.remotes[1] = withDots(atRest(), {{900, 100}});
    expected.padButtons = PAD_BUTTON_START;
    EXPECT_TRUE(r.startup == expected);
    ASSERT_EQ(r.frames.size(), 5u);
    for (size_t f = 0; f < 3; f++) EXPECT_TRUE(r.frames[f] == expected) << f;
    expected.remotes[1].accel = {0, 0, 0};
    for (size_t f = 3; f < 5; f++) EXPECT_TRUE(r.frames[f] == expected) << f;
    // The script gives only coordinates; the reader derives visibility from them, and an unused
    // slot stays invisible.
    EXPECT_EQ(r.frames[0].remotes[1].dots[0].visible, 1);
    EXPECT_EQ(r.frames[0].remotes[1].dots[1].visible, 0);
}

TEST(ScriptReplay, ButtonsPressHoldAndRelease) {
    // A press lasts for one frame even when the frame command asks for more: A and HOME are down
    // in frame 0 and up in frame 1. Hold and release act on the state being built, so the B that
    // is pressed and released before the next frame command is not seen at all.
    const Replay r = replay(
        "remote 0 on\n"
        "press 0 A HOME\n"  // frame 0 only
        "frame 2\n"
        "hold 0 plus\n"  // frames 2-4
        "press 0 minus\n"
        "hold 0 MINUS\n"  // a hold after the press keeps it down
        "press 0 b\n"
        "release 0 B\n"  // a release after the press cancels it
        "frame 3\n"
        "release 0 plus minus\n"
        "pad press START\n"  // frame 5 only
        "frame 2\n");
    const u32 expected[] = {WPAD_BUTTON_A | WPAD_BUTTON_HOME,
                            0,
                            WPAD_BUTTON_PLUS | WPAD_BUTTON_MINUS,
                            WPAD_BUTTON_PLUS | WPAD_BUTTON_MINUS,
                            WPAD_BUTTON_PLUS | WPAD_BUTTON_MINUS,
                            0,
                            0};
    EXPECT_EQ(r.startup.remotes[0].buttons, WPAD_BUTTON_A | WPAD_BUTTON_HOME)
        << "a press before the first frame is seen at start-up and in the first frame";
    ASSERT_EQ(r.frames.size(), 7u);
    for (size_t f = 0; f < 7; f++) {
        EXPECT_EQ(r.frames[f].remotes[0].buttons, expected[f]) << f;
        // 'pad press' follows the same one-frame rule: five frames have passed, so START is down
        // at index 5 and up again at 6.
        EXPECT_EQ(r.frames[f].padButtons, f == 5 ? PAD_BUTTON_START : 0) << f;
    }
}

TEST(ScriptReplay, RemotesOnAndOffAndDotSlots) {
    // Repeating 'on' for a connected Remote resets it, which drops the accelerometer, dots and A
    // button set before. What is set just before 'off' is lost too: the dot 5,6 and button B reach
    // no frame.
    const Replay r = replay(
        "remote 2 on\n"
        "frame\n"
        "accel 2 1 2 3\n"
        "dots 2 - 100,200 0,0 -1,-2147483648\n"
        "hold 2 A\n"
        "frame\n"
        "remote 2 on\n"  // again: back to rest
        "frame\n"
        "dots 2 5,6\n"
        "hold 2 B\n"
        "remote 2 off\n"
        "frame\n"
        "remote 2 on\n"
        "dots 2 7,7\n"
        "frame\n"
        "dots 2\n"  // no slots: all empty
        "frame\n");
    ASSERT_EQ(r.frames.size(), 6u);
    EXPECT_TRUE(r.startup.remotes[2] == atRest());
    EXPECT_TRUE(r.frames[0].remotes[2] == atRest());
    // Slots keep their positions, so '-' in slot 0 does not move the next dot down. Negative
    // numbers are stored as their unsigned 32-bit form: -1 becomes 4294967295 and -2147483648
    // becomes 2147483648.
    RemoteState set =
        withButtons(withDots(atRest(), {{0, 0}, {100, 200}, {0, 0}, {4294967295u, 2147483648u}}),
                    WPAD_BUTTON_A);
    set.accel = {1, 2, 3};
    EXPECT_TRUE(r.frames[1].remotes[2] == set);
    const ir_dot_t* dots = r.frames[1].remotes[2].dots;
    EXPECT_EQ(dots[0].visible + dots[2].visible, 0) << "'-' and 0,0 are empty slots";
    EXPECT_EQ(dots[1].visible + dots[3].visible, 2);
    EXPECT_TRUE(r.frames[2].remotes[2] == atRest());
    EXPECT_TRUE(r.frames[3].remotes[2] == RemoteState{}) << "off reads all zero";
    EXPECT_TRUE(r.frames[4].remotes[2] == withDots(atRest(), {{7, 7}}))
        << "on again starts from rest";
    EXPECT_TRUE(r.frames[5].remotes[2] == atRest());
    // The channels that the script does not mention must stay off throughout.
    for (const Sample& s : r.frames)
        for (int c : {0, 1, 3}) EXPECT_TRUE(s.remotes[c] == RemoteState{});
}

TEST(ScriptReplay, ScreenshotsRunInOrderAndTheScriptEndsAfterItsLastCommand) {
    // A screenshot runs inside the next() call that moves past it. The last one has no frame after
    // it, so it runs in the call that reports the end of the script.
    const Replay r = replay(
        "screenshot start.png\n"
        "frame 2\n"
        "screenshot a.png\n"
        "screenshot b.png\n"
        "frame 1\n"
        "screenshot last.png # after the last frame, still taken\n");
    EXPECT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(r.screenshots,
              (std::vector<std::string>{"start.png@0", "a.png@2", "b.png@2", "last.png@3"}));

    EXPECT_TRUE(replay("").frames.empty());
    EXPECT_TRUE(replay("# nothing\n\n   \n").frames.empty());
}

TEST(ScriptReplay, QuotedPathsHoldSpacesHashesQuotesAndBackslashes) {
    // Each backslash is escaped once for C++ and, inside quotes, once more for the script.
    // Unquoted, as in plain\name.png, a backslash stands for itself. A comment may touch the
    // closing quote, though other text may not.
    const Replay r = replay(
        "screenshot \"my picture #1.png\"  # a comment after it\n"
        "screenshot \"say \\\"cheese\\\".png\"\n"
        "screenshot \"back\\\\slash.png\"\t\n"
        "screenshot plain\\name.png\n"
        "screenshot \"#\"# right after the quote\n");
    EXPECT_EQ(r.screenshots,
              (std::vector<std::string>{"my picture #1.png@0", "say \"cheese\".png@0",
                                        "back\\slash.png@0", "plain\\name.png@0", "#@0"}));

    // What a recording writes for a path reads back as that path.
    for (const std::string path : {"plain.png", "/tmp/a b.png", "x#y", "q\"uote", "back\\", "\"",
                                   "tab\there", "end\r", "-", "ünïcode.png"}) {
        SCOPED_TRACE(path);
        // A round trip: scriptWord() quotes the path where needed and the parser must undo exactly
        // that, including for a tab, a carriage return or a lone quote.
        const Replay back = replay("screenshot " + scriptWord(path) + "\n");
        EXPECT_EQ(back.screenshots, std::vector<std::string>{path + "@0"});
    }
    EXPECT_EQ(scriptWord("plain.png"), "plain.png") << "quoted only when it must be";
    EXPECT_EQ(scriptWord("a b"), "\"a b\"");
}

TEST(ScriptReplay, AFailingScreenshotEndsTheProgramThroughTheCallback) {
    auto source = ScriptSource::parse("t.vscript", "frame\nscreenshot /x.png\nframe\n",
                                      [](const std::string& path) {
                                          throw ProgramEnd{kExitFailure, "cannot write " + path};
                                      });
    source->startup();
    // The first frame is delivered before the failing screenshot is reached; the callback runs
    // only on the following call.
    ASSERT_TRUE(source->next());
    try {
        // The callback's exception must pass through next() unchanged, with its own status and
        // message, so that a failed screenshot stops the replay before the next frame.
        source->next();
        FAIL() << "the failure was swallowed";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, kExitFailure);
        EXPECT_EQ(end.message, "cannot write /x.png");
    }
}

// As editors save them: CR LF line ends, a byte order mark before the first line.
TEST(ScriptReplay, LoadsFromAFileAsEditorsSaveIt) {
    const std::string path = testing::TempDir() + "/crlf.vscript";
    for (const std::string start : {"", "\xEF\xBB\xBF"}) {
        {
            // Binary mode writes the bytes exactly as given. The inner block closes the file
            // before load() opens it.
            std::ofstream out(path, std::ios::binary);
            out << start << "remote 1 on\r\ndots 1 3,4\r\nframe 2\r\n";
        }
        auto source = ScriptSource::load(path, nullptr);
        // If the carriage return were kept as part of a word, 'on' and the dot's Y would both be
        // refused.
        EXPECT_TRUE(source->startup().remotes[1] == withDots(atRest(), {{3, 4}}));
        int frames = 0;
        while (source->next()) frames++;
        EXPECT_EQ(frames, 2);
    }
    std::remove(path.c_str());
    // Only at the very start: elsewhere the bytes are no command.
    EXPECT_THROW(ScriptSource::parse("s",
                                     "frame\n\xEF\xBB\xBF"
                                     "frame\n",
                                     nullptr),
                 ProgramEnd);
}

// --- Recording ------------------------------------------------------------------------------

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A session with long still stretches, Remotes coming and going, and every field the
// format can carry, including negative dot coordinates and a zero accelerometer.
std::vector<Sample> variedSession() {
    // A fixed seed gives the same session on each call, so the tests that share it compare against
    // known samples.
    std::mt19937 random(42);
    std::vector<Sample> samples;
    Sample s;
    s.remotes[1] = withButtons(withDots(atRest(), {{900, 100}}), WPAD_BUTTON_A);
    s.padButtons = PAD_BUTTON_START;
    samples.push_back(s);  // the start-up state
    const u32 masks[] = {WPAD_BUTTON_A, WPAD_BUTTON_B, WPAD_BUTTON_HOME, WPAD_BUTTON_PLUS,
                         WPAD_BUTTON_MINUS};
    for (int step = 0; step < 400; step++) {
        const int c = static_cast<int>(random() % kRemotes);
        RemoteState& r = s.remotes[c];
        switch (random() % 8) {
            case 0:
                // Switching off clears the whole state. The other cases change only connected
                // Remotes, because a script has no way to give values to one that is off.
                r = r.connected ? RemoteState{} : atRest();
                break;
            case 1:
                s.padButtons = s.padButtons ? 0 : PAD_BUTTON_START;
                break;
            case 2:
                if (r.connected)
                    r.accel = {u8(random()), u8(random()), u8(random() % 2 ? random() : 0)};
                break;
            case 3:
            case 4:
                if (r.connected)
                    for (ir_dot_t& d : r.dots) {
                        const bool empty = random() % 3 == 0;
                        d.x = empty ? 0
                                    : static_cast<u32>(random() % 1024) - 20;  // some wrap negative
                        // Y takes any 32-bit value, so about half are written as negative. X wraps
                        // only for the 20 lowest draws: 5 - 20 is stored as 4294967281 and written
                        // as -15.
                        d.y = empty ? 0 : static_cast<u32>(random());
                        d.visible = empty ? 0 : 1;
                    }
                break;
            default:
                // XOR turns one button over, so over the session buttons go down and come up again
                // in varied overlaps.
                if (r.connected) r.buttons ^= masks[random() % 5];
        }
        // Steps 0, 50 and so on up to 350 hold still for 5000 samples each, eight long stretches
        // in all; the others last 1 to 3 samples.
        const int repeat = step % 50 == 0 ? 5000 : 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < repeat; k++) samples.push_back(s);
    }
    return samples;
}

TEST(Recorder, ARecordedSessionReplaysToTheSameSamples) {
    const std::vector<Sample> session = variedSession();
    const std::string path = testing::TempDir() + "/session.vscript";
    {
        Recorder recorder(path);
        // The flag marks the start-up state, which is recorded without a frame of its own; the
        // samples after it are one frame each.
        recorder.tap(session[0], true);
        for (size_t i = 1; i < session.size(); i++) recorder.tap(session[i], false);
        recorder.finish();
    }
    const std::string text = readFile(path);
    EXPECT_EQ(text.rfind("# Vantrel session\n", 0), 0u);
    EXPECT_NE(text.find("\nframe 5000\n"), std::string::npos) << "still frames are coalesced";
    // A recorded button is written as a hold and later a release, which does not depend on how
    // long it was down.
    EXPECT_EQ(text.find("press"), std::string::npos);
    EXPECT_NE(text.find(",-"), std::string::npos) << "negative coordinates are written signed";

    auto source = ScriptSource::load(path, nullptr);
    EXPECT_TRUE(source->startup() == session[0]);
    // Starts at 1 because session[0] was the start-up state.
    size_t frame = 1;
    while (std::optional<Sample> sample = source->next()) {
        // Stops before the index runs past the session if the replay yields too many frames; the
        // check after the loop catches too few.
        ASSERT_LT(frame, session.size());
        ASSERT_TRUE(*sample == session[frame]) << "frame " << frame;
        frame++;
    }
    EXPECT_EQ(frame, session.size());
    std::remove(path.c_str());
}

TEST(Recorder, WritesOnlyWhatTheScriptCanSayAndIgnoresTheRest) {
    const std::string path = testing::TempDir() + "/ignored.vscript";
    // Mixes values the format can carry with ones it cannot: buttons on a Remote that is off, a
    // button without a name, a dot field other than its coordinates, and a pad button other than
    // START.
    Sample noisy;
    noisy.remotes[0].buttons = WPAD_BUTTON_A;  // a Remote that is off reports nothing
    noisy.remotes[0].accel = {1, 2, 3};
    noisy.remotes[3] = atRest();
    noisy.remotes[3].buttons = 0x0800 | WPAD_BUTTON_B;  // a button the format has no name for
    noisy.remotes[3].dots[0].rx = 77;
    noisy.padButtons = 0x0100;
    {
        Recorder recorder(path);
        recorder.tap(Sample{}, true);
        recorder.tap(Sample{}, false);
        recorder.tap(noisy, false);
        // Changes only a field that is not recorded, so this sample counts as equal to the one
        // before and both join in 'frame 2'.
        noisy.remotes[3].dots[0].rx = 78;
        recorder.tap(noisy, false);
        recorder.finish();
    }
    // The blank sample gives the first 'frame'. Remote 3 then needs only 'on' and 'hold', because
    // its accelerometer is already at the rest values that 'on' sets.
    EXPECT_EQ(readFile(path), "# Vantrel session\nframe\nremote 3 on\nhold 3 B\nframe 2\n");
    std::remove(path.c_str());
}

// Whatever moment the program dies at, the file on disk replays: it is put in place at the
// start and flushed at least once a second, a whole number of frames at a time.
TEST(Recorder, TheFileOnDiskReplaysTheFramesUpToTheLastFlush) {
    const std::vector<Sample> session = variedSession();
    const std::string path = testing::TempDir() + "/flushed.vscript";
    std::remove(path.c_str());
    Recorder::Clock::time_point now{};
    // The recorder reads time from this variable by reference, so the test moves the clock by hand
    // and does not have to wait for a real second.
    auto recorder = std::make_unique<Recorder>(path, [&now] { return now; });
    EXPECT_FALSE(std::ifstream(path).good()) << "nothing is in place before the session starts";
    recorder->tap(session[0], true);
    EXPECT_EQ(readFile(path), "# Vantrel session\n") << "in place from the start";

    size_t tapped = 1;
    // Moves the clock before each tap and keeps its place in the session in tapped, so the second
    // call goes on where the first one stopped.
    const auto tapFor = [&](size_t frames, Recorder::Clock::duration step) {
        for (size_t i = 0; i < frames; i++, tapped++) {
            now += step;
            recorder->tap(session[tapped], false);
        }
    };
    tapFor(900, std::chrono::milliseconds(1));
    EXPECT_EQ(readFile(path), "# Vantrel session\n") << "not flushed within the second";
    // Recorded between frames 900 and 901 and still only in memory, so it also shows that
    // screenshots are flushed in their place among the frames.
    recorder->screenshot("my picture #1.png");
    tapFor(200, std::chrono::milliseconds(1));  // the flush comes with the tap after 1 s
    // Tap 1000 is the first to see a full second gone. It writes out what came before it, samples
    // 1 to 999, and its own frame waits for a later flush. The 100 taps after it cover only
    // another 100 ms, so they stay off the disk.
    const size_t flushedAt = 1000;

    const std::string text = readFile(path);
    ASSERT_EQ(text.back(), '\n') << "whole lines only";
    const Replay onDisk = replay(text);
    EXPECT_TRUE(onDisk.startup == session[0]);
    ASSERT_EQ(onDisk.frames.size(), flushedAt - 1) << "the frames tapped before the flush";
    for (size_t i = 0; i < onDisk.frames.size(); i++)
        ASSERT_TRUE(onDisk.frames[i] == session[i + 1]) << "frame " << i;
    EXPECT_EQ(onDisk.screenshots, std::vector<std::string>{"my picture #1.png@900"});
    EXPECT_NE(text.find("screenshot \"my picture #1.png\"\n"), std::string::npos);

    // Killed now: what the disk holds stays as flushed.
    recorder.reset();
    // Destroying the recorder without finish() must not add the frames still waiting, so the file
    // remains as the flush left it.
    EXPECT_EQ(readFile(path), text);
    std::remove(path.c_str());
}

TEST(Recorder, FileErrorsEndTheProgramWithStatusOne) {
    const std::string missing = testing::TempDir() + "/no/such/dir/rec.vscript";
    try {
        // A folder that does not exist is reported at construction, before any of the session has
        // been played.
        Recorder recorder(missing);
        FAIL() << "opened";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, kExitFailure);
        EXPECT_EQ(end.message, "cannot write " + missing + ": No such file or directory");
    }
    // Writes to this device fail as if the disk were full. Where it cannot be opened, this half of
    // the test is skipped.
    if (FILE* full = std::fopen("/dev/full", "w")) {
        std::fclose(full);
        Recorder recorder("/dev/full");
        try {
            // Output is buffered, so the failed write may come to light at the first tap, at a
            // later one or at finish(). The whole sequence is in the try block, and any of them
            // may throw.
            recorder.tap(Sample{}, true);
            for (int i = 0; i < 10; i++) recorder.tap(Sample{}, false);
            recorder.finish();
            FAIL() << "a full disk was reported as success";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, kExitFailure);
            EXPECT_EQ(end.message, "cannot write /dev/full: No space left on device");
        }
        EXPECT_NO_THROW(recorder.finish()) << "the failure is reported once";
    }
}

}  // namespace
}  // namespace vantrel
